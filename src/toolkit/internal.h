// Internals the toolkit shares between its files.
#ifndef KORVEL_TOOLKIT_INTERNAL_H
#define KORVEL_TOOLKIT_INTERNAL_H

#include "toolkit/toolkit.h"

namespace toolkit {

// A value as messages show it: "NA", "NaN", "Inf", "-Inf" or its digits.
std::string describe(double x);

}  // namespace toolkit

#endif
