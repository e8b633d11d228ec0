// Bodies of the .Call routines rndgnew and summaryout.  They convert their
// arguments, compute and build the R result; failures leave as exceptions,
// which the driver's .Call protocol raises in R.
#include "rexchange/internal.h"
#include "distributions/distributions.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// A count of rndgnew: element 0 of x truncated toward zero; a value outside
// the int range or a negative one is refused naming the argument.
int count(SEXP x, const char* name) {
    const double d = rtodouble_(x);
    const std::string what = std::string("rndgnew: ") + name;
    if (!rexchange::intrange(d))
        throw std::invalid_argument(what + " must be a finite number in the int range, got " +
                                    toolkit::describe(d, 15));
    const int n = static_cast<int>(std::trunc(d));
    if (n < 0)
        throw std::invalid_argument(what + " must not be negative, got " +
                                    toolkit::describe(d, 15));
    return n;
}

}  // namespace

SEXP rndgnew(SEXP nr, SEXP nc, SEXP a) {
    const int rows = count(nr, "the row count nr");
    const int cols = count(nc, "the column count nc");
    const double shape = rtodouble_(a);
    // The draws and the R matrix that receives their copy.
    korvel::detail::checkstores({{"draws", double(rows), double(cols)},
                                 {"the R result", double(rows), double(cols)}},
                                "rndgnew");
    return Rcpp::wrap(rndgnew_(rows, cols, shape));
}

SEXP summaryout(SEXP x) {
    arma::Mat<double> X = rtoAclone_(x);
    if (X.n_cols != 6)
        throw std::invalid_argument(
            "summaryout: x must have six columns (atetrue, atebayes, coverbayes, marg, ateIK, "
            "coverIK), got " + std::to_string(X.n_cols));
    if (X.n_rows == 0)
        throw std::invalid_argument("summaryout: x must hold at least one replication (row), got 0");
    return nummatwithcolnamesout_(summaryout_(X));
}
