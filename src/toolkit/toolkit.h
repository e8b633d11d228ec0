// Numerical toolkit: the matrix-language routines (joins, constants, column
// statistics, selection, reshaping, unique values, linear algebra), and the
// aggregate records (toolkit/records.h).
#ifndef KORVEL_TOOLKIT_H
#define KORVEL_TOOLKIT_H

#include <RcppArmadillo.h>

#include "toolkit/records.h"

#include <functional>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Routines (declared below by topic).
// ---------------------------------------------------------------------------

// --- Joins (joins.cpp) -----------------------------------------------------
// rbind_ stacks vertically, cbind_ side by side; a 0-by-0 matrix operand
// contributes nothing, an empty vector still has its one column (row).
arma::Col<int> rbind_(int a, int b);
arma::Col<double> rbind_(double a, double b);
arma::Col<double> rbind_(double a, arma::Col<double> x);
arma::Col<double> rbind_(arma::Col<double> x, double a);
arma::Col<double> rbind_(arma::Col<double> x, arma::Col<double> y);
arma::Col<double> rbindvv_(arma::Col<double> x, arma::Col<double> y);
arma::Col<int> rbind_(arma::Col<int> x, arma::Col<int> y);
arma::Col<int> rbind_(arma::Col<int> x, int a);
arma::Col<int> rbind_(int a, arma::Col<int> x);
// The integer is stored as unsigned (a negative v becomes v + 2^32).
arma::Col<unsigned int> rbind_(arma::Col<unsigned int> x, int a);
arma::Mat<double> rbind_(arma::Row<double> x, arma::Row<double> y);
arma::Mat<double> rbind_(arma::Mat<double> A, arma::Mat<double> B);
arma::Row<double> cbind_(double a, double b);
arma::Row<double> cbind_(arma::Row<double> x, double a);
arma::Row<double> cbind_(arma::Row<double> x, arma::Row<double> y);
arma::Mat<double> cbind_(arma::Col<double> x, arma::Col<double> y);
arma::Mat<double> cbindvv_(arma::Col<double> x, arma::Col<double> y);
arma::Mat<double> cbind_(arma::Col<double> x, arma::Mat<double> B);
arma::Mat<double> cbindvm_(arma::Col<double> x, arma::Mat<double> B);
arma::Mat<double> cbind_(arma::Mat<double> A, arma::Mat<double> B);
arma::Mat<double> cbindmv_(arma::Mat<double> A, arma::Col<double> x);

// --- Constants, sequences, sizes, conversions (constants.cpp) --------------
int rows_(arma::Mat<double> x);
int rows_(arma::Col<double> x);
int rows_(arma::Col<unsigned int> x);
int rows_(arma::Col<int> x);
int cols_(arma::Mat<double> x);
int cols_(arma::Col<double> x);  // 1 for every column vector

arma::Col<double> zeros_(int n);
arma::Row<double> zerosr_(int n);
arma::Mat<double> zeros_(int r, int c);
arma::Col<double> ones_(int n);
arma::Row<double> onesr_(int n);
arma::Mat<double> ones_(int r, int c);
arma::Mat<double> eye_(int n);
arma::Mat<std::complex<double> > eyecx_(int n);

// n evenly spaced values from a to b (n = 1 gives b; the end point is exact).
arma::Mat<double> seqa_(double a, double b, int n);
arma::Col<double> seqav_(double a, double b, int n);
// The same spacing, each value truncated toward zero.
arma::Col<int> seqa_(int a, int b, int n);
// a, a + b, a + 2b, ... as a running sum (n = 0 fails for seqaby_).
arma::Col<int> seqaby_(int a, int b, int n);
arma::Col<double> seqaby_(double a, double b, int n);
arma::Col<int> seqai_(int a, int b, int n);

// Truncation toward zero; NaN and values outside the int range are refused.
arma::Mat<int> mattoimat_(arma::Mat<double> x);
arma::Col<int> vectoivec_(arma::Col<double> x);
// Negative elements become 0.
arma::Mat<unsigned int> imattoumat_(arma::Mat<int> x);

double rectangle(double a, double b);
class sphere {
public:
    double r = 0.0;
    double volume();
};

