// Log of the mean of exponentials, with the maximum taken out.
#include "distributions/distributions.h"

// m = the largest element (NaN never becomes the maximum); w = exp(lp - m);
// returns log(mean(w)) + m.
double pdfavg_(arma::Row<double> lp, arma::Row<double>& w) {
    if (lp.n_elem == 0) arma::arma_stop_logic_error("max(): object has no elements");
    double m = R_NegInf;
    for (arma::uword g = 0; g < lp.n_elem; ++g)
        if (lp[g] > m) m = lp[g];
    const arma::Row<double> shift(lp.n_elem, arma::fill::value(m));
    w = arma::exp(lp - shift);
    return std::log(arma::mean(w)) + m;
}
