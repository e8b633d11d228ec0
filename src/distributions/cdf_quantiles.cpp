// Standard normal and Student-t distribution functions and quantiles: R's own
// routines in lower-tail, non-log form, applied element by element.
#include "distributions/distributions.h"

#include <Rmath.h>

// Scalar functions do the numerical work, and the vector and matrix forms run them over their own
// by-value copy of the argument, which keeps its dimensions and leaves the caller's data
// unchanged.
double cdfn_(double x) {
    if (std::isnan(x)) return x;
    if (x == R_PosInf) return 1.0;
    if (x == R_NegInf) return 0.0;
    double lower, upper;
    // The first 0 requests the lower tail only, so upper may stay unset and must not be read.
    Rf_pnorm_both(x, &lower, &upper, 0, 0);
    return lower;
}

arma::Col<double> cdfnv_(arma::Col<double> x) {
    x.transform([](double v) { return cdfn_(v); });
    return x;
}

arma::Mat<double> cdfn_(arma::Mat<double> X) {
    X.transform([](double v) { return cdfn_(v); });
    return X;
}

// p = 0.5 gives 0, p = 0 and p = 1 give the infinities, and p outside [0, 1] gives NaN.
double cdfninv_(double p) { return Rf_qnorm5(p, 0.0, 1.0, 1, 0); }

arma::Col<double> cdfninv_(arma::Col<double> p) {
    p.transform([](double v) { return cdfninv_(v); });
    return p;
}

arma::Mat<double> cdfninv_(arma::Mat<double> X) {
    X.transform([](double v) { return cdfninv_(v); });
    return X;
}

double cdft_(double x, double nu) { return Rf_pt(x, nu, 1, 0); }

arma::Col<double> cdftv_(arma::Col<double> x, double nu) {
    x.transform([nu](double v) { return cdft_(v, nu); });
    return x;
}

arma::Mat<double> cdft_(arma::Mat<double> X, double nu) {
    X.transform([nu](double v) { return cdft_(v, nu); });
    return X;
}

double cdftinv_(double p, double nu) { return Rf_qt(p, nu, 1, 0); }

arma::Col<double> cdftinv_(arma::Col<double> p, double nu) {
    p.transform([nu](double v) { return cdftinv_(v, nu); });
    return p;
}

arma::Mat<double> cdftinv_(arma::Mat<double> X, double nu) {
    // The double argument selects the scalar overload, so this does not recurse; one nu serves all
    // elements.
    X.transform([nu](double v) { return cdftinv_(v, nu); });
    return X;
}