// --- Column-wise statistics and extreme positions (colstats.cpp) -----------
// Minima and maxima pass over NaN; positions are 0-based and the extreme
// must be attained exactly once.
double sumc_(arma::Col<double> x);
int sumc_(arma::Col<int> x);  // overflow of the int sum is refused
arma::Col<double> sumc_(arma::Mat<double> x);
arma::Col<double> meanc_(arma::Mat<double> x);
arma::Col<double> stdc_(arma::Mat<double> x);
double stdc1_(arma::Col<double> x);
arma::Mat<double> prodc_(arma::Mat<double> x);
int minc_(arma::Col<int> x);
int maxc_(arma::Col<int> x);
double minc_(arma::Col<double> x);
double maxc_(arma::Col<double> x);
arma::Col<double> minc_(arma::Mat<double> x);
arma::Col<double> maxc_(arma::Mat<double> x);
double maxc_(double a, double b);
double medianc_(arma::Col<double> x);
arma::Col<double> medianc_(arma::Mat<double> x);
arma::Col<double> cumsumc_(arma::Col<double> x);
arma::Mat<double> cumsumc_(arma::Mat<double> x);
int minindcc_(arma::Col<double> x);
int maxindcc_(arma::Col<double> x);
arma::Col<int> minindc_(arma::Mat<double> x);
arma::Col<int> maxindc_(arma::Mat<double> x);

// --- Index search and selection (selection.cpp) ----------------------------
// Positions are 0-based; catind_ numbers intervals from 1, catinds_ from 0.
arma::Col<unsigned int> findz_(arma::Col<double> x);
arma::Col<unsigned int> findnz_(arma::Col<double> x);
arma::Col<unsigned int> findindge_(arma::Col<double> x, double lo, double hi);
arma::Col<unsigned int> findind_(arma::Col<double> x, double lo, double hi);
arma::Col<double> selifgele_(arma::Col<double> x, arma::Col<double> z, double lo, double hi,
                             arma::Col<unsigned int>& idx);
arma::Col<double> selifgtlt_(arma::Col<double> x, arma::Col<double> z, double lo, double hi,
                             arma::Col<unsigned int>& idx);
arma::Col<double> selif_(arma::Col<double> x, arma::Col<double> z, double lo, double hi,
                         arma::Col<unsigned int>& idx);
arma::Col<double> selifge_(arma::Col<double> x, arma::Col<double> z, double lo, double hi,
                           arma::Col<unsigned int>& idx);
arma::Mat<double> selif_(arma::Mat<double> X, arma::Col<double> z, double lo, double hi,
                         arma::Col<unsigned int>& idx);
arma::Mat<double> selifge_(arma::Mat<double> X, arma::Col<double> z, double lo, double hi,
                           arma::Col<unsigned int>& idx);
arma::Col<double> vecxtrct_(arma::Col<double> x, arma::Col<unsigned int> idx);
void vecinsrt_(arma::Col<double>& x, arma::Col<double> v, arma::Col<unsigned int> idx);
int catind_(double x, arma::Col<double> cuts);
int catinds_(double x, arma::Col<double> cuts);
arma::Col<double> catind_(arma::Col<double> x, arma::Col<double> cuts);
arma::Mat<int> grouplowupprowind(arma::field<arma::Col<unsigned int> > G);
arma::Mat<double> permutation_(arma::Col<int> p);
namespace toolkit {
// The positions 0, 1, ..., n - 1.
arma::Col<unsigned int> allpositions(arma::uword n);
}  // namespace toolkit

// --- Reshaping, vectorising and expanding (reshape.cpp) --------------------
// Packed lower triangle: (x11, x21, x22, x31, x32, x33, ...).
arma::Col<double> vecc_(arma::Mat<double> x);
arma::Col<double> vecc_(arma::Col<double> x);
arma::Col<double> vecr_(arma::Mat<double> x);
arma::Col<double> vech_(arma::Mat<double> x);
arma::Mat<double> xpnd_(arma::Col<double> x);
arma::Mat<double> xpndlow_(arma::Col<double> x);
arma::Mat<double> xpndlowexp(arma::Col<double> x);
arma::Mat<double> vectomatbycol_(arma::Col<double> x, int r);
arma::Mat<double> vectomatbyrow_(arma::Col<double> x, int w);
arma::Col<double> lag_(arma::Col<double> x, int p);
arma::Mat<double> lagmat_(arma::Mat<double> x, int p);
arma::Mat<double> repcol_(arma::Col<double> x, int m);
arma::Mat<double> reprow_(arma::Row<double> x, int m);
arma::Col<double> diag_(arma::Mat<double> x);
arma::Mat<double> diagrv_(arma::Mat<double> x, arma::Col<double> v);
arma::Mat<std::complex<double> > diagrv_(arma::Mat<std::complex<double> > x,
                                         arma::Col<std::complex<double> > v);
arma::field<arma::Mat<double> > mergecolvecfield_(arma::field<arma::Mat<double> > A,
                                                  arma::field<arma::Mat<double> > B);
