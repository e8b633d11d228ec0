// Entry points: the .Call routines R reaches (registered in registration.cpp)
// and the protocol every one of them follows.
#ifndef KORVEL_DRIVER_H
#define KORVEL_DRIVER_H

#include "toolkit/toolkit.h"

#include <functional>

// ---------------------------------------------------------------------------
// The .Call protocol.  A registered routine is written as
//
//     extern "C" SEXP _korvel_name(SEXP a, SEXP b) {
//         return callroutine_([&] { return name(converted(a), b); });
//     }
//
// where the lambda converts the arguments (in the routine's order), calls the
// body and returns its R value.  callroutine_
//   1. enters R's RNG scope (the generator state is read in, so draws continue
//      R's stream),
//   2. runs the lambda,
//   3. leaves the RNG scope on every path (the state is written back) while
//      the result or the pending condition is protected,
//   4. then returns the result, or raises the failure in R:
//      - an Rcpp interrupt: R's interrupt handling (NULL should it return);
//      - an Rcpp long jump (an R error that unwound through native code): R's
//        unwinding is resumed, the condition unchanged;
//      - an Rcpp::exception: its stack trace goes to R, then a condition;
//      - any other std::exception: a condition with the call;
//      - anything else: a try-error "c++ exception (unknown reason)";
//      conditions are raised by evaluating stop(condition) in R's base
//      environment.
// Native destructors have run by then; nothing of the call is left behind.
// ---------------------------------------------------------------------------
SEXP callroutine_(const std::function<SEXP()>& body);

// ---------------------------------------------------------------------------
// Registered .Call routines.
// ---------------------------------------------------------------------------
extern "C" {
// Summary table of a replication matrix with six columns.
SEXP _korvel_summaryout(SEXP x);
// Matrix of gamma draws: (rows, columns, shape).
SEXP _korvel_rndgnew(SEXP nr, SEXP nc, SEXP a);
}

#endif
