// Library initialisation: registers the .Call routines and switches dynamic
// symbol lookup off, so that R finds only the registered names.
#include "driver/driver.h"

#include <R_ext/Rdynload.h>

static const R_CallMethodDef callMethods[] = {
    {"_korvel_korvelvdxlam0", (DL_FUNC)&_korvel_korvelvdxlam0, 26},
    {"_korvel_summaryout", (DL_FUNC)&_korvel_summaryout, 1},
    {"_korvel_rndgnew", (DL_FUNC)&_korvel_rndgnew, 3},
    {NULL, NULL, 0}
};

extern "C" void R_init_korvel(DllInfo* dll) {
    R_registerRoutines(dll, NULL, callMethods, NULL, NULL);
    R_useDynamicSymbols(dll, FALSE);
}
