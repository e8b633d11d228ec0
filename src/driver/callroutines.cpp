// The registered .Call routines summaryout and rndgnew.
#include "driver/driver.h"
#include "rexchange/rexchange.h"

SEXP _korvel_summaryout(SEXP x) {
    const callstatus_ status = callbody_([&] { return summaryout(x); });
    return callfinish_(status);
}

SEXP _korvel_rndgnew(SEXP nr, SEXP nc, SEXP a) {
    const callstatus_ status = callbody_([&] { return rndgnew(nr, nc, a); });
    return callfinish_(status);
}