arma::field<arma::Col<double> > mergecolvecfield_(arma::field<arma::Col<double> > A,
                                                  arma::field<arma::Col<double> > B);
// x gathered group by group, in the order of the groups and of their indices.
arma::Col<double> sortandrbindgivenuvecfield_(arma::Col<double> x,
                                              arma::field<arma::Col<unsigned int> > f);
// v(i) spread over positions g(i, 0) .. g(i, 1); uncovered positions are 0.
arma::Col<double> xpnd_(arma::Col<double> v, arma::Mat<int> g);

// --- Unique values, labels and sorting (unique.cpp) ------------------------
// u ascending; counts(j) occurrences of u(j); labels(i) = j + 1 with
// u(j) == x(i).  NaN is refused.
arma::Col<double> matuniq_(arma::Col<double> x, arma::Col<int>& counts, arma::Col<int>& labels);
arma::Col<double> matuniq_(arma::Col<double> x, arma::Col<double>& counts,
                           arma::Col<int>& labels);
arma::Col<int> matuniq_(arma::Col<int>& x, arma::Col<double>& counts, arma::Col<int>& labels);
arma::Col<int> matuniq_(arma::Col<int> x, arma::Col<int>& counts, arma::Col<int>& labels);
// One row per distinct value of column 0 (the last such row of X).
arma::Mat<double> matuniqm_(arma::Mat<double> X, arma::Col<double>& counts,
                            arma::Col<int>& labels);
// Also the sorted x and the 1-based sorting order; counts must hold at least
// as many elements as there are distinct values.
arma::Col<double> uniquec_(arma::Col<double> x, arma::Col<double>& counts,
                           arma::Col<double>& sorted, arma::Col<unsigned int>& order);
// Rows of X in ascending order of column col (1-based).
arma::Mat<double> sortc_(arma::Mat<double> X, int col);

// --- Linear algebra (linalg.cpp) -------------------------------------------
arma::Mat<double> blockdiag_(arma::Mat<double> A, arma::Mat<double> B);
double lndet_(arma::Mat<double> X);   // log |det X|
double lndet1_(arma::Mat<double> R);  // log det S from its Cholesky factor R
arma::Mat<double> invpd_(arma::Mat<double> X);
arma::Mat<double> mult_(arma::Mat<double> A, arma::Mat<double> B);
arma::Mat<double> mult_(arma::Mat<double> A, arma::Mat<double> B, arma::Mat<double> D);
double quadratic_(arma::Col<double> x, arma::Col<double> mu, arma::Mat<double> A);
// A - (AB)(D + B'AB)^-1 (AB)' = (A^-1 + B D^-1 B')^-1 for symmetric A, D.
arma::Mat<double> matinverse_(arma::Mat<double> A, arma::Mat<double> B, arma::Mat<double> D);
// (s^-1 I_n + X B^-1 X')^-1 without inverting an n-by-n matrix.
arma::Mat<double> matinverse3(int n, double s, arma::Mat<double> X, arma::Mat<double> B);
arma::Col<double> ols_(arma::Col<double> y, arma::Mat<double> X, double& s2,
                       arma::Col<double>& se);
namespace toolkit {
// The lower-triangular L with L'L = A, the reversed Cholesky factor
// J chol(J A J) J (J the exchange matrix); false when A is not positive
// definite.
bool cholreversed(arma::Mat<double>& L, const arma::Mat<double>& A);
// T^-1 B for a triangular T (lower or upper) with a positive diagonal, by
// substitution without a condition estimate.
arma::Mat<double> trisolve(const arma::Mat<double>& T, const arma::Mat<double>& B, bool lower);
}  // namespace toolkit

// --- Modified Cholesky factorisation (modchol.cpp) -------------------------
// Upper-triangular R with R'R = G + E, E diagonal and non-negative.
arma::Mat<double> modchol_(arma::Mat<double> G);

// --- Finite-difference derivatives (derivatives.cpp) -----------------------
typedef double (*zelcsaobjective)(arma::Col<double>, zelcsa);
typedef double (*subvectorobjective)(arma::Col<double>, arma::Col<double>,
                                     arma::Col<unsigned int>, arma::Mat<double>);
typedef arma::Col<double> (*contributionfunction)(arma::Col<double>&, arma::Mat<double>&,
                                                  arma::Col<double>&);

void gradp_(arma::Row<double>& g, zelcsaobjective f, arma::Col<double> x, zelcsa o);
void gradp_(arma::Row<double>& g, zelcsaobjective f, arma::Col<double> x, zelcsa o,
            arma::Col<unsigned int> idx);
