// Forward-difference gradients, Hessians and Jacobians with a relative step
// per parameter.  Each raw step h is replaced by the difference actually
// representable at the value v, (v + h) - v, which is also the divisor.
#include "toolkit/toolkit.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Representable steps for the values v given their raw steps.
arma::Col<double> representablesteps(const arma::Col<double>& v, const arma::Col<double>& raw) {
    arma::Col<double> h(v.n_elem);
    for (arma::uword i = 0; i < v.n_elem; ++i) h(i) = (v(i) + raw(i)) - v(i);
    return h;
}

// Representable steps factor * max(|v|, 0.01) for the values v.
arma::Col<double> relativesteps(const arma::Col<double>& v, double factor) {
    arma::Col<double> raw(v.n_elem);
    for (arma::uword i = 0; i < v.n_elem; ++i) raw(i) = factor * std::max(std::abs(v(i)), 0.01);
    return representablesteps(v, raw);
}

// 0.018227016243376828 is the cube root of the cube root of 2^-52.
const double hessianfactor = 0.018227016243376828;

void dividebysteps(arma::Row<double>& out, const arma::Col<double>& h) { out = out / h.t(); }

void dividebysteps(arma::Col<double>& out, const arma::Col<double>& h) { out = out / h; }

// Forward-difference gradient of f(., o) over the parameters x(positions(i)),
// written into out (a Row or a Col of the right length).
template <class V>
void gradientinto(V& out, zelcsaobjective f, const arma::Col<double>& x, const zelcsa& o,
                  const arma::Col<unsigned int>& positions) {
    const double f0 = f(x, o);
    const arma::Col<double> v = vecxtrct_(x, positions);
    const arma::Col<double> h = relativesteps(v, 1e-8);
    for (arma::uword i = 0; i < positions.n_elem; ++i) {
        arma::Col<double> point = x;
        point(positions(i)) = v(i) + h(i);
        const double fi = f(point, o);
        out(i) = fi - f0;
    }
    dividebysteps(out, h);
}

void gradp_(arma::Row<double>& g, zelcsaobjective f, arma::Col<double> x, zelcsa o) {
    gradientinto(g, f, x, o, toolkit::allpositions(x.n_elem));
}

void gradp_(arma::Row<double>& g, zelcsaobjective f, arma::Col<double> x, zelcsa o,
            arma::Col<unsigned int> idx) {
    gradientinto(g, f, x, o, idx);
}

arma::Col<double> gradp_(zelcsaobjective f, arma::Col<double> x, zelcsa o) {
    arma::Col<double> g(x.n_elem);
    gradientinto(g, f, x, o, toolkit::allpositions(x.n_elem));
    return g;
}

arma::Row<double> gradpp_(subvectorobjective f, arma::Col<double> xs, arma::Col<double> x,
                          arma::Col<unsigned int> idx, arma::Mat<double> data) {
    x.elem(idx) = xs;
    const double f0 = f(xs, x, idx, data);
    arma::Row<double> out(xs.n_elem, arma::fill::zeros);
    arma::Col<double> working = xs;
    for (arma::uword i = 0; i < xs.n_elem; ++i) {
        double raw = 1e-8 * std::abs(xs(i));
        if (raw == 0.0) raw = 1e-8;
        const double h = (xs(i) + raw) - xs(i);
        working(i) = xs(i) + h;
        const double fi = f(working, x, idx, data);
        working(i) = xs(i);
        out(i) = (fi - f0) / h;
    }
    return out;
}

// Increments added in order to perturbed parameters: (parameter, increment).
typedef std::vector<std::pair<arma::uword, double> > increments;

// Forward-difference Hessian over k parameters with steps h into the leading
// k-by-k block of H; eval(shift) is the objective at the unperturbed point
// with the increments of shift added.  Evaluation order: the point, the k
// single perturbations, then the pairs (0,0), (1,0), (1,1), (2,0), ...
template <class Eval>
void hessianinto(arma::Mat<double>& H, Eval eval, const arma::Col<double>& h) {
    const arma::uword k = h.n_elem;
    const double f0 = eval(increments());
    arma::Col<double> g(k);
    for (arma::uword i = 0; i < k; ++i) g(i) = eval(increments{{i, h(i)}});
    const arma::Mat<double> D = h * h.t();
    for (arma::uword i = 0; i < k; ++i) {
        for (arma::uword j = 0; j <= i; ++j) {
            const double fij = eval(increments{{i, h(i)}, {j, h(j)}});
            H(i, j) = (fij - g(i) - g(j) + f0) / D(i, j);
            H(j, i) = H(i, j);
        }
    }
}

// Hessian of f(., o) over the parameters x(positions(i)).
void bundlehessian(arma::Mat<double>& H, zelcsaobjective f, const arma::Col<double>& x,
                   const zelcsa& o, const arma::Col<unsigned int>& positions) {
    const arma::Col<double> v = vecxtrct_(x, positions);
    const auto eval = [&](const increments& shift) {
        arma::Col<double> point = x;
        for (const auto& s : shift) point(positions(s.first)) += s.second;
        return f(point, o);
    };
    hessianinto(H, eval, relativesteps(v, hessianfactor));
}

void hessp_(arma::Mat<double>& H, zelcsaobjective f, arma::Col<double> x, zelcsa o) {
    bundlehessian(H, f, x, o, toolkit::allpositions(x.n_elem));
}

void hessp_(arma::Mat<double>& H, zelcsaobjective f, arma::Col<double> x, zelcsa o,
            arma::Col<unsigned int> idx) {
    bundlehessian(H, f, x, o, idx);
}

arma::Mat<double> hesspp_(subvectorobjective f, arma::Col<double> xs, arma::Col<double> x,
                          arma::Col<unsigned int> idx, arma::Mat<double> data) {
    x.elem(idx) = xs;
    const auto eval = [&](const increments& shift) {
        arma::Col<double> point = xs;
        for (const auto& s : shift) point(s.first) += s.second;
        return f(point, x, idx, data);
    };
    arma::Mat<double> H(xs.n_elem, xs.n_elem, arma::fill::zeros);
    hessianinto(H, eval, relativesteps(xs, hessianfactor));
    return H;
}

arma::Mat<double> jacobp_(contributionfunction f, arma::Col<double>& a, arma::Mat<double>& m,
                          arma::Col<double>& x) {
    const arma::Col<double> F0 = f(a, m, x);
    const arma::uword n = x.n_elem;
    arma::Mat<double> J(F0.n_elem, n, arma::fill::zeros);
    // Raw step: 1e-8 |v| with the sign of v, or +-1e-10 for |v| < 0.01.
    arma::Col<double> raw(n);
    for (arma::uword i = 0; i < n; ++i) {
        const double sign = x(i) < 0 ? -1.0 : 1.0;
        raw(i) = std::abs(x(i)) >= 0.01 ? sign * 1e-8 * std::abs(x(i)) : sign * 1e-10;
    }
    const arma::Col<double> h = representablesteps(x, raw);
    // Column i is x with element i moved to x(i) + h(i).
    const arma::Mat<double> points = diagrv_(repcol_(x, static_cast<int>(n)), x + h);
    for (arma::uword i = 0; i < n; ++i) {
        arma::Col<double> xi = points.col(i);
        const arma::Col<double> Fi = f(a, m, xi);
        for (arma::uword q = 0; q < F0.n_elem; ++q) J(q, i) = (Fi(q) - F0(q)) / h(i);
    }
    return J;
}
