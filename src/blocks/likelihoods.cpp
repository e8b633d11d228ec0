// Log-likelihoods of the Gaussian, Student-t, binary and Poisson regression
// models, and the gradients of the logit and Poisson log-likelihoods.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <Rmath.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// sum_i log(y_i P_i + (1 - y_i)(1 - P_i)) with P_i = F(eta_i) for a
// distribution function F symmetric about 0, given logF = log F: the terms of
// y_i = 1 and y_i = 0 are log F(eta_i) and log F(-eta_i) on the log scale, so
// that they stay finite far in the tails.
template <class LogF>
double binaryloglik(const char* who, const arma::Col<double>& y, const arma::Col<double>& eta,
                    LogF logF) {
    // The loop below indexes eta by the positions of y, so the lengths are compared first.
    if (y.n_elem != eta.n_elem)
        throw std::invalid_argument(std::string(who) + ": y has " + std::to_string(y.n_elem) +
                                    " values for " + std::to_string(eta.n_elem) + " rows of X");
    double sum = 0.0;
    for (arma::uword i = 0; i < y.n_elem; ++i) {
        if (y(i) == 1.0) {
            sum += logF(eta(i));
        } else if (y(i) == 0.0) {
            sum += logF(-eta(i));
        } else {
            // Responses other than 0 and 1 use the mixture formula directly: y = 0.5 gives
            // log(0.5) whatever P is. A y outside [0, 1] can make the argument of the log
            // negative, as y = 2 does with 3P - 1 when P is below 1/3, and the sum is then NaN.
            const double P = std::exp(logF(eta(i)));
            sum += std::log(y(i) * P + (1.0 - y(i)) * (1.0 - P));
        }
    }
    return sum;
}

// Gradient and inverse negated Hessian of a generalised linear model whose
// score is X'(y - m) and whose negated Hessian is X' diag(w) X.
arma::Col<double> glmgradient(const arma::Col<double>& y, const arma::Mat<double>& X,
                              const arma::Col<double>& m, const arma::Col<double>& w,
                              arma::Mat<double>& V) {
    // The gradient is the return value and the inverse goes out through V, whose previous content
    // is replaced.
    arma::Col<double> g = X.t() * (y - m);
    // Row i of X is scaled by w_i, which gives X' diag(w) X without building an n x n diagonal
    // matrix.
    arma::Mat<double> Xw = X.each_col() % w;
    arma::Mat<double> H = -(X.t() * Xw);
    // inv_sympd needs a positive definite argument, hence the sign change back from H. This
    // requires X to have full column rank over the rows with positive weight; when the inversion
    // fails, Armadillo throws.
    V = arma::inv_sympd(-H);
    return g;
}

}  // namespace

double likreg_(const arma::Col<double>& y, const arma::Mat<double>& X,
               const arma::Col<double>& beta, double s2) {
    arma::Col<double> eta = X * beta;
    return arma::accu(pdfnor1_(y, eta, s2));
}

double likreg1_(const arma::Col<double>& y, const arma::Mat<double>& X,
                const arma::Col<double>& beta, double h) {
    arma::Col<double> eta = X * beta;
    return arma::accu(pdfnor11_(y, eta, h));
}

// The vector s2 selects a different overload of pdfnor1_ from the scalar one in likreg_, with
// s2(i) belonging to row i of X.
double likregv_(const arma::Col<double>& y, const arma::Mat<double>& X,
                const arma::Col<double>& beta, const arma::Col<double>& s2) {
    arma::Col<double> eta = X * beta;
    return arma::accu(pdfnor1_(y, eta, s2));
}

// The two samples share beta but have their own s20 and s21, so X0 and X1 must have the same
// number of columns. Independence of the samples makes the joint log-likelihood a plain sum.
double likreg_(const arma::Col<double>& y0, const arma::Col<double>& y1,
               const arma::Mat<double>& X0, const arma::Mat<double>& X1,
               const arma::Col<double>& beta, double s20, double s21) {
    return likreg_(y0, X0, beta, s20) + likreg_(y1, X1, beta, s21);
}

double likregt_(const arma::Col<double>& y, const arma::Mat<double>& X,
                const arma::Col<double>& beta, double s2, double nu) {
    arma::Col<double> eta = X * beta;
    return arma::accu(pdft1_(y, eta, s2, nu));
}

