// Entry points: the .Call routines R reaches (registered in registration.cpp)
// and the protocol every one of them follows.
#ifndef KORVEL_DRIVER_H
#define KORVEL_DRIVER_H

#include "toolkit/toolkit.h"

#include <functional>
#include <string>

// ---------------------------------------------------------------------------
// The .Call protocol.  A registered routine is written as
//
//     extern "C" SEXP _korvel_name(SEXP a, SEXP b) {
//         const callstatus_ status = callbody_([&] { return name(converted(a), b); });
//         return callfinish_(status);
//     }
//
// where the lambda converts the arguments (in the routine's order), calls the
// body and returns its R value.  callbody_
//   1. enters R's RNG scope (the generator state is read in, so draws continue
//      R's stream),
//   2. runs the lambda,
//   3. leaves the RNG scope on every path (the state is written back) and
//      returns the result or the pending condition, protected.
// callfinish_ then returns the result, or raises the failure in R:
//   - an Rcpp interrupt: R's interrupt handling (NULL should it return);
//   - an Rcpp long jump (an R error that unwound through native code): R's
//     unwinding is resumed, the condition unchanged;
//   - an Rcpp::exception: its stack trace goes to R, then a condition;
//   - any other std::exception: a condition with the call;
//   - anything else: a try-error "c++ exception (unknown reason)";
//   conditions are raised by evaluating stop(condition) in R's base
//   environment.
// R's error is a long jump that runs no C++ destructor, so it must come after
// every C++ object of the call is gone: the two calls are separate statements,
// and the lambda, its std::function and everything the body built are
// destroyed when the first one ends.  Raising from inside callbody_ would skip
// the destructor of the std::function and leak its storage.
// ---------------------------------------------------------------------------
enum class callfailure_ { none, interrupt, longjump, condition };
struct callstatus_ {
    callfailure_ failure = callfailure_::none;
    SEXP value = R_NilValue;  // the result, the long-jump token or the condition
};
callstatus_ callbody_(const std::function<SEXP()>& body);
SEXP callfinish_(callstatus_ status);

// ---------------------------------------------------------------------------
// Registered .Call routines.
// ---------------------------------------------------------------------------
extern "C" {
// The estimation request: 26 arguments, the result list of class "korvel".
SEXP _korvel_korvelvdxlam0(SEXP y, SEXP z, SEXP tau, SEXP W0, SEXP W, SEXP p, SEXP mz,
                           SEXP mzdel, SEXP nknots, SEXP quant, SEXP quantflag, SEXP nminfar,
                           SEXP nminnear, SEXP beta0, SEXP lam0, SEXP lamsd, SEXP lamc,
                           SEXP s2mean, SEXP s2sd, SEXP distribution, SEXP nuval,
                           SEXP alphamean, SEXP alphasd, SEXP n0, SEXP m, SEXP hetero);
// Summary table of a replication matrix with six columns.
SEXP _korvel_summaryout(SEXP x);
// Matrix of gamma draws: (rows, columns, shape).
SEXP _korvel_rndgnew(SEXP nr, SEXP nc, SEXP a);
}

// ---------------------------------------------------------------------------
// The estimation entry: builds the regression-discontinuity data set, runs the
// sampler chosen by hetero and distribution, and returns the result list.
// ---------------------------------------------------------------------------
Rcpp::List korvelvdxlam0(arma::Col<double> y, arma::Col<double> z, arma::Col<double> tau,
                         SEXP W0, SEXP W, arma::Col<double> p, arma::Col<int> mz, SEXP mzdel,
                         SEXP nknots, int quant, arma::Col<int> quantflag,
                         arma::Col<int> nminfar, arma::Col<int> nminnear,
                         arma::Col<double> beta0, SEXP lam0, SEXP lamsd,
                         arma::Col<double> lamc, double s2mean, double s2sd,
                         std::string distribution, SEXP nuval, double alphamean,
                         double alphasd, int n0, int m, Rcpp::LogicalVector hetero);

#endif
