// The blocks folder as one translation unit: its sources are compiled together.
// src/Makevars refuses a source of the folder that is not listed here. The
// files' file-local helpers share one anonymous namespace, so a helper's name
// must be unique within the folder.
#include "blocks/coefficients.cpp"
#include "blocks/dpmeanvar.cpp"
#include "blocks/dpscale.cpp"
#include "blocks/fuzzy.cpp"
#include "blocks/ivlik.cpp"
#include "blocks/kronecker.cpp"
#include "blocks/latent.cpp"
#include "blocks/likelihoods.cpp"
#include "blocks/mh.cpp"
#include "blocks/panel.cpp"
#include "blocks/scales.cpp"
#include "blocks/tobit.cpp"
#include "blocks/tweights.cpp"
