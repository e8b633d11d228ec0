// Gamma variates for shapes up to 1 by the ratio-of-uniforms method on the log
// scale: Y = a log X for X ~ Gamma(a, 1) has density proportional to
// h(y) = exp(y - exp(y / a)).  The acceptance region is bounded by
// sqrt(h) <= (a/e)^(a/2) and -2/e <= y sqrt(h(y)) <= 2a / (e (e - a)), which is
// finite only for 0 <= a < e.
#include "distributions/distributions.h"

#include <stdexcept>
#include <string>

arma::Col<double> rndgale1_(int n, double a) {
    rng::checkcount("rndgale1_", n);
    const double e = 2.718281828459045;
    const double two_over_e = 0.7357588823428847;
    // Attempts allowed per value: the acceptance rate is above 0.6 for every
    // shape up to 1 (it falls towards 0 as the shape approaches e).
    const int max_attempts = 10000;
    if (!R_finite(a) || a < 0.0 || a >= e)
        throw std::invalid_argument("rndgale1_: the shape must be finite and lie in [0, e), got " +
                                    toolkit::describe(a));
    double m = std::pow(a / e, 0.5 * a);
    double k = ((a + a) / e) / (e - a);
    arma::Col<double> x(n);
    rng::Scope scope;
    for (int i = 0; i < n; ++i) {
        bool accepted = false;
        for (int attempt = 0; !accepted; ++attempt) {
            if (attempt == max_attempts)
                throw std::runtime_error("rndgale1_: no candidate accepted in " +
                                         std::to_string(max_attempts) + " attempts");
            double u1 = rndu_();
            double u2 = rndu_();
            double v = u1 * m;
            double d = (u2 * (two_over_e + k) - two_over_e) / v;  // candidate for Y
            double y = d / a;
            double f = std::exp(y);
            accepted = d - f >= std::log(v) + std::log(v);
            if (accepted) x(i) = (a >= 0.01) ? f : y;
        }
    }
    return x;
}

arma::Mat<double> rndgale1_(int nr, int nc, double a) {
    arma::Mat<double> X = rng::drawmatrix("rndgale1_", nr, nc);
    for (int j = 0; j < nc; ++j) X.col(j) = rndgale1_(nr, a);
    return X;
}

arma::Mat<double> rndgnew_(int nr, int nc, double a) {
    if (!R_finite(a) || a < 0.0)
        throw std::invalid_argument("rndgnew: the shape must be finite and non-negative, got " +
                                    toolkit::describe(a));
    if (a > 1.0) return rndg_(nr, nc, a);
    return rndgale1_(nr, nc, a);
}
