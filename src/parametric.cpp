// The parametric folder as one translation unit: its sources are compiled together.
// src/Makevars refuses a source of the folder that is not listed here. The
// files' file-local helpers share one anonymous namespace, so a helper's name
// must be unique within the folder.
#include "parametric/common.cpp"
#include "parametric/conjugate.cpp"
#include "parametric/gaussian.cpp"
#include "parametric/poisson.cpp"
#include "parametric/probit.cpp"
#include "parametric/skewnormal.cpp"
#include "parametric/student.cpp"
#include "parametric/sure.cpp"
#include "parametric/tlink.cpp"
