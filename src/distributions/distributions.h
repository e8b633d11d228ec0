// Probability distributions: random variates on R's generator, log-densities,
// distribution functions and quantiles, log-gamma functions and moment
// conversions.
#ifndef KORVEL_DISTRIBUTIONS_H
#define KORVEL_DISTRIBUTIONS_H

#include "toolkit/toolkit.h"

#include <vector>

// ---------------------------------------------------------------------------
// Random variates
// ---------------------------------------------------------------------------

// Every variate comes from R's generator (unif_rand, norm_rand, Rf_rgamma,
// Rf_rbeta), so that set.seed() in R reproduces it; matrices are filled column
// by column.  A routine that calls R's generator itself opens an RNG scope for
// its body; scopes nest (only the outermost fetches R's state and stores it
// back), and every routine must run on R's thread.  Parameter forms: rndg_(a, b)
// takes shape and rate, rndig_(a, b) shape and scale, rndt_(nu, mu, s2) a
// squared scale, rndc_ degrees of freedom; the truncated normals take a
// variance; rndmvn1_ and rndmvt1_ a precision matrix, rndmvn_ and rndmvt_ a
// covariance (scale) matrix.  Invalid gamma and chi-square parameters give NaN
// (a gamma shape of 0 gives 0) without consuming the stream.  A negative count
// or size is refused with std::invalid_argument before anything is allocated.

