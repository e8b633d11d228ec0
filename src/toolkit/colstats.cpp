// Column-wise statistics and positions of extremes.  A matrix with k columns
// gives k values as a column vector; minima and maxima pass over NaN.
#include "toolkit/toolkit.h"

#include <stdexcept>

double sumc_(arma::Col<double> x) { return arma::accu(x); }

int sumc_(arma::Col<int> x) {
    int sum = 0;
    for (arma::uword i = 0; i < x.n_elem; ++i)
        if (__builtin_add_overflow(sum, x(i), &sum))
            throw std::overflow_error("sumc_(): the sum leaves the range of int");
    return sum;
}

arma::Col<double> sumc_(arma::Mat<double> x) { return arma::trans(arma::sum(x, 0)); }

arma::Col<double> meanc_(arma::Mat<double> x) { return arma::trans(arma::mean(x, 0)); }

arma::Col<double> stdc_(arma::Mat<double> x) { return arma::trans(arma::stddev(x, 0, 0)); }

double stdc1_(arma::Col<double> x) { return x.n_elem < 2 ? 0.0 : arma::stddev(x, 0); }

arma::Mat<double> prodc_(arma::Mat<double> x) { return arma::trans(arma::prod(x, 0)); }

int minc_(arma::Col<int> x) { return arma::min(x); }

int maxc_(arma::Col<int> x) { return arma::max(x); }

double minc_(arma::Col<double> x) { return arma::min(x); }

double maxc_(arma::Col<double> x) { return arma::max(x); }

arma::Col<double> minc_(arma::Mat<double> x) { return arma::trans(arma::min(x, 0)); }

arma::Col<double> maxc_(arma::Mat<double> x) { return arma::trans(arma::max(x, 0)); }

double maxc_(double a, double b) { return maxc_(arma::Col<double>{a, b}); }

double medianc_(arma::Col<double> x) { return arma::median(x); }

arma::Col<double> medianc_(arma::Mat<double> x) { return arma::trans(arma::median(x, 0)); }

arma::Col<double> cumsumc_(arma::Col<double> x) { return arma::cumsum(x); }

arma::Mat<double> cumsumc_(arma::Mat<double> x) { return arma::cumsum(x, 0); }

// The single 0-based position of x equal to the extreme m; zero or several
// matches fail with Armadillo's conversion error.
int uniqueposition(const arma::Col<double>& x, double m) {
    return static_cast<int>(arma::conv_to<arma::uword>::from(arma::find(x == m)));
}

int minindcc_(arma::Col<double> x) { return uniqueposition(x, arma::min(x)); }

int maxindcc_(arma::Col<double> x) { return uniqueposition(x, arma::max(x)); }

// Per column, the single row attaining the given extreme.
arma::Col<int> extremepositions(const arma::Mat<double>& x, const arma::Col<double>& m) {
    arma::Col<int> out(x.n_cols, arma::fill::zeros);
    for (arma::uword i = 0; i < x.n_cols; ++i) {
        const arma::Col<double> column = x.col(i);
        out(i) = uniqueposition(column, m(i));
    }
    return out;
}

arma::Col<int> minindc_(arma::Mat<double> x) { return extremepositions(x, minc_(x)); }

arma::Col<int> maxindc_(arma::Mat<double> x) { return extremepositions(x, maxc_(x)); }
