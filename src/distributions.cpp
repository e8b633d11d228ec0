// The distributions folder as one translation unit: its sources are compiled together.
// src/Makevars refuses a source of the folder that is not listed here. The
// files' file-local helpers share one anonymous namespace, so a helper's name
// must be unique within the folder.
#include "distributions/cdf_quantiles.cpp"
#include "distributions/conversions.cpp"
#include "distributions/discrete.cpp"
#include "distributions/gamma_densities.cpp"
#include "distributions/gamma_small.cpp"
#include "distributions/lgamma.cpp"
#include "distributions/logmeanexp.cpp"
#include "distributions/multivariate.cpp"
#include "distributions/mvn_densities.cpp"
#include "distributions/normal_densities.cpp"
#include "distributions/permutations.cpp"
#include "distributions/rng.cpp"
#include "distributions/t_densities.cpp"
#include "distributions/truncnorm.cpp"
#include "distributions/vector_variates.cpp"
#include "distributions/wishart_densities.cpp"