// Building blocks of the variates.
namespace rng {
// The RNG scope.  enterscope() fetches R's generator state (through Rcpp's
// enterRNGScope) only when no scope is open, exitscope() stores it back (Rcpp's
// exitRNGScope) when the outermost scope closes; a nested scope only counts.
// A .Call routine that opens this scope around its body makes every draw
// inside it cheap.
void enterscope();
void exitscope();
class Scope {
public:
    Scope() { enterscope(); }
    ~Scope() { exitscope(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// Refuses a negative count or size of routine with std::invalid_argument.
void checkcount(const char* routine, int n);
// An nr x nc matrix (uninitialised), refused when a size is negative or the
// matrix would not fit in the memory available.
arma::Mat<double> drawmatrix(const char* routine, int nr, int nc);

// Values of one distribution as R's vectorised draws give them; they draw
// inside the caller's scope.  unif() draws until strictly inside (0, 1); the
// gamma rule (shape a, scale 1) fills NaN for a not finite or negative and 0
// for a = 0, the chi-square rule NaN for df not finite or negative, without
// drawing.
double unif();
void unif(double* out, arma::uword n);
void norm(double* out, arma::uword n);
void beta(double* out, arma::uword n, double a, double b);
void gamma(double* out, arma::uword n, double a);
void chisq(double* out, arma::uword n, double df);

// The category j (0-based, j < K) of a uniform u: the first j with u < cs(j),
// cs the cumulative sums of p; a u at or above every cumulative sum selects
// the last category with positive probability; -1 when there is none.
int category(const arma::Col<double>& cs, const arma::Col<double>& p, arma::uword K, double u);
// K probabilities 1.0/K.
arma::Col<double> equalprobs(const char* routine, int K);

// Block start positions 0 = s_0 < s_1 < ... < n: position i in 1..n-1 starts a
// block when p > u, one uniform per position, in order.
std::vector<arma::uword> blockstarts(const char* routine, int n, double p);
// The positions 0..n-1 in random order, split at random block starts.
arma::field<arma::Col<unsigned int> > randomblocks(const char* routine, int n, double p,
                                                   bool sorted);

// A standard normal truncated to (za, zb), by inversion of the uniform u; the
// upper half is drawn as the mirror image of the lower half and the far lower
// tail on the log scale, so that the value stays in the support.
double truncstd(double za, double zb, double u);
// SD % truncstd(ZA, ZB, U) + M element by element, with U = rndu_(size of M).
arma::Mat<double> truncmatrix(const arma::Mat<double>& M, const arma::Mat<double>& SD,
                              const arma::Mat<double>& ZA, const arma::Mat<double>& ZB);
// Draws below the bounds B: standardised (B - M) / SD.
arma::Mat<double> truncbelow(const arma::Mat<double>& M, const arma::Mat<double>& SD,
                             const arma::Mat<double>& B);
// Prints "a is not smaller than b" on standard output.
void reportunordered();
}  // namespace rng

// Scalar variates.
double rndu_();                                   // uniform on (0, 1)
double rndn_();                                   // standard normal
double rndb_(double a, double b);                 // beta(a, b)
double rndb_(double a, int b);
int rndint_(int n);                               // ceil(n u): uniform on 1..n
double rndc_(double df);                          // chi-square
double rndt_(double nu, double mu, double s2);    // t(nu), location mu, squared scale s2
double rndt_();                                   // standard t with 4 degrees of freedom
double rndg_(double a);                           // gamma, shape a, scale 1
double rndg_(double a, double b);                 // gamma, shape a, rate b
double rndig_(double a, double b);                // inverse gamma, shape a, scale b

// Columns of n draws.
arma::Col<double> rndu_(int n);
arma::Col<double> rndn_(int n);
arma::Col<double> rndb_(int n, double a, double b);
arma::Col<double> rndb_(int n, double a, int b);
arma::Col<double> rndc_(int n, double df);
arma::Col<double> rndt_(int n, double nu);        // n normals first, then n chi-squares
arma::Col<double> rndig_(int n, double a, double b);

// nr x nc matrices of draws.
arma::Mat<double> rndu_(int nr, int nc);
arma::Mat<double> rndu1_(int nr, int nc, double a, double b);  // uniform on (a, b)
arma::Mat<double> rndn_(int nr, int nc);
arma::Mat<double> rndb_(int nr, int nc, double a, double b);
arma::Mat<double> rndc_(int nr, int nc, double df);
arma::Mat<double> rndg_(int nr, int nc, double a);
arma::Mat<double> rndg_(int nr, int nc, double a, double b);
arma::Mat<double> rndig_(int nr, int nc, double a, double b);

// One draw per parameter element, in column-major order.
arma::Col<double> rndg_(arma::Col<double> a);
arma::Col<double> rndc_(arma::Col<double> df);
arma::Mat<double> rndg_(arma::Mat<double> A);
arma::Mat<double> rndc_(arma::Mat<double> DF);

// Gamma(a, 1) for small shapes by ratio of uniforms: X for a >= 0.01, log X
// for a < 0.01; the shape must be finite and in [0, e).  rndgnew_ uses R's
// generator for shapes above 1 and refuses non-finite or negative shapes.
arma::Col<double> rndgale1_(int n, double a);
arma::Mat<double> rndgale1_(int nr, int nc, double a);
arma::Mat<double> rndgnew_(int nr, int nc, double a);

// Categorical draws by inversion (one rndu_() per draw); results are values,
// or 1-based categories where no values are given.
int discret1_(arma::Col<int> v, arma::Col<double> p);
arma::Col<double> discret1_(arma::Col<double> v, arma::Col<double> p, int m);
arma::Col<double> discret3_(arma::Col<double> v, arma::Col<double> p, int m);
arma::Col<double> discret1_(arma::Col<double> v, int m);
arma::Col<int> discrete1_(int K, int m);
arma::Col<double> discret3_(arma::Mat<double> P);
arma::Col<double> discret3_(arma::Mat<double> V, arma::Mat<double> P);
arma::Mat<double> discret3_(arma::Mat<double> V, arma::Col<double> p, int m);
// One element of x drawn by Rcpp's sample() with weights p.
int discret1rcpp_(Rcpp::Vector<13, Rcpp::PreserveStorage> x, arma::Col<double> p);
// Uniform integers in 1..k; elements of x with and without replacement.
arma::Col<double> rndint_(int k, int n);
arma::Col<double> rndint1_(arma::Col<double> x, int n);
arma::Col<int> rndintwr_(arma::Col<int> x, int k);
arma::Col<unsigned int> rndintwr_(arma::Col<unsigned int> x, int k);

// Random order.  rndper_(X) returns [row number 1..n | X] with its rows in
// random order; the block routines partition 0..n-1 (n >= 1), a block starting
// at each position with probability p, sorted (rndblocks_) or left in the
// permuted order (rndblock_).
arma::Col<unsigned int> rndper_(arma::Col<unsigned int> v);
arma::Mat<double> rndper_(arma::Mat<double> X);
arma::field<arma::Col<unsigned int> > rndblocks_(int n, double p);
arma::field<arma::Col<unsigned int> > rndblock_(int n, double p);

// Normal truncated to (a, b) or (-inf, b); rndnab_ prints "a is not smaller
// than b" and returns 0 (zeros of M's size) without drawing when b <= a.
double rndnab_(double mu, double s2, double a, double b);
arma::Mat<double> rndnab_(arma::Mat<double> M, arma::Mat<double> S2, double a, double b);
double rndnna_(double mu, double s2, double b);
arma::Mat<double> rndnna_(arma::Mat<double> M, double s2, double b);
arma::Mat<double> rndnna_(arma::Mat<double> M, arma::Mat<double> S2, double b);
arma::Mat<double> rndnna_(arma::Mat<double> M, arma::Mat<double> S2, arma::Mat<double> B);

// Multivariate and matrix variates.
arma::Col<double> rndmvn1_(arma::Col<double> mu, arma::Mat<double> P);
arma::Col<double> rndmvt1_(double nu, arma::Col<double> mu, arma::Mat<double> P);
arma::Col<double> rndmvn_(arma::Col<double> mu, arma::Mat<double> S);
arma::Col<double> rndmvt_(double nu, arma::Col<double> mu, arma::Mat<double> S);
// Matrix normal: row covariance U (nr x nr), column covariance V (nc x nc).
arma::Mat<double> rmatn_(arma::Mat<double> M, arma::Mat<double> U, arma::Mat<double> V, int nr,
                         int nc);
arma::Mat<double> rndw_(double nu, arma::Mat<double> S);   // mean nu S
arma::Mat<double> rndiw_(double nu, arma::Mat<double> S);  // mean S / (nu - p - 1)
// Dirichlet by normalised gamma draws; randiric_ skips zero parameters.
arma::Col<double> randiric_(arma::Col<double> a);
arma::Col<double> rndiric_(arma::Col<double> a);


// ---------------------------------------------------------------------------
// Log-densities, distribution functions, log-gamma and conversions
// ---------------------------------------------------------------------------

// Log-densities (natural logarithm).  Parameter forms: pdfnor1_ and the
// truncated normals take a variance, pdfnor11_ a precision; the univariate t
// densities a squared scale, the scalar pdfmvt1_ a precision; the multivariate
// normal and t densities a precision (inverse scale) matrix, pdfmvn1a_ its
// upper Cholesky root; gamma densities shape and rate, inverse-gamma densities
// shape and scale; pdfwish1_ an inverse scale matrix, pdfiwish1_ a scale matrix.

// Normal and truncated normal.
double pdfn1_(double x);
arma::Col<double> pdfn1_(arma::Col<double> x);
arma::Row<double> pdfn1_(arma::Row<double> x);
arma::Mat<double> pdfn1_(arma::Mat<double> X);

double pdfnor1_(double x, double mu, double s2);
arma::Col<double> pdfnor1_(arma::Col<double> x, arma::Col<double> mu, arma::Col<double> s2);
arma::Col<double> pdfnor1_(arma::Col<double> x, arma::Col<double> mu, double s2);
arma::Col<double> pdfnor1_(double x, arma::Col<double> mu, arma::Col<double> s2);
arma::Mat<double> pdfnor1_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> S2);
arma::Mat<double> pdfnor1_(arma::Mat<double> X, arma::Mat<double> M, double s2);
arma::Mat<double> pdfnor1_(arma::Mat<double> X, arma::Col<double> mu, double s2);
arma::Mat<double> pdfnor1_(arma::Col<double> x, arma::Mat<double> M, arma::Mat<double> S2);
arma::Mat<double> pdfnor1_(arma::Col<double> x, arma::Mat<double> M, double s2);

arma::Col<double> pdfnor11_(arma::Col<double> x, arma::Col<double> mu, double h);

// Normal truncated to (a, b), to (-inf, b) and to (a, inf).
double pdfnor1ab_(double x, double mu, double s2, double a, double b);
arma::Col<double> pdfnor1ab_(arma::Col<double> x, arma::Col<double> mu, arma::Col<double> s2,
                             arma::Col<double> a, arma::Col<double> b);
arma::Mat<double> pdfnor1ab_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> S2,
                             arma::Mat<double> A, arma::Mat<double> B);
double pdfnor1na_(double x, double mu, double s2, double b);
arma::Col<double> pdfnor1na_(arma::Col<double> x, arma::Col<double> mu, arma::Col<double> s2,
                             arma::Col<double> b);
arma::Mat<double> pdfnor1na_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> S2,
                             arma::Mat<double> B);
