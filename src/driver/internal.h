// Internals of the entry points: the protocol every registered .Call routine
// follows.
#ifndef KORVEL_DRIVER_INTERNAL_H
#define KORVEL_DRIVER_INTERNAL_H

#include "driver/driver.h"

#include <functional>

namespace driver {

// ---------------------------------------------------------------------------
// The .Call protocol.  A registered routine is written as
//
//     extern "C" SEXP _korvel_name(SEXP a, SEXP b) {
//         const driver::callstatus status =
//             driver::callbody([&] { return name(converted(a), b); });
//         return driver::callfinish(status);
//     }
//
// where the lambda converts the arguments (in the routine's order), calls the
// body and returns its R value.  callbody
//   1. enters R's RNG scope (the generator state is read in, so draws continue
//      R's stream),
//   2. runs the lambda,
//   3. leaves the RNG scope on every path (the state is written back) and
//      returns the result or the pending condition, protected.
// callfinish then returns the result, or raises the failure in R:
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
// destroyed when the first one ends.  Raising from inside callbody would skip
// the destructor of the std::function and leak its storage.
// ---------------------------------------------------------------------------
enum class callfailure { none, interrupt, longjump, condition };
struct callstatus {
    callfailure failure = callfailure::none;
    SEXP value = R_NilValue;  // the result, the long-jump token or the condition
};
callstatus callbody(const std::function<SEXP()>& body);
SEXP callfinish(callstatus status);

}  // namespace driver

#endif
