// The rddata folder as one translation unit: its sources are compiled together.
// src/Makevars refuses a source of the folder that is not listed here. The
// files' file-local helpers share one anonymous namespace, so a helper's name
// must be unique within the folder.
#include "rddata/builders.cpp"
#include "rddata/conjugateposterior.cpp"
#include "rddata/designrank.cpp"
#include "rddata/gramprior.cpp"
#include "rddata/gridbases.cpp"
#include "rddata/jumpmaps.cpp"
#include "rddata/priorblocks.cpp"
#include "rddata/segmentbases.cpp"
#include "rddata/sorting.cpp"