arma::Col<double> gradp_(zelcsaobjective f, arma::Col<double> x, zelcsa o);
arma::Row<double> gradpp_(subvectorobjective f, arma::Col<double> xs, arma::Col<double> x,
                          arma::Col<unsigned int> idx, arma::Mat<double> data);
void hessp_(arma::Mat<double>& H, zelcsaobjective f, arma::Col<double> x, zelcsa o);
void hessp_(arma::Mat<double>& H, zelcsaobjective f, arma::Col<double> x, zelcsa o,
            arma::Col<unsigned int> idx);
arma::Mat<double> hesspp_(subvectorobjective f, arma::Col<double> xs, arma::Col<double> x,
                          arma::Col<unsigned int> idx, arma::Mat<double> data);
arma::Mat<double> jacobp_(contributionfunction f, arma::Col<double>& a, arma::Mat<double>& m,
                          arma::Col<double>& x);

// --- Line searches (linesearch.cpp) ----------------------------------------
// Backtracking search along p from xold for a sufficient decrease of func;
// p is capped to length stpmax in place.  check is true when the step became
// too small (x is then reset to xold).
void linesearch(arma::Col<double>& xold, double fold, arma::Col<double>& g,
                arma::Col<double>& p, arma::Col<double>& x, double& f, double stpmax,
                bool& check, double (*func)(arma::Col<double>));
// The same over the coordinates idx only; x holds the full point on entry.
void linesearchp(arma::Col<double>& xold, double fold, arma::Col<double>& g,
                 arma::Col<double>& p, arma::Col<double>& x, double& f, double stpmax,
                 bool& check, double (*func)(arma::Col<double>), arma::Col<unsigned int> idx);

// --- Newton-type optimisers (optimise.cpp) ---------------------------------
// First and second derivative in psi = log(scale^2) of the Student-t
// log-likelihood of the residuals e.
double tgrad_(double psi, arma::Col<double> e, double nu);
double thess_(double psi, arma::Col<double> e, double nu);
// niter Newton steps from psi; v = -1/(second derivative) of the last step.
double newtonraphsontpsi_(double psi, arma::Col<double> e, double nu, int niter, double& v);
// Maximises the summed contributions of f by steps with the outer product of
// the numerical Jacobian as curvature.
void maximize_(contributionfunction f, arma::Col<double>& a, arma::Mat<double>& m,
               arma::Col<double>& x0, int maxiter, arma::Col<double>& mg, arma::Col<double>& x, arma::Mat<double>& vinv,
               arma::Mat<double>& opg);

