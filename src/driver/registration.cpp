// Library initialisation: registers the .Call routines and switches dynamic
// symbol lookup off.
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>

static const R_CallMethodDef callMethods[] = {
    {NULL, NULL, 0}
};

extern "C" void R_init_korvel(DllInfo* dll) {
    R_registerRoutines(dll, NULL, callMethods, NULL, NULL);
    R_useDynamicSymbols(dll, FALSE);
}
