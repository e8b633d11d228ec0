// The toolkit folder as one translation unit: its sources are compiled together.
// src/Makevars refuses a source of the folder that is not listed here. The
// files' file-local helpers share one anonymous namespace, so a helper's name
// must be unique within the folder.
#include "toolkit/colstats.cpp"
#include "toolkit/constants.cpp"
#include "toolkit/derivatives.cpp"
#include "toolkit/joins.cpp"
#include "toolkit/linalg.cpp"
#include "toolkit/linesearch.cpp"
#include "toolkit/modchol.cpp"
#include "toolkit/optimise.cpp"
#include "toolkit/reshape.cpp"
#include "toolkit/runguards.cpp"
#include "toolkit/selection.cpp"
#include "toolkit/threads.cpp"
#include "toolkit/unique.cpp"
