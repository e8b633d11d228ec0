// Bodies of the .Call routines rndgnew and summaryout.  They convert their
// arguments, compute and build the R result; failures leave as exceptions,
// which the driver's .Call protocol raises in R.
#include "rexchange/internal.h"
#include "distributions/distributions.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// A single number of rndgnew: a factor, a complex or a raw value, a type R
// does not coerce to double and a length other than 1 are refused naming
// the argument.
double number(SEXP x, const char* name) {
    return rexchange::checkedread(x, name, "a single number", false, [&] {
        const double d = rtodouble_(x);
        if (Rf_xlength(x) != 1)
            throw Rcpp::not_compatible("Expecting a single value: [extent=%i].",
                                       static_cast<int>(Rf_xlength(x)));
        return d;
    });
}

// A count of rndgnew: the number truncated toward zero; a value outside the
// int range or a negative one is refused naming the argument.
int count(SEXP x, const char* name) {
    const double d = number(x, name);
    if (!rexchange::intrange(d))
        throw std::invalid_argument(std::string(name) +
                                    " must be a finite number in the int range, got " +
                                    toolkit::describe(d, 15));
    const int n = static_cast<int>(std::trunc(d));
    if (n < 0)
        throw std::invalid_argument(std::string(name) + " must not be negative, got " +
                                    toolkit::describe(d, 15));
    return n;
}

}  // namespace

SEXP rndgnew(SEXP nr, SEXP nc, SEXP a) {
    const int rows = count(nr, "rndgnew: the row count nr");
    const int cols = count(nc, "rndgnew: the column count nc");
    const double shape = number(a, "rndgnew: the shape");
    // The draws and the R matrix that receives their copy.
    const korvel::detail::storesize result = {"the R result", double(rows), double(cols)};
    korvel::detail::checkstores({{"draws", double(rows), double(cols)}, result}, "rndgnew");
    arma::Mat<double> draws = rndgnew_(rows, cols, shape);
    return korvel::detail::makestore(result, [&] { return Rcpp::wrap(draws); });
}

SEXP summaryout(SEXP x) {
    arma::Mat<double> X = rexchange::checkedread(x, "summaryout: x", "a numeric matrix", false,
                                                 [&] { return rtoAclone_(x); });
    if (X.n_cols != 6)
        throw std::invalid_argument(
            "summaryout: x must have six columns (atetrue, atebayes, coverbayes, marg, ateIK, "
            "coverIK), got " + std::to_string(X.n_cols));
    if (X.n_rows == 0)
        throw std::invalid_argument("summaryout: x must hold at least one replication (row), got 0");
    return nummatwithcolnamesout_(summaryout_(X));
}
