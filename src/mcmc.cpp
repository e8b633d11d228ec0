// The mcmc folder as one translation unit: its sources are compiled together.
// src/Makevars refuses a source of the folder that is not listed here. The
// files' file-local helpers share one anonymous namespace, so a helper's name
// must be unique within the folder.
#include "mcmc/crossproducts.cpp"
#include "mcmc/frame.cpp"
#include "mcmc/parts.cpp"
#include "mcmc/run.cpp"
