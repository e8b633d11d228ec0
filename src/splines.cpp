// The splines folder as one translation unit: its sources are compiled together.
// src/Makevars refuses a source of the folder that is not listed here. The
// files' file-local helpers share one anonymous namespace, so a helper's name
// must be unique within the folder.
#include "splines/basisdata.cpp"
#include "splines/cutoffbasis.cpp"
#include "splines/evaluation.cpp"
#include "splines/knotwalks.cpp"
#include "splines/onesidebasis.cpp"
#include "splines/priorprecision.cpp"
#include "splines/quantileknots.cpp"
#include "splines/rootpriors.cpp"
#include "splines/splinebasis.cpp"
