// The dpm folder as one translation unit: its sources are compiled together.
// src/Makevars refuses a source of the folder that is not listed here. The
// files' file-local helpers share one anonymous namespace, so a helper's name
// must be unique within the folder.
#include "dpm/additive.cpp"
#include "dpm/dpmreg.cpp"
#include "dpm/likdp.cpp"
#include "dpm/meanvar.cpp"
#include "dpm/mixsteps.cpp"
#include "dpm/onesample.cpp"
#include "dpm/scalerun.cpp"
