// Latent data of binary responses: z_i > 0 exactly when y_i = 1, drawn from
// the truncated normal (probit) or Student-t (t link) by inversion of one
// uniform per value.  Both draws stay inside the support far in the tails:
// a region in the upper half is drawn as the mirror image of a lower tail,
// and lower tails are inverted on the log scale.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <Rmath.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

void checksizes(const char* who, arma::uword ny, int n, arma::uword nmu) {
    if (n < 0 || static_cast<arma::uword>(n) != nmu || ny != nmu)
        throw std::invalid_argument(std::string(who) + ": y (" + std::to_string(ny) +
                                    " values), n (" + std::to_string(n) + ") and mu (" +
                                    std::to_string(nmu) + " values) must agree");
}

// A standard Student-t value truncated to (-inf, b]: x = F^-1(u F(b)), with
// u F(b) formed on the log scale.
double tbelow(double b, double u, double nu) {
    const double x = Rf_qt(std::log(u) + Rf_pt(b, nu, 1, 1), nu, 1, 1);
    return std::min(x, b);
}

}  // namespace

namespace latent {

void checkbinary(const arma::Col<double>& y, const std::string& who) {
    for (arma::uword i = 0; i < y.n_elem; ++i)
        if (y(i) != 0.0 && y(i) != 1.0)
            throw std::invalid_argument(who + ": y must hold only 0 and 1, got " +
                                        toolkit::describe(y(i)) + " at position " +
                                        std::to_string(i + 1));
}

}  // namespace latent

arma::Col<double> zgenbinprobit_(arma::Col<double> y, int n, arma::Col<double> mu,
                                 arma::Col<double> w) {
    const arma::Col<double> a = mu % w;
    checksizes("zgenbinprobit_", y.n_elem, n, a.n_elem);
    const arma::Col<double> u = rndu_(n, 1);
    // z_i = mu_i + x_i / w_i, x_i standard normal truncated to x > -a_i where
    // y_i = 1 and to x <= -a_i otherwise.
    arma::Col<double> z(n);
    for (int i = 0; i < n; ++i) {
        const double x = y(i) == 1.0 ? rng::truncstd(-a(i), R_PosInf, u(i))
                                     : rng::truncstd(R_NegInf, -a(i), u(i));
        z(i) = x / w(i) + mu(i);
    }
    return z;
}

arma::Col<double> zgenbintprobit_(arma::Col<double> y, int n, arma::Col<double> mu,
                                  double nu) {
    checksizes("zgenbintprobit_", y.n_elem, n, mu.n_elem);
    const arma::Col<double> u = rndu_(n, 1);
    // z_i = mu_i + x_i, x_i Student-t truncated to x > -mu_i where y_i = 1
    // (the mirror image -x of a draw below mu_i, from 1 - u_i) and to
    // x <= -mu_i otherwise.
    arma::Col<double> z(n);
    for (int i = 0; i < n; ++i) {
        const double x = y(i) == 1.0 ? -tbelow(mu(i), 1.0 - u(i), nu) : tbelow(-mu(i), u(i), nu);
        z(i) = mu(i) + x;
    }
    return z;
}
