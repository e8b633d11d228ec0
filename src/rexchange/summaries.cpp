// Posterior summary tables: mean, standard deviation, median, 2.5 % and
// 97.5 % quantiles (and the inefficiency factor for MCMC draws).
#include "rexchange/internal.h"
#include "distributions/distributions.h"

#include <cmath>
#include <vector>

namespace rexchange {

arma::Col<double> summaryprobs() { return arma::Col<double>{0.5, 0.025, 0.975}; }

}  // namespace rexchange

namespace {

// Per column of D its mean and standard deviation (divisor n - 1).  A column
// with a value that is not finite gets sum / n and the root of the sum of
// squared deviations from it over n - 1, as R's mean and sd give (Inf and NaN
// with +Inf, NaN with +Inf and -Inf): Armadillo's mean and stddev fall back
// to running forms there, which give NaN or Inf depending on the row of the
// Inf.
arma::Col<double> columnmeans(const arma::Mat<double>& D) {
    arma::Col<double> mean = arma::mean(D, 0).t();
    for (arma::uword j = 0; j < D.n_cols; ++j)
        if (!D.col(j).is_finite()) mean(j) = arma::accu(D.col(j)) / static_cast<double>(D.n_rows);
    return mean;
}

arma::Col<double> columnsds(const arma::Mat<double>& D, const arma::Col<double>& mean) {
    arma::Col<double> sd = arma::stddev(D, 0, 0).t();
    for (arma::uword j = 0; j < D.n_cols; ++j)
        if (!D.col(j).is_finite())
            sd(j) = std::sqrt(arma::accu(arma::square(D.col(j) - mean(j))) /
                              static_cast<double>(D.n_rows - 1));
    return sd;
}

// Per column of D: mean, sd and the three quantiles.
arma::Mat<double> columnsummary(const arma::Mat<double>& D) {
    const arma::Col<double> mean = columnmeans(D);
    const arma::Col<double> sd = columnsds(D, mean);
    return arma::join_rows(mean, sd, quantilem_(D, rexchange::summaryprobs()));
}

}  // namespace

arma::Mat<double> summary_(arma::Mat<double> X) {
    arma::Mat<double> D = X.t();
    // A quantity with draws that are not finite (the variance of Student-t
    // errors of nu <= 2 degrees of freedom) keeps its mean (Inf for +Inf
    // draws); its sd, quantiles and inefficiency factor are NA.
    std::vector<arma::uword> finite;
    for (arma::uword j = 0; j < D.n_cols; ++j)
        if (D.col(j).is_finite()) finite.push_back(j);
    if (finite.size() == D.n_cols) return arma::join_rows(columnsummary(D), ineff_(D));
    arma::Mat<double> table(D.n_cols, 6);
    table.fill(NA_REAL);
    table.col(0) = columnmeans(D);
    if (!finite.empty()) {
        const arma::uvec cols(finite);
        const arma::Mat<double> F = D.cols(cols);
        table.rows(cols) = arma::join_rows(columnsummary(F), ineff_(F));
    }
    return table;
}

arma::Mat<double> summaryout_(arma::Mat<double> X) { return columnsummary(X).t(); }

arma::Mat<double> summarywithoutineff_(arma::Mat<double> X) {
    arma::Mat<double> D = X.t();
    arma::Col<double> mean = meanmatcna_(D);
    arma::Col<double> sd = sdmatcna_(D);
    arma::Mat<double> Q = quantilem_(D, rexchange::summaryprobs());
    return arma::join_rows(arma::join_rows(mean, sd, Q), arma::ones<arma::Col<double> >(D.n_cols));
}

arma::Mat<double> summarymvt_(arma::Col<double> m, arma::Mat<double> S, arma::Mat<double> V, double nu) {
    arma::Col<double> sdv = arma::sqrt(arma::diagvec(V));
    arma::Col<double> sc = arma::sqrt(arma::diagvec(S));
    arma::Mat<double> T = qtgv_(m, sc, nu, rexchange::summaryprobs());
    return arma::join_rows(arma::join_rows(m, sdv, T), arma::ones<arma::Col<double> >(m.n_elem));
}

arma::Mat<double> summaryig_(double nu, double delta) {
    double sd = NA_REAL;
    double mean = igammsd_(nu, delta, sd);
    if (std::isnan(sd)) sd = NA_REAL;  // the sd does not exist for nu/2 <= 2
    arma::Mat<double> draws = rndig_(20000, 1, nu * 0.5, delta * 0.5);
    arma::Mat<double> Q = quantilem_(draws, rexchange::summaryprobs());
    arma::Row<double> moments = {mean, sd};
    return arma::join_rows(moments, Q, arma::Row<double>{1.0});
}
