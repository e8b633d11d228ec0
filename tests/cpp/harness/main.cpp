// Entry of every native test binary: start R once, attach what the library
// calls at run time, then run the tests.
#include <RInside.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    RInside R(0, nullptr);
    R.parseEvalQ("suppressPackageStartupMessages({library(stats); library(Rcpp); library(coda)})");
    return RUN_ALL_TESTS();
}
