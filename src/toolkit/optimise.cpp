// Newton-type optimisers: the Newton-Raphson solver for the log scale of
// Student-t errors and the outer-product-of-gradients maximiser.
#include "toolkit/toolkit.h"

#include <cmath>

// dL/dpsi = sum_i [ (e_i^2 (nu + 1)/2) / (e_i^2 + q) - 1/2 ], q = exp(psi) nu.
double tgrad_(double psi, arma::Col<double> e, double nu) {
    const double a = (1 + nu) * 0.5;
    const double q = std::exp(psi) * nu;
    const arma::Col<double> e2 = e % e;
    const arma::Col<double> t = (e2 * a) / (e2 + q) - 0.5;
    return arma::accu(t);
}

// d2L/dpsi2 = -sum_i ((nu + 1)/2) e_i^2 q / (q + e_i^2)^2.
double thess_(double psi, arma::Col<double> e, double nu) {
    const double q = std::exp(psi) * nu;
    const arma::Col<double> e2 = e % e;
    const arma::Col<double> num = e2 * q;
    const arma::Col<double> den = arma::square(q + e2);
    const double b = -((nu + 1) * 0.5);
    const arma::Col<double> t = (num * b) / den;
    return arma::accu(t);
}

namespace {

// L(psi) = sum_i [ -psi/2 - ((nu + 1)/2) log(1 + e_i^2 / q) ], q = exp(psi) nu.
double tloglikpsi(double psi, const arma::Col<double>& e, double nu) {
    const double q = std::exp(psi) * nu;
    double s = 0.0;
    for (const double ei : e) s += std::log1p(ei * ei / q);
    return -0.5 * psi * static_cast<double>(e.n_elem) - 0.5 * (nu + 1) * s;
}

}  // namespace

// Newton steps psi <- psi - g/h on the concave L.  From a start far from the
// mode (a squared scale far from exp(psi)) the full step overshoots and the
// iterates run away; a step that would lower L is halved until it does not
// (at most 60 times), which leaves every step near the mode unchanged.
double newtonraphsontpsi_(double psi, arma::Col<double> e, double nu, int niter, double& v) {
    if (niter < 1) {
        v = -0.0;
        return 0.0;
    }
    const int maxhalvings = 60;
    double r = 0.0;
    double L = tloglikpsi(psi, e, nu);
    for (int i = 0; i < niter; ++i) {
        const double g = tgrad_(psi, e, nu);
        const double h = thess_(psi, e, nu);
        r = 1.0 / h;
        double step = g * r;
        double next = psi - step;
        double Lnext = tloglikpsi(next, e, nu);
        // Near the mode L changes by less than its rounding: such steps stand.
        const double floor = L - 1e-10 * (1.0 + std::abs(L));
        for (int k = 0; k < maxhalvings && !(Lnext >= floor); ++k) {
            step *= 0.5;
            next = psi - step;
            Lnext = tloglikpsi(next, e, nu);
        }
        psi = next;
        L = Lnext;
    }
    v = -r;
    return psi;
}

// Sum of the contributions of f at the point x.
double sumofcontributions(contributionfunction f, arma::Col<double>& a, arma::Mat<double>& m,
                          arma::Col<double> x) {
    return arma::accu(f(a, m, x));
}

// Fraction of the ascent step dx from x: halve while the sum of the
// contributions strictly increases, starting from the full step.  The
// fraction underflows to 0 after about 1075 halvings, where two trials give
// the same sum; the bound only guards an objective that is not a function.
double halvingsteplength(contributionfunction f, arma::Col<double>& a, arma::Mat<double>& m,
                         const arma::Col<double>& x, const arma::Col<double>& dx) {
    const int maxhalvings = 1100;
    double s1 = sumofcontributions(f, a, m, x + dx);
    double lambda = 1.0;
    for (int i = 0; i < maxhalvings; ++i) {
        const double s2 = sumofcontributions(f, a, m, x + (lambda / 2) * dx);
        if (!(s2 > s1)) break;
        lambda /= 2;
        s1 = s2;
    }
    return lambda;
}

void maximize_(contributionfunction f, arma::Col<double>& a, arma::Mat<double>& m,
               arma::Col<double>& x0, int maxiter, arma::Col<double>& mg, arma::Col<double>& x,
               arma::Mat<double>& vinv, arma::Mat<double>& opg) {
    arma::Col<double> current = x0;
    arma::Col<double> monitor(x0.n_elem, arma::fill::ones);
    for (int pass = 1; arma::max(monitor) > 1e-4 && pass <= maxiter; ++pass) {
        const arma::Mat<double> J = jacobp_(f, a, m, current);
        mg = -arma::trans(arma::sum(J, 0));
        const arma::Mat<double> V = arma::inv(arma::Mat<double>(J.t() * J));
        const arma::Col<double> dx = -V * mg;
        current += halvingsteplength(f, a, m, current, dx) * dx;
        monitor = arma::abs(mg);
    }
    x = current;
    const arma::Mat<double> J = jacobp_(f, a, m, x);
    opg = J.t() * J;
    vinv = arma::inv(opg);
}
