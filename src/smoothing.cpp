// The smoothing folder as one translation unit: its sources are compiled together.
// src/Makevars refuses a source of the folder that is not listed here. The
// files' file-local helpers share one anonymous namespace, so a helper's name
// must be unique within the folder.
#include "smoothing/binary.cpp"
#include "smoothing/gaussian.cpp"
#include "smoothing/joint.cpp"
#include "smoothing/student.cpp"
#include "smoothing/studentls.cpp"
#include "smoothing/studentmh.cpp"
