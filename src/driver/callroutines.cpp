// The registered .Call routines summaryout and rndgnew.
#include "driver/internal.h"
#include "rexchange/rexchange.h"

// Both routines run their work inside callbody, which catches C++ exceptions, and leave it to
// callfinish to return the value or raise the R condition.
SEXP _korvel_summaryout(SEXP x) {
    const driver::callstatus status = driver::callbody("summaryout", [&] { return summaryout(x); });
    return driver::callfinish(status);
}

SEXP _korvel_rndgnew(SEXP nr, SEXP nc, SEXP a) {
    const driver::callstatus status = driver::callbody("rndgnew", [&] { return rndgnew(nr, nc, a); });
    return driver::callfinish(status);
}
