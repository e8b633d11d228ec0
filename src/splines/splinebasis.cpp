// Natural cubic-spline bases in ordinate form.  The spline is written in its
// values g at the knots; on every interval it is the cubic Hermite
// interpolant of the values and of the knot slopes s = AinvC g, which the
// slope system fixes by natural ends and a continuous second derivative.
#include "splines/splines.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

void checkknots(const arma::Col<double>& t, arma::uword minknots, const char* who) {
    if (t.n_elem < minknots)
        throw std::invalid_argument(std::string(who) + ": at least " + std::to_string(minknots) +
                                    " knots are needed, got " + std::to_string(t.n_elem));
    for (arma::uword j = 0; j < t.n_elem; ++j) {
        if (!std::isfinite(t(j)))
            throw std::invalid_argument(std::string(who) + ": knot " + std::to_string(j) +
                                        " is not a finite number");
        if (j > 0 && !(t(j) > t(j - 1)))
            throw std::invalid_argument(std::string(who) + ": the knots are not strictly increasing "
                                        "(knot " + std::to_string(j) + " does not exceed knot " +
                                        std::to_string(j - 1) + ")");
    }
}

namespace {

// The six Hermite point matrices: value (Phi) and slope (Psi) weights and
// their first and second derivatives, one row per point, one column per knot.
struct hermitepoints {
    arma::Mat<double> Phi, Psi, Phi1, Psi1, Phi2, Psi2;
};

// Interval of x: j with t(j-1) <= x < t(j), the last one closed at its right
// end; 0 when x lies outside the knots or is not a number.
arma::uword intervalof(double x, const arma::Col<double>& t) {
    const arma::uword N = t.n_elem;
    if (std::isnan(x) || x < t(0) || x > t(N - 1)) return 0;
    const double* first = t.memptr();
    const arma::uword pos = std::upper_bound(first, first + N, x) - first;
    return pos >= N ? N - 1 : pos;
}

hermitepoints hermitebasis(const arma::Col<double>& x, const arma::Col<double>& t,
                           const arma::Col<double>& h) {
    const arma::uword M = x.n_elem, N = t.n_elem;
    hermitepoints P;
    for (arma::Mat<double>* m : {&P.Phi, &P.Psi, &P.Phi1, &P.Psi1, &P.Phi2, &P.Psi2})
        m->zeros(M, N);
    for (arma::uword i = 0; i < M; ++i) {
        const arma::uword j = intervalof(x(i), t);
        if (j == 0) continue;
        const double u = t(j - 1), v = t(j), H = h(j), xi = x(i);
        const double c3 = 2.0 / (H * H * H), c2 = 1.0 / (H * H);
        const double du = xi - u, dv = xi - v;
        // left pieces belong to knot j-1, right pieces to knot j
        P.Phi(i, j - 1) = c3 * (du + H / 2) * dv * dv;
        P.Phi1(i, j - 1) = c3 * (2 * (du + H / 2) * dv + dv * dv);
        P.Phi2(i, j - 1) = 2 * c3 * (3 * xi - u - 2 * v + H / 2);
        P.Psi(i, j - 1) = c2 * du * dv * dv;
        P.Psi1(i, j - 1) = c2 * (2 * du * dv + dv * dv);
        P.Psi2(i, j - 1) = 2 * c2 * (3 * xi - u - 2 * v);
        P.Phi(i, j) = -c3 * du * du * (dv - H / 2);
        P.Phi1(i, j) = -c3 * (2 * du * (dv - H / 2) + du * du);
        P.Phi2(i, j) = -2 * c3 * (3 * xi - 2 * u - v - H / 2);
        P.Psi(i, j) = c2 * du * du * dv;
        P.Psi1(i, j) = c2 * (2 * du * dv + du * du);
        P.Psi2(i, j) = 2 * c2 * (3 * xi - 2 * u - v);
    }
    return P;
}

// Slope system A s = C g: natural ends and a continuous second derivative at
// every interior knot; C = 3 B.
void slopesystem(const arma::Col<double>& h, arma::Mat<double>& A, arma::Mat<double>& C) {
    const arma::uword N = h.n_elem;
    A.zeros(N, N);
    arma::Mat<double> B(N, N, arma::fill::zeros);
    A(0, 0) = 2;
    A(0, 1) = 1;
    B(0, 0) = -1 / h(1);
    B(0, 1) = 1 / h(1);
    A(N - 1, N - 2) = 1;
    A(N - 1, N - 1) = 2;
    B(N - 1, N - 2) = -1 / h(N - 1);
    B(N - 1, N - 1) = 1 / h(N - 1);
    for (arma::uword j = 1; j + 1 < N; ++j) {
        const double lam = h(j) / (h(j) + h(j + 1));
        A(j, j - 1) = 1 - lam;
        A(j, j) = 2;
        A(j, j + 1) = lam;
        B(j, j - 1) = -(1 - lam) / h(j);
        B(j, j) = (1 - lam) / h(j) - lam / h(j + 1);
        B(j, j + 1) = lam / h(j + 1);
    }
    C = 3 * B;
}

// One three-term row of a second-difference root: (first, h - 2, 1 - h)
// placed at columns c0, c0 + 1, c0 + 2 (or mirrored), divided by sqrt(scale).
void rootrow(arma::Mat<double>& D, arma::uword r, arma::uword c, double h, double scale,
             bool forward) {
    const double s = std::sqrt(scale);
    if (forward) {
        D(r, c) = (1 - h) / s;
        D(r, c + 1) = (h - 2) / s;
        D(r, c + 2) = 1 / s;
    } else {
        D(r, c) = 1 / s;
        D(r, c + 1) = (h - 2) / s;
        D(r, c + 2) = (1 - h) / s;
    }
}

// Roots for the N unreduced ordinates.
void fullroots(const arma::Col<double>& h, arma::Mat<double>& Df, arma::Mat<double>& Db) {
    const arma::uword N = h.n_elem;
    Df = arma::eye(N, N);
    Db = arma::eye(N, N);
    for (arma::uword m = 2; m < N; ++m) {
        Df(m, m) = 0;
        rootrow(Df, m, m - 2, h(m), h(m), true);
    }
    for (arma::uword r = 0; r + 2 < N; ++r) {
        Db(r, r) = 0;
        rootrow(Db, r, r, h(r + 1), h(r + 1), false);
    }
}

// Roots for the N - 1 ordinates left by the sum-to-zero reduction.  Row 0 of
// the backward root has no spacing of its own; it is scaled by h(1).
void reducedroots(const arma::Col<double>& h, arma::Mat<double>& Df, arma::Mat<double>& Db) {
    const arma::uword N = h.n_elem, K = N - 1;
    Df = arma::eye(K, K);
    Db = arma::eye(K, K);
    for (arma::uword k = 2; k < K; ++k) {
        Df(k, k) = 0;
        rootrow(Df, k, k - 2, h(k), h(k + 1), true);
    }
    for (arma::uword j = 0; j + 2 < K; ++j) {
        Db(j, j) = 0;
        rootrow(Db, j, j, h(j + 1), j == 0 ? h(1) : h(j), false);
    }
}

// Columns other than r, each minus column r.
arma::Mat<double> sumzerocolumns(const arma::Mat<double>& Z, arma::uword r) {
    arma::Mat<double> out(Z.n_rows, Z.n_cols - 1);
    for (arma::uword k = 0, c = 0; c < Z.n_cols; ++c)
        if (c != r) out.col(k++) = Z.col(c) - Z.col(r);
    return out;
}

}  // namespace

