// Benchmark entry for bench/memory.R: the bytes the memory guard of the
// installed korvel library counts for an estimation request (the largest
// moment of the run), from the 26 arguments of the registered routine.
// [[Rcpp::depends(RcppArmadillo)]]
// [[Rcpp::plugins(cpp17)]]
#include "driver/internal.h"

#include <algorithm>

// [[Rcpp::export]]
double countedbytes(Rcpp::List a) {
    using Rcpp::as;
    using dvec = arma::Col<double>;
    using ivec = arma::Col<int>;
    const dvec y = as<dvec>(a[0]), z = as<dvec>(a[1]);
    const driver::request q = driver::intake(
        y, z, as<dvec>(a[2]), a[3], a[4], as<dvec>(a[5]), as<ivec>(a[6]), a[7], a[8],
        as<int>(a[9]), as<ivec>(a[10]), as<ivec>(a[11]), as<ivec>(a[12]), as<dvec>(a[13]), a[14],
        a[15], as<dvec>(a[16]), as<double>(a[17]), as<double>(a[18]), as<std::string>(a[19]),
        a[20], as<double>(a[21]), as<double>(a[22]), as<int>(a[23]), as<int>(a[24]),
        as<Rcpp::LogicalVector>(a[25]));
    double largest = 0.0;
    for (const auto& moment : driver::requeststores(q, z)) {
        double total = 0.0;
        for (const korvel::detail::storesize& s : moment) total += s.rows * s.cols * sizeof(double);
        largest = std::max(largest, total);
    }
    return largest;
}
