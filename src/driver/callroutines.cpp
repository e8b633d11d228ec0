// The registered .Call routines summaryout and rndgnew.
#include "driver/driver.h"
#include "rexchange/rexchange.h"

SEXP _korvel_summaryout(SEXP x) {
    return callroutine_([&] { return summaryout(x); });
}

SEXP _korvel_rndgnew(SEXP nr, SEXP nc, SEXP a) {
    return callroutine_([&] { return rndgnew(nr, nc, a); });
}
