// Bodies of the .Call routines rndgnew and summaryout.  They convert their
// arguments, compute and build the R result; failures leave as exceptions,
// which the driver's .Call protocol raises in R.
#include "rexchange/rexchange.h"
#include "distributions/distributions.h"

#include <stdexcept>

SEXP rndgnew(SEXP nr, SEXP nc, SEXP a) {
    const int rows = rtoint_(nr);
    const int cols = rtoint_(nc);
    const double shape = rtodouble_(a);
    if (rows < 0 || cols < 0) throw std::invalid_argument("rndgnew: the counts must not be negative");
    return Rcpp::wrap(rndgnew_(rows, cols, shape));
}

SEXP summaryout(SEXP x) {
    arma::Mat<double> X = rtoAclone_(x);
    return nummatwithcolnamesout_(summaryout_(X));
}
