// Conjugate normal updates of stacked coefficients whose data precision has
// Kronecker form kron(S, A), with full, diagonal or Kronecker prior precisions.
#include "blocks/blocks.h"

#include <stdexcept>

namespace {

// B1inv is taken by value so that callers can move their matrix in. The mean comes from a linear
// solve, which avoids forming the inverse of the precision.
zelupdate solved(arma::Mat<double> B1inv, const arma::Col<double>& rhs) {
    zelupdate out;
    // The solve has to run before the move on the next line, which empties B1inv.
    out.b1 = arma::solve(B1inv, rhs);
    out.B1inv = std::move(B1inv);
    return out;
}

// kron(S, I_a) y.
arma::Col<double> kronrhs(const arma::Mat<double>& S, int a, const arma::Col<double>& y) {
    // arma::eye takes unsigned sizes, so a negative a would turn into a huge dimension if it got
    // that far.
    if (a < 0) throw std::invalid_argument("Bregupdate: the identity size a must not be negative");
    return arma::kron(S, arma::eye(a, a)) * y;
}

}  // namespace

// p0 goes into the right-hand side as it is, so it must be the prior precision times the prior
// mean. a must equal the number of rows of A: with S 2 x 2 and a = 3, y has 6 values and kron(S,
// A) is 6 x 6.
zelupdate Bregupdate_(arma::Col<double> y, arma::Mat<double> A, int a, arma::Mat<double> S,
                      arma::Col<double> p0, arma::Mat<double> B0inv) {
    arma::Mat<double> B1inv = B0inv + arma::kron(S, A);
    arma::Col<double> t = kronrhs(S, a, y);
    return solved(std::move(B1inv), p0 + t);
}

// Here p0 is the prior mean itself, because v % p0 multiplies it by the diagonal prior precision g
// * d.
zelupdate Bregupdate1_(arma::Col<double> y, arma::Mat<double> A, int a, arma::Mat<double> S,
                       arma::Col<double> p0, double g, arma::Col<double> d) {
    arma::Col<double> v = g * d;
    arma::Mat<double> B1inv = arma::kron(S, A);
    B1inv.diag() += v;
    arma::Col<double> t = kronrhs(S, a, y);
    return solved(std::move(B1inv), v % p0 + t);
}

zelupdate Bregupdate3_(arma::Col<double> y, arma::Mat<double> A, int a, arma::Mat<double> S,
                       arma::Col<double> p0, arma::Mat<double> M1, arma::Mat<double> M2) {
    // M2 is the outer factor, in the position of S, and M1 the inner one, in the position of A;
    // swapping them would pair prior entries with the wrong coefficients. p0 is again a mean,
    // multiplied by K0 below.
    arma::Mat<double> K0 = arma::kron(M2, M1);
    arma::Col<double> K0p0 = K0 * p0;
    arma::Mat<double> B1inv = K0 + arma::kron(S, A);
    arma::Col<double> t = kronrhs(S, a, y);
    return solved(std::move(B1inv), K0p0 + t);
}

zelupdate Bregupdate2_(arma::Col<double> y, double s, arma::Mat<double> A,
                       arma::Col<double> p0, double g, arma::Col<double> d) {
    arma::Col<double> v = g * d;
    arma::Mat<double> B1inv = s * A;
    B1inv.diag() += v;
    // The data term is A y, without s.
    return solved(std::move(B1inv), v % p0 + A * y);
}
