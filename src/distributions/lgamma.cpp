// Log-gamma functions: every value is R's lgammafn (log of |Gamma(x)|) of one
// element, evaluated directly on native values.
#include "distributions/distributions.h"

#include <Rmath.h>

#include <stdexcept>

double lngamma_(double x) { return Rf_lgammafn(x); }

arma::Col<double> lngammav_(arma::Col<double> x) {
    x.transform([](double v) { return Rf_lgammafn(v); });
    return x;
}

arma::Mat<double> lngamma_(arma::Mat<double> X) {
    X.transform([](double v) { return Rf_lgammafn(v); });
    return X;
}

double lngammap_(arma::Col<double> x) { return arma::accu(lngammav_(std::move(x))); }

// log Gamma_p(a) = p(p-1)/4 log(pi) + sum_{j=1..p} lgamma(a - (j-1)/2).
double lnmgamma_(int p, double a) {
    if (p < 0) throw std::invalid_argument("lnmgamma_(): the dimension p is negative");
    const double P = p;
    const arma::Col<double> args = arma::linspace<arma::Col<double>>(a, a - 0.5 * (P - 1), p);
    return lngammap_(args) + ((P * (P - 1)) * 0.25) * 1.1447298858494002;
}
