/*
 * Each helper passes a string of R code or a value to the one embedded R, which main must have
 * started first, so variables and the random stream carry over between calls.
 */
#include "harness.h"

#include <RInside.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace rh {

SEXP eval(const std::string& code) {
    return RInside::instance().parseEval(code);
}

double num(const std::string& code) { return Rcpp::as<double>(eval(code)); }

int integer(const std::string& code) { return Rcpp::as<int>(eval(code)); }

std::string str(const std::string& code) { return Rcpp::as<std::string>(eval(code)); }

arma::vec vec(const std::string& code) { return Rcpp::as<arma::vec>(eval(code)); }

arma::mat mat(const std::string& code) {
    // Holding the result in an RObject protects it from R's garbage collector during the check and
    // conversion.
    Rcpp::RObject value(eval(code));
    if (Rf_isMatrix(value)) return Rcpp::as<arma::mat>(value);
    // A plain R vector has no dimensions and becomes one column: c(1, 2, 3) gives 3 by 1.
    arma::vec v = Rcpp::as<arma::vec>(value);
    return arma::mat(v);
}

void set_seed(int seed) { eval("set.seed(" + std::to_string(seed) + ")"); }

void assign(const std::string& name, const arma::mat& value) {
    RInside::instance().assign(Rcpp::wrap(value), name);
}

void assign(const std::string& name, const arma::vec& value) {
    // Wrapping an arma::vec directly would give R an n by 1 matrix; the copy arrives as a plain
    // vector.
    RInside::instance().assign(Rcpp::NumericVector(value.begin(), value.end()), name);
}

void assign(const std::string& name, double value) {
    RInside::instance().assign(Rcpp::wrap(value), name);
}

}  // namespace rh