double pdfnor1an_(double x, double mu, double s2, double a);
arma::Col<double> pdfnor1an_(arma::Col<double> x, arma::Col<double> mu, arma::Col<double> s2,
                             arma::Col<double> a);
arma::Mat<double> pdfnor1an_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> S2,
                             arma::Mat<double> A);

// Multivariate normal with a precision matrix; per-component normals.
double pdfmvn1_(arma::Col<double> x, arma::Col<double> mu, arma::Mat<double> P);
double pdfmvn1a_(arma::Col<double> x, arma::Col<double> mu, arma::Mat<double> R);
arma::Col<double> pdfmvn1_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> P);
arma::Col<double> pdfmvn2_(double y, double mu, double h, arma::Row<double> lam);
arma::Col<double> pdfmvn2_(double y, arma::Row<double> mu, double h, arma::Row<double> lam);
arma::Col<double> pdfmvn2_(arma::Col<double> x, arma::Col<double> mu, arma::Mat<double> P,
                           arma::Row<double> lam);

// Student t.  From tdist::largedf degrees of freedom on, the log-densities
// take the large-nu forms of tdist (whose limit is the normal); below it the
// direct formulas.
namespace tdist {
const double largedf = 4096.0;
// lgamma((v + 1)/2) - lgamma(v/2) - log(v pi)/2, the part of the univariate
// log-density that depends on v alone.
double lnconst(double v);
// lgamma((v + 1)/2) - lgamma(v/2).
double halfgammaratio(double v);
// ((v + 1)/2) log(1 + q/v), the log-density's kernel at a squared
// standardised deviation q.
double kernel(double q, double v);
}  // namespace tdist
double pdft1_(double x, double mu, double s2, double nu);
double pdfmvt1_(double y, double mu, double h, double nu);
arma::Col<double> pdft1v_(arma::Col<double> x, double mu, double s2, double nu);
arma::Col<double> pdft1vv_(arma::Col<double> x, arma::Col<double> mu, double s2, double nu);
arma::Col<double> pdft1_(arma::Col<double> x, arma::Col<double> mu, double s2, double nu);
arma::Col<double> pdft1vvv_(arma::Col<double> x, arma::Col<double> mu, arma::Col<double> s2,
                            double nu);
