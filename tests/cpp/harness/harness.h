// Test harness: one embedded R per test process, with helpers to evaluate R
// code and to compare the library with R's own functions.
#ifndef KORVEL_TEST_HARNESS_H
#define KORVEL_TEST_HARNESS_H

#include <RcppArmadillo.h>
#include <string>

namespace rh {

// Evaluates R code in the global environment; an R error throws
// std::runtime_error with R's message.
SEXP eval(const std::string& code);

// Evaluates R code and converts its value.
double num(const std::string& code);
int integer(const std::string& code);
std::string str(const std::string& code);
arma::vec vec(const std::string& code);
arma::mat mat(const std::string& code);

// set.seed(seed) in the embedded R.
void set_seed(int seed);

// Assigns a value to a name in R's global environment.
void assign(const std::string& name, const arma::mat& value);
void assign(const std::string& name, const arma::vec& value);
void assign(const std::string& name, double value);

// Runs f with the process's standard output captured and returns what it
// printed (C stdio and std::cout alike).
template <class F>
std::string capture_stdout(F f);


}  // namespace rh

#include <gtest/gtest.h>

template <class F>
std::string rh::capture_stdout(F f) {
    testing::internal::CaptureStdout();
    try {
        f();
    } catch (...) {
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        throw;
    }
    std::cout.flush();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

#endif