double likregtv_(const arma::Col<double>& y, const arma::Mat<double>& X,
                 const arma::Col<double>& beta, const arma::Col<double>& s2, double nu) {
    arma::Col<double> eta = X * beta;
    return arma::accu(pdft1vvv_(y, eta, s2, nu));
}

// As in the two-sample normal case, beta is common and the scales differ; nu is common as well.
double likregt_(const arma::Col<double>& y0, const arma::Col<double>& y1,
                const arma::Mat<double>& X0, const arma::Mat<double>& X1,
                const arma::Col<double>& beta, double s20, double s21, double nu) {
    return likregt_(y0, X0, beta, s20, nu) + likregt_(y1, X1, beta, s21, nu);
}

double likbinprob_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta) {
    // The last two arguments ask for the lower tail and for its logarithm. At x = -40 the
    // probability itself underflows to 0 and its log would be -Inf, whereas the log-scale call
    // returns about -804.6.
    return binaryloglik("likbinprob_", y, X * beta,
                        [](double x) { return Rf_pnorm5(x, 0.0, 1.0, 1, 1); });
}

double likbinregt_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta,
                   double nu) {
    // nu is captured by value, and Rf_pt gives NaN for nu <= 0, which then carries through the
    // sum.
    return binaryloglik("likbinregt_", y, X * beta, [nu](double x) { return Rf_pt(x, nu, 1, 1); });
}

double likbinprobl_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta) {
    arma::Col<double> eta = X * beta;
    arma::Col<double> yeta = y % eta;
    // log(exp(y eta) / (1 + exp(eta))) = y eta - log(1 + exp(eta)), with
    // log(1 + exp(t)) = max(t, 0) + log1p(exp(-|t|)) so that nothing overflows.
    double sum = 0.0;
    for (arma::uword i = 0; i < eta.n_elem; ++i) {
        const double t = eta(i);
        // At t = 800, exp(t) overflows, but this form gives 800 + log1p(exp(-800)) = 800, so a
        // response of 1 contributes 800 - 800 = 0 and a response of 0 contributes -800.
        sum += yeta(i) - (std::max(t, 0.0) + std::log1p(std::exp(-std::fabs(t))));
    }
    return sum;
}

double likpoiss_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> offset,
                 arma::Col<double> beta) {
    arma::Col<double> eta = X * beta + offset;
    // The offset is already inside eta, so it enters both the linear term and the mean exp(eta).
    // The last term depends on y alone and normalises the Poisson probabilities.
    arma::Col<double> terms = y % eta - arma::exp(eta) - lngammav_(arma::Col<double>(y + 1.0));
    return arma::accu(terms);
}

// Leaves out the term in y + 1 that likpoiss_ subtracts. That term is free of beta, so differences
// between two values of beta and the location of the maximum are the same, but the level is not
// that of a normalised likelihood.
double likpoissnc_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> offset,
                   arma::Col<double> beta) {
    arma::Col<double> eta = X * beta + offset;
    arma::Col<double> terms = y % eta - arma::exp(eta);
    return arma::accu(terms);
}

arma::Col<double> likpoissgradhess_(arma::Col<double> y, arma::Mat<double> X,
                                    arma::Col<double> offset, arma::Col<double> beta,
                                    arma::Mat<double>& V) {
    arma::Col<double> eta = X * beta + offset;
    arma::Col<double> mu = arma::exp(eta);
    // A Poisson variance equals its mean, so mu serves both as the fitted mean in the score and as
    // the weight in the Hessian.
    return glmgradient(y, X, mu, mu, V);
}

arma::Col<double> likbinproblgradhess_(arma::Col<double> y, arma::Mat<double> X,
                                       arma::Col<double> beta, arma::Mat<double>& V) {
    arma::Col<double> eta = X * beta;
    arma::Col<double> p = 1.0 / (1.0 + arma::exp(-eta));
    // The Bernoulli variance p(1 - p) is the Hessian weight: 0.25 at eta = 0, falling towards 0 as
    // p nears 0 or 1. Rows fitted almost perfectly therefore add next to nothing to the matrix
    // that glmgradient inverts.
    arma::Col<double> w = (1.0 - p) % p;
    return glmgradient(y, X, p, w, V);
}