// --- Run guards (runguards.cpp) --------------------------------------------
namespace toolkit {
// A value as messages show it: "NA", "NaN", "Inf", "-Inf" or its digits (at
// most digits significant ones; 15 show 2147483648 and 6.5 as given).  A
// value that those digits would show as another, exact-looking number (two
// or more digits fewer than asked, or a whole number for one that is not
// whole) gets the shortest form that reads back as it, up to 17 digits:
// "4.999999999999999" for 5 - 1e-15, "0.30000000000000004" for 0.1 + 0.2,
// "-1e-300".
std::string describe(double x, int digits = 6);
// Items as a message lists them: "a", "a and b", "a, b and c"; of more than
// most items the first most and "and 12 more " + what.
std::string listed(const std::vector<std::string>& items,
                   std::size_t most = std::numeric_limits<std::size_t>::max(),
                   const char* what = "");
// A refusal's message without the leading "name: " of the routine that
// raised it (unchanged when it does not start so), for callers whose user
// named no such routine.
std::string withoutname(const std::string& message, const std::string& name);
}  // namespace toolkit
// Checks that every request from R passes where it enters, and the interrupt
// poll every sampler loop calls once per sweep.
namespace korvel {
namespace detail {
// Refuse a value that is NA, NaN or infinite with std::invalid_argument
// naming the argument and the first bad position (1-based):
// "y must be finite: element 7 is NA", "W must be finite: row 3, column 1 is
// NaN", "s2mean must be finite, got Inf".
void checkfinite(double x, const std::string& name);
void checkfinite(const arma::Col<double>& x, const std::string& name);
void checkfinite(const arma::Mat<double>& x, const std::string& name);
// Checks a size or count given as int: a negative value is refused with an
// error naming the routine; otherwise the value is returned as a size.
arma::uword checksize(int n, const char* routine);
// Refuse R's integer NA ("mz must not be missing: element 2 is NA").
void checknotna(const arma::Col<int>& x, const std::string& name);
// A derived setting (a shape, rate or scale) must be positive and finite with
// a finite square and a square above 0 (the samplers form sums of squares and
// products of it), so between 1e-150 and 1e150:
// "who: <what> (from <from>) must lie between 1e-150 and 1e150, got <value>".
void checkderived(double x, const std::string& what, const std::string& from,
                  const std::string& who);
// A gamma shape must in addition stay at most shapelimit: beyond, the terms
// of its log density (a log b, lgamma(a)) cancel to fewer than three digits.
const double shapelimit = 1e12;
void checkshape(double x, const std::string& what, const std::string& from,
                const std::string& who);

// A store of rows x cols doubles about to be allocated.
struct storesize {
    const char* store = nullptr;
    double rows = NA_REAL, cols = NA_REAL;
};
// Refuse stores that together (or one alone) exceed the memory available
// before any is allocated: "who: the store of <store> needs <bytes> bytes
// (<rows> x <cols> doubles); the stores of the run need <total> bytes, more
// than the <memory> bytes of memory available; next largest: the store of
// ..." (the two next largest stores).  Stores of less than 1 MB together are
// not compared (no memory figures are read for them).  The largest check
// that passes during a call is kept for outofmemory.
void checkstores(const std::vector<storesize>& stores, const std::string& who);
// Bytes the process can still allocate: the machine's available memory,
// less where the process's address-space or data limit or its memory
// control groups (cgroupmemory) leave less.
double availablememory();
// Bytes the memory controllers of the process's control groups leave: for
// the group that root/proc/self/cgroup names (version 2 under
// root/sys/fs/cgroup, version 1 under root/sys/fs/cgroup/memory) and every
// group above it up to the root, its limit less its usage, plus the
// inactive file cache of its memory.stat (reclaimed before memory is
// refused); the least of these, infinity when no group sets a limit.  A path
// that is not absolute or holds an empty, "." or ".." component is not
// followed (the roots still count).  root is "" for the running system.
double cgroupmemory(const std::string& root);
// make(), the allocation of store; a std::bad_alloc in it is kept as the
// store that failed (for outofmemory) and passed on.
void storefailed(const storesize& store);
template <class F>
auto makestore(const storesize& store, F make) -> decltype(make()) {
    try {
        return make();
    } catch (const std::bad_alloc&) {
        storefailed(store);
        throw;
    }
}
// The message of a std::bad_alloc in the call of routine: "routine: out of
// memory (std::bad_alloc)", then " making the store of <store> (<bytes>
// bytes, <rows> x <cols> doubles)" when a store made by makestore failed,
// then "; " (or " outside the stores ") "<who> checked: the stores of
// the run need <total> bytes (the largest, the store of ...), of <memory>
// bytes then available" for the largest check of stores that passed during
// the call.
std::string outofmemory(const std::string& routine);
// Forgets the checks of stores and the failed store (at the start of a call).
void forgetstores();

// R's interrupt, polled between sweeps: at most every 0.1 s it asks R
// (without leaving C++ through a long jump) whether the user interrupted,
// and if so throws Rcpp's interrupt exception; the .Call protocol turns that
// into R's interrupt once the stack is unwound.  Draws nothing.
void pollinterrupt();

// Writes text to R's console (so sink() and capture.output() see it).  R's
// printing looks for a user interrupt every hundred calls and long-jumps when
// it finds one; here that jump stops inside R and becomes Rcpp's interrupt
// exception, which unwinds the C++ stack like the poll's.
void consolewrite(const std::string& text);

// --- Threads (threads.cpp) -------------------------------------------------
// The number of threads of the parallel sections: the R option
// korvel.threads, else the environment variable KORVEL_THREADS, else
// OMP_NUM_THREADS, else the machine's cores, at most 8.  A setting that is not
// a whole number from 1 to 1024 is refused naming it and what it holds.  Reads
// R's options: call it on R's thread only.
int threadcount();
// A producer-consumer loop over count items held in a ring of slots buffers
// (slot = item % slots).  The calling thread runs produce(item, slot) for the
// items in order, each once its slot's previous item is consumed; threads - 1
// other threads run consume(item, slot, t) (t = 1, 2, ...) on the items as
// they are produced; the calling thread consumes too (t = 0) while it waits
// for a slot and once all are produced.  produce is the one place where the
// R API may be used; consume must not touch it.  The first exception of any
// thread stops the loop and is rethrown on the calling thread once all
// threads have stopped.  With one thread (or none could be started) each item
// is consumed as soon as it is produced.
void pipeline(std::size_t count, std::size_t slots, int threads,
              const std::function<void(std::size_t, std::size_t)>& produce,
              const std::function<void(std::size_t, std::size_t, int)>& consume);
}  // namespace detail
}  // namespace korvel

#endif
