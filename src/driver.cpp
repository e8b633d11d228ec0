// The driver folder as one translation unit: its sources are compiled together.
// src/Makevars refuses a source of the folder that is not listed here. The
// files' file-local helpers share one anonymous namespace, so a helper's name
// must be unique within the folder.
#include "driver/callprotocol.cpp"
#include "driver/callroutines.cpp"
#include "driver/intake.cpp"
#include "driver/stores.cpp"
#include "driver/estimation.cpp"
#include "driver/registration.cpp"