zelsplinemakedat makesplinedat_(arma::Col<double> x, arma::Col<double> t, int sumzero, int ones,
                                int firstref) {
    const bool reduce = sumzero == 1;
    checkknots(t, reduce ? 3 : 2, "makesplinedat_");
    const arma::uword N = t.n_elem;

    // spacings; the first entry is the first knot itself
    arma::Col<double> shifted(N, arma::fill::zeros);
    shifted.rows(1, N - 1) = t.rows(0, N - 2);
    const arma::Col<double> h = t - shifted;

    hermitepoints P = hermitebasis(x, t, h);
    arma::Mat<double> A, C;
    slopesystem(h, A, C);
    const arma::Mat<double> AinvC = arma::solve(A, C);

    arma::Mat<double> Z = P.Phi + P.Psi * AinvC;
    arma::Mat<double> Z1 = P.Phi1 + P.Psi1 * AinvC;
    arma::Mat<double> Z2 = P.Phi2 + P.Psi2 * AinvC;
    arma::Mat<double> Dfwd, Dbwd;
    if (reduce) {
        const arma::uword r = firstref == 1 ? 0 : N - 1;
        Z = sumzerocolumns(Z, r);
        Z1 = sumzerocolumns(Z1, r);
        Z2 = sumzerocolumns(Z2, r);
        if (ones == 1) Z = arma::join_rows(arma::ones<arma::Mat<double> >(x.n_elem, 1), Z);
        reducedroots(h, Dfwd, Dbwd);
    } else {
        fullroots(h, Dfwd, Dbwd);
    }

    zelsplinemakedat out;
    out.Z = std::move(Z);
    out.Z1 = std::move(Z1);
    out.Z2 = std::move(Z2);
    out.Psi = std::move(P.Psi);
    out.Phi = std::move(P.Phi);
    out.A = std::move(A);
    out.C = std::move(C);
    out.AinvC = AinvC;
    out.h = h;
    out.Dfwd = std::move(Dfwd);
    out.Dbwd = std::move(Dbwd);
    return out;
}
