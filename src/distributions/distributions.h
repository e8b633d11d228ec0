// Probability distributions: random variates on R's generator, log-densities,
// distribution functions and quantiles, log-gamma functions and moment
// conversions.
#ifndef KORVEL_DISTRIBUTIONS_H
#define KORVEL_DISTRIBUTIONS_H

#include "toolkit/toolkit.h"

// ---------------------------------------------------------------------------
// Random variates
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Log-densities, distribution functions, log-gamma and conversions
// ---------------------------------------------------------------------------

#endif
