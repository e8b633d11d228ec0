// Internals of the entry points: the protocol every registered .Call routine
// follows.
#ifndef KORVEL_DRIVER_INTERNAL_H
#define KORVEL_DRIVER_INTERNAL_H

#include "driver/driver.h"

#include <functional>
#include <string>
#include <vector>

namespace driver {

// ---------------------------------------------------------------------------
// The .Call protocol.  A registered routine is written as
//
//     extern "C" SEXP _korvel_name(SEXP a, SEXP b) {
//         const driver::callstatus status =
//             driver::callbody("name", [&] { return name(converted(a), b); });
//         return driver::callfinish(status);
//     }
//
// where the lambda converts the arguments (in the routine's order), calls the
// body and returns its R value.  callbody
//   1. forgets the checks of stores of an earlier call (korvel::detail::
//      forgetstores),
//   2. enters R's RNG scope (the generator state is read in, so draws continue
//      R's stream),
//   3. runs the lambda,
//   4. leaves the RNG scope on every path (the state is written back) and
//      returns the result or the pending condition, protected.
// callfinish then returns the result, or raises the failure in R:
//   - an Rcpp interrupt: R's interrupt handling (NULL should it return);
//   - an Rcpp long jump (an R error that unwound through native code): R's
//     unwinding is resumed, the condition unchanged;
//   - an Rcpp::exception: its stack trace goes to R, then a condition;
//   - a std::bad_alloc: a condition with the call whose message names the
//     routine, the store whose allocation failed and the largest check of
//     stores that passed during the call (korvel::detail::outofmemory);
//   - any other std::exception: a condition with the call;
//   - anything else: a try-error "c++ exception (unknown reason)";
//   conditions are raised by evaluating stop(condition) in R's base
//   environment.
// R's error is a long jump that runs no C++ destructor, so it must come after
// every C++ object of the call is gone: the two calls are separate statements,
// and the lambda, its std::function and everything the body built are
// destroyed when the first one ends.  Raising from inside callbody would skip
// the destructor of the std::function and leak its storage.
// ---------------------------------------------------------------------------
enum class callfailure { none, interrupt, longjump, condition };
struct callstatus {
    callfailure failure = callfailure::none;
    SEXP value = R_NilValue;  // the result, the long-jump token or the condition
};
callstatus callbody(const char* routine, const std::function<SEXP()>& body);
SEXP callfinish(callstatus status);

// ---------------------------------------------------------------------------
// Intake of the estimation request (intake.cpp).
// ---------------------------------------------------------------------------

// The error model a distribution name selects: exactly "gaussian", exactly
// "t", or any other text.
enum class errormodel { gaussian, t, mixture };

// The checked inputs of one request (the outcome y and the running variable z
// stay with the caller, read-only).  W0, W and nknots are empty when not
// given, lam0 when its default is asked for; nu is read on the paths other
// than "gaussian".
struct request {
    arma::Col<double> tau, p, beta0, lam0, lamsd, lamc;
    arma::Mat<double> W0, W;
    arma::Col<int> mz, mzdel, nknots, quantflag, nminfar, nminnear;
    bool hasW0 = false, hasW = false;
    bool defaultlam0 = false;  // lam0 was NULL
    bool separate = false;  // side variances: hetero[0] is not FALSE
    errormodel model = errormodel::gaussian;
    std::string distribution;
    Rcpp::LogicalVector hetero;
    int quant = NA_INTEGER, n0 = NA_INTEGER, m = NA_INTEGER;
    double s2mean = NA_REAL, s2sd = NA_REAL, alphamean = NA_REAL, alphasd = NA_REAL,
           nu = NA_REAL;

    arma::uword segments() const { return tau.n_elem + 1; }
    // The Dirichlet-process mixture runs: side variances and a name other
    // than "gaussian" and "t" (with a common variance it runs Student-t).
    bool mixture() const { return separate && model == errormodel::mixture; }
};

// The request from the arguments of korvelvdxlam0, read and checked in this
// order: mzdel, lam0 and lamsd converted, the length of hetero (one), the
// sizes of the run, of y and z and of tau, the covariates, missing and
// non-finite values, the lengths of the settings per segment, per column of
// W and per prior block (before any data set is built), the distribution's
// settings.  Every refusal names the argument and what it received.
request intake(const arma::Col<double>& y, const arma::Col<double>& z, arma::Col<double> tau,
               SEXP W0, SEXP W, arma::Col<double> p, arma::Col<int> mz, SEXP mzdel,
               SEXP nknots, int quant, arma::Col<int> quantflag, arma::Col<int> nminfar,
               arma::Col<int> nminnear, arma::Col<double> beta0, SEXP lam0, SEXP lamsd,
               arma::Col<double> lamc, double s2mean, double s2sd, std::string distribution,
               SEXP nuval, double alphamean, double alphasd, int n0, int m,
               Rcpp::LogicalVector hetero);

// An argument of the registered routine read as T, named in every refusal:
// a factor, a complex or a raw value is refused ("s2mean must be <expected>,
// got a complex vector"), with whole set also a double that is not a whole
// number in the int range ("mz must hold whole numbers in the int range:
// element 1 is 6.5", "n0 must be a whole number in the int range, got
// 2147483648"); R's interface layer's refusals get the name in front.
template <class T>
T readarg(SEXP x, const char* name, const char* expected, bool whole);
// A character string: also NA is refused ("distribution must be a character
// string, got NA"), where R's interface layer would give the text "NA".
template <>
std::string readarg<std::string>(SEXP x, const char* name, const char* expected, bool whole);
// y and z: a numeric vector, or a matrix of one column.
void checkvector(SEXP x, const char* name);

// Refuses a request on the running variable z whose large stores cannot fit
// the memory available (korvel::detail::checkstores, "korvelvdxlam0: the
// store of ... needs ..."), before any work: those alive together at each of
// the run's largest moments (the data set's build, the sampler's start, the
// mixture's likelihood, the result list, the summaries of the draws;
// stores.cpp).
void checkrequeststores(const request& q, const arma::Col<double>& z);
// The stores of each of those moments, for the running variable z.
std::vector<std::vector<korvel::detail::storesize>> requeststores(const request& q,
                                                                  const arma::Col<double>& z);

// Refuses, with W0 or W, a data set d whose prior mean through the root of a
// spline block (a segment's, or a spline column of W's) keeps too few digits
// in the root's rows, naming z or the column, its span and its longest knot
// interval (intake.cpp, with the scales).
void checkrootmeans(const request& q, const zelrddat& d, const arma::Col<double>& z);

}  // namespace driver

#endif