arma::Col<double> pdfmvt2_(double y, double mu, double h, arma::Row<double> lam,
                           arma::Col<double> nu);
arma::Col<double> pdfmvt2r_(double y, arma::Row<double> mu, double h, arma::Row<double> lam,
                            arma::Col<double> nu);
double pdfmvt1_(arma::Col<double> x, arma::Col<double> mu, arma::Mat<double> P, double nu);
arma::Col<double> pdfmvt1_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> P,
                           double nu);
arma::Col<double> pdfmvt1a_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> P,
                            double nu);
arma::Col<double> pdfmvt2_(arma::Col<double> y, arma::Col<double> mu, arma::Mat<double> H,
                           arma::Row<double> lam, arma::Col<double> nu);

// Gamma (shape, rate) and inverse gamma (shape, scale).
double pdfg1_(double x, double a, double b);
arma::Col<double> pdfg1_(arma::Col<double> x, arma::Col<double> a, arma::Col<double> b);
arma::Col<double> pdfg1_(double x, arma::Col<double> a, arma::Col<double> b);
arma::Row<double> pdfg1r_(double x, arma::Row<double> a, arma::Row<double> b);
arma::Mat<double> pdfg1_(double x, arma::Mat<double> A, arma::Mat<double> B);
arma::Mat<double> pdfg1_(arma::Mat<double> X, arma::Mat<double> A, arma::Mat<double> B);
arma::Mat<double> pdfg1_(arma::Col<double> x, arma::Mat<double> A, arma::Mat<double> B);
double pdfig1_(double x, double a, double b);
arma::Col<double> pdfig1vvv_(arma::Col<double> x, arma::Col<double> a, arma::Col<double> b);
arma::Col<double> pdfig1_(double x, arma::Col<double> a, arma::Col<double> b);
arma::Row<double> pdfig1r_(double x, arma::Row<double> a, arma::Row<double> b);
arma::Mat<double> pdfig1_(double x, arma::Mat<double> A, arma::Mat<double> B);
arma::Mat<double> pdfig1_(arma::Mat<double> X, arma::Mat<double> A, arma::Mat<double> B);
arma::Mat<double> pdfig1vmm_(arma::Col<double> x, arma::Mat<double> A, arma::Mat<double> B);

