// R's random-number stream: the rules by which one distribution's values are
// produced (those of R's vectorised draw functions) and the scalar variates.
#include "distributions/distributions.h"

#include <Rmath.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace rng {

// Number of open RNG scopes; 0 between calls.
int scopedepth = 0;

// Scopes nest: only the outermost entry fetches R's seed state, and inner ones just raise the
// count.
void enterscope() {
    if (scopedepth == 0) Rcpp::internal::enterRNGScope();
    ++scopedepth;
}

// Must pair with enterscope(); the seed state is written back once the count returns to 0.
void exitscope() {
    if (--scopedepth == 0) Rcpp::internal::exitRNGScope();
}

void checkcount(const char* routine, int n) {
    if (n < 0)
        throw std::invalid_argument(std::string(routine) +
                                    ": a count or size must not be negative (got " +
                                    std::to_string(n) + ")");
}

// Redraws until the value lies strictly inside (0, 1), so its log is finite and ceil(u * n) is at
// least 1 for positive n.
double unif() {
    double u;
    do {
        u = unif_rand();
    } while (u <= 0.0 || u >= 1.0);
    return u;
}

void unif(double* out, arma::uword n) {
    for (arma::uword i = 0; i < n; ++i) out[i] = unif();
}

void norm(double* out, arma::uword n) {
    // Adding 0.0 turns a negative zero into plain zero and leaves other values unchanged.
    for (arma::uword i = 0; i < n; ++i) out[i] = 0.0 + norm_rand();
}

void beta(double* out, arma::uword n, double a, double b) {
    for (arma::uword i = 0; i < n; ++i) out[i] = Rf_rbeta(a, b);
}

// An invalid shape gives NaN and shape 0 gives exact zeros; neither case advances the random
// stream.
void gamma(double* out, arma::uword n, double a) {
    if (!R_finite(a) || a < 0.0) {
        std::fill(out, out + n, R_NaN);
    } else if (a == 0.0) {
        std::fill(out, out + n, 0.0);
    } else {
        for (arma::uword i = 0; i < n; ++i) out[i] = Rf_rgamma(a, 1.0);
    }
}

void chisq(double* out, arma::uword n, double df) {
    if (!R_finite(df) || df < 0.0) {
        std::fill(out, out + n, R_NaN);
    } else {
        // Chi-square as a gamma with shape df/2 and scale 2: df = 5 uses shape 2.5, so the mean is
        // 5.
        for (arma::uword i = 0; i < n; ++i) out[i] = Rf_rgamma(df * 0.5, 2.0);
    }
}

}  // namespace rng

double rndu_() {
    rng::Scope scope;
    return rng::unif();
}

double rndn_() {
    rng::Scope scope;
    return 0.0 + norm_rand();
}

double rndb_(double a, double b) {
    rng::Scope scope;
    return Rf_rbeta(a, b);
}

double rndb_(double a, int b) { return rndb_(a, static_cast<double>(b)); }

// Uniform on 1..n for positive n: with n = 6, u = 0.5 gives 3 and u = 0.01 gives 1.
int rndint_(int n) { return static_cast<int>(std::ceil(rndu_() * static_cast<double>(n))); }

double rndc_(double df) {
    rng::Scope scope;
    double w;
    rng::chisq(&w, 1, df);
    return w;
}

double rndg_(double a) {
    rng::Scope scope;
    double g;
    rng::gamma(&g, 1, a);
    return g;
}

// Dividing by b makes it a rate, so the mean is a / b.
double rndg_(double a, double b) { return rndg_(a) / b; }

double rndig_(double a, double b) { return b / rndg_(a); }

// s2 is the squared scale. The normal is drawn before the chi-square; swapping them changes the
// results for a given seed.
double rndt_(double nu, double mu, double s2) {
    double r = std::sqrt(s2);
    double z = rndn_();
    double w = rndc_(nu);
    return ((z * r) / std::sqrt(w / nu)) + mu;
}

double rndt_() {
    double z = rndn_();
    double w = rndc_(4.0);
    // Four degrees of freedom: w * 0.25 is w / nu.
    return z / std::sqrt(w * 0.25);
}
