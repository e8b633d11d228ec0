// The rexchange folder as one translation unit: its sources are compiled together.
// src/Makevars refuses a source of the folder that is not listed here. The
// files' file-local helpers share one anonymous namespace, so a helper's name
// must be unique within the folder.
#include "rexchange/autocorrelations.cpp"
#include "rexchange/convert.cpp"
#include "rexchange/gridsummaries.cpp"
#include "rexchange/listreaders.cpp"
#include "rexchange/lists.cpp"
#include "rexchange/namedmatrices.cpp"
#include "rexchange/nse.cpp"
#include "rexchange/options.cpp"
#include "rexchange/routines.cpp"
#include "rexchange/rstats.cpp"
#include "rexchange/summaries.cpp"