// Dirichlet, Wishart (inverse scale A) and inverse Wishart (scale A).
double pdfdir_(arma::Col<double> x, arma::Col<double> a);
double pdfwish1_(arma::Mat<double> W, arma::Mat<double> A, double nu);
double pdfiwish1_(arma::Mat<double> W, arma::Mat<double> A, double nu);

// log(mean(exp(lp))) with the maximum m taken out; w = exp(lp - m).
double pdfavg_(arma::Row<double> lp, arma::Row<double>& w);

// Standard normal and Student-t distribution functions and quantiles (lower
// tail, probabilities on the natural scale).
double cdfn_(double x);
arma::Col<double> cdfnv_(arma::Col<double> x);
arma::Mat<double> cdfn_(arma::Mat<double> X);
double cdfninv_(double p);
arma::Col<double> cdfninv_(arma::Col<double> p);
arma::Mat<double> cdfninv_(arma::Mat<double> X);
double cdft_(double x, double nu);
arma::Col<double> cdftv_(arma::Col<double> x, double nu);
arma::Mat<double> cdft_(arma::Mat<double> X, double nu);
double cdftinv_(double p, double nu);
arma::Col<double> cdftinv_(arma::Col<double> p, double nu);
arma::Mat<double> cdftinv_(arma::Mat<double> X, double nu);

// Log-gamma functions; lnmgamma_ is the log multivariate gamma of dimension p.
double lngamma_(double x);
arma::Col<double> lngammav_(arma::Col<double> x);
arma::Mat<double> lngamma_(arma::Mat<double> X);
double lngammap_(arma::Col<double> x);
double lnmgamma_(int p, double a);

// Conversions between prior moments and (nu, delta) parameters: a gamma in
// (nu, delta) form has shape nu/2 and rate delta/2, an inverse gamma shape
// nu/2 and scale delta/2.
double paramig_(double m, double s, double& nu);
double paramg_(double m, double s, double& nu);
arma::Col<double> paramgv_(arma::Col<double> m, arma::Col<double> s, arma::Col<double>& nu);
double gammsd_(double nu, double delta, double& sd);
arma::Col<double> gammsdv_(arma::Col<double> nu, arma::Col<double> delta, arma::Col<double>& sd);
double igammsd_(double nu, double delta, double& sd);
arma::Col<double> diricms_(arma::Col<double> a, arma::Col<double>& sd);
arma::Mat<double> paramwish_(double nu, arma::Mat<double> M);
arma::Mat<double> paramwishtoigamnorgam_(double nu, arma::Mat<double> M, arma::Mat<double>& R,
                                         double& nuig, double& deltaig, arma::Col<double>& v,
                                         arma::Mat<double>& S, double& nung);
double psiprior_(double m, double s, double& var);

#endif
