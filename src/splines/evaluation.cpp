// Evaluation utilities on fitted spline bases: the jump map at the cut-offs,
// a plotting grid over the segments and linear continuation beyond the knots.
#include "splines/splines.h"

#include <stdexcept>

arma::Mat<double> makeafromBzf_(arma::Mat<double> Bzf) {
    const arma::uword r = Bzf.n_rows / 2;
    arma::Mat<double> a(r, Bzf.n_cols, arma::fill::zeros);
    for (arma::uword i = 0; i < r; ++i) a.row(i) = -Bzf.row(2 * i) + Bzf.row(2 * i + 1);
    return a;
}

arma::Col<double> makezgridforplotting_(arma::field<arma::Col<double> > zls, int n) {
    const arma::uword s = zls.n_rows;
    arma::Col<double> out;
    if (s == 0) return out;
    const long long per = (long long)n / (long long)s;
    if (per < 0) throw std::invalid_argument("makezgridforplotting_: negative grid size");
    for (arma::uword j = 0; j < s; ++j) {
        const arma::Col<double>& zj = zls(j);
        out = arma::join_cols(out, arma::linspace(zj.min(), zj.max(), arma::uword(per)));
    }
    return out;
}

double predictbeyondfirstorlastknot_(double x, arma::Col<double> z, arma::Mat<double> B,
                                     arma::Col<double> theta, arma::Col<double> knots,
                                     arma::Mat<double> AinvC, int k, int first) {
    if (k < 2 || theta.n_elem < arma::uword(k))
        throw std::invalid_argument("predictbeyondfirstorlastknot_: k must be at least 2 and "
                                    "theta must hold k values");
    const bool below = first == 1;
    const double te = below ? knots(0) : knots(k - 1);
    const int b = below ? minindcc_(z) : maxindcc_(z);
    const double fe = arma::as_scalar(B.row(b) * theta);
    // full ordinates: the eliminated first ordinate is minus the sum of the others
    arma::Col<double> g = theta;
    g(0) = -arma::accu(theta.rows(1, k - 1));
    const arma::Col<double> s = AinvC * g;
    return below ? fe - (te - x) * s(0) : fe + (x - te) * s(k - 1);
}
