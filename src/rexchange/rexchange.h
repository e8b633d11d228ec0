// R data exchange and posterior reporting: conversion of R values into
// Armadillo objects and back, result lists and named tables, statistics
// computed through R and coda, posterior summary tables, the numerical
// standard error of the marginal likelihood, and the bodies of the routines
// R reaches through .Call.
//
// Failures are exceptions (the R interface layer's, Armadillo's or the
// standard ones); the .Call protocol of the driver turns them into R errors.
// The routines that call R must run on R's thread while its evaluator is
// available.
#ifndef KORVEL_REXCHANGE_H
#define KORVEL_REXCHANGE_H

#include "toolkit/toolkit.h"

#include <stdexcept>
#include <string>

// ---------------------------------------------------------------------------
// R values to native values.  Every converter copies; the R value is never
// modified.  Numeric targets coerce logical, integer, double, complex and raw
// values with R's rules; other types are refused.  The *clone_ variants take
// a deep copy of the R value first.
// ---------------------------------------------------------------------------

// Element 0 as an int (truncated toward zero); NA, NaN, values outside the
// int range and zero-length values are refused.
int rtoint_(SEXP x);
int rtointclone_(SEXP x);
// Element 0 as a double; a zero-length value is refused.
double rtodouble_(SEXP x);
// The text of a character vector of length one (or of a CHARSXP).
std::string rtostring_(SEXP x);

arma::Col<double> rtoa_(SEXP x);
arma::Col<double> rtoaclone_(SEXP x);
arma::Row<double> rtorowa_(SEXP x);
arma::Row<double> rtorowaclone_(SEXP x);
arma::Col<int> rtoai_(SEXP x);
arma::Col<int> rtoaiclone_(SEXP x);
// Index vector; NA and negative values are refused.
arma::Col<unsigned int> rtoauclone_(SEXP x);

// Matrices: the value must carry a dim attribute of length two.
arma::Mat<double> rtoA_(SEXP x);
arma::Mat<double> rtoAclone_(SEXP x);
arma::Mat<int> rtoAi_(SEXP x);
arma::Mat<int> rtoAiclone_(SEXP x);

// What an argument received, for the messages that refuse it.
namespace rexchange {
// d truncated toward zero is an int other than R's integer NA (so NA, NaN
// and infinite values are not).
bool intrange(double d);
// "a factor", "a complex vector" or "a raw vector" ("matrix" for a matrix)
// for the values that the
// numeric converters above would coerce without a word (a factor to its
// codes, a complex value to its real part, bytes to numbers); "" otherwise.
std::string unfaithfultype(SEXP x);

// Refuses the values R's coercion would turn into other numbers without a
// word: a factor (its codes), a complex value (its real part) and bytes
// ("name must be <expected>, got a factor"); for an argument of whole
// numbers (whole) also a double that is not a whole number in the int range
// (R would truncate it, or make it NA): "name must be a whole number in the
// int range, got 6.5", or for a vector "name must hold whole numbers in the
// int range: element 1 is 6.5".  NA and NaN pass: the checks of missing
// values name them.
void checkcoercion(SEXP x, const char* name, const char* expected, bool whole);

// The conversion of argument name; a refusal of R's interface layer (type,
// extent, not a matrix) gets the argument's name in front of its message
// ("nr: Expecting a single value: [extent=2].").
template <class F>
auto named(const char* name, F convert) -> decltype(convert()) {
    try {
        return convert();
    } catch (Rcpp::not_compatible& ex) {
        throw Rcpp::not_compatible("%s: %s", name, ex.what());
    } catch (Rcpp::not_a_matrix& ex) {
        throw std::invalid_argument(std::string(name) + ": " + ex.what());
    }
}

// x read by convert once checkcoercion passes it, named in every refusal.
template <class F>
auto checkedread(SEXP x, const char* name, const char* expected, bool whole, F convert)
    -> decltype(convert()) {
    checkcoercion(x, name, expected, whole);
    return named(name, convert);
}
}  // namespace rexchange

// ---------------------------------------------------------------------------
// Result lists from fields.  Column layout: one element per row of the field
// (column 0 only); row layout: one per column (row 0 only); two-by-two layout
// (2 x 2 fields only): entries (0,0), (1,0), (0,1), (1,1).  Prefix names are
// the prefix followed by the index (column layout) or by the row and column
// digits (two-by-two layout).
// ---------------------------------------------------------------------------

Rcpp::List makelistfromvecfield_(arma::field<arma::Col<double> > F);
Rcpp::List makelistfromvecfield_(arma::field<arma::Col<double> > F, Rcpp::CharacterVector names);
Rcpp::List makelistfromvecfieldwithnames_(arma::field<arma::Col<double> > F, std::string prefix);
Rcpp::List listfrom22colvecfield_(arma::field<arma::Col<double> > F);
Rcpp::List listfrom22colvecfieldwithnames_(arma::field<arma::Col<double> > F, std::string prefix);
Rcpp::List makelistfromivecfield_(arma::field<arma::Col<int> > F);
Rcpp::List makelistfromivecfield_(arma::field<arma::Col<int> > F, Rcpp::CharacterVector names);
Rcpp::List makelistfrommatfield_(arma::field<arma::Mat<double> > F);
Rcpp::List makelistfrommatfield_(arma::field<arma::Mat<double> > F, Rcpp::CharacterVector names);
Rcpp::List makelistfrommatfieldwithnames_(arma::field<arma::Mat<double> > F, std::string prefix);
Rcpp::List listfrom22matfield_(arma::field<arma::Mat<double> > F);
Rcpp::List listfrom22matfieldwithnames_(arma::field<arma::Mat<double> > F, std::string prefix);
// 0-based positions become R's 1-based positions (every value plus 1).
Rcpp::List makelistfromuvecfield_(arma::field<arma::Col<unsigned int> > F);
Rcpp::List listfromuvecrowfield_(arma::field<arma::Col<unsigned int> > F);
Rcpp::List listfrom22uvecfield_(arma::field<arma::Col<unsigned int> > F);
Rcpp::List listfrom22uvecfieldwithnames_(arma::field<arma::Col<unsigned int> > F, std::string prefix);

// ---------------------------------------------------------------------------
// Fields and matrices from R lists.  A value that is not a list goes through
// R's as.list first; every element is converted on its own (rtodouble_,
// rtoAclone_, rtoaclone_), in list order.
// ---------------------------------------------------------------------------

// m x m fields, m = length / 2, entry (r, k) from element k * m + r; lists of
// six or more elements are refused.
arma::field<double> field2by2fromdoublelist_(SEXP L);
arma::field<arma::Mat<double> > field2by2frommatlist_(SEXP L);
arma::field<arma::Col<double> > field2by2fromvectorlist_(SEXP L);
// n x 1 fields.
arma::field<arma::Mat<double> > makematfieldfromlist_(SEXP L);
arma::field<arma::Mat<double> > fieldfrommatlist_(SEXP L);
arma::field<arma::Col<double> > fieldfromvectorlist_(SEXP L);
// The matrices along the diagonal, in list order.
arma::Mat<double> blockdiagfromlist_(SEXP L);
// One column holding the elements of every element, in list order.
arma::Mat<double> rbindfromvectorlist_(SEXP L);

// The option members of a zelcsa from the named list opts (keys "sf", "trf",
// "it", "cs" (also cs2), "epsln", "sl", "ns", "mr", "co", "printi"; all
// required).
zelcsa makezelcsaoptfromlist_(Rcpp::List opts);

// ---------------------------------------------------------------------------
// Named numeric matrices (R's dimnames check refuses a name set whose length
// differs from the dimension).
// ---------------------------------------------------------------------------

Rcpp::NumericMatrix nummatwithcolnames_(arma::Mat<double> X, Rcpp::CharacterVector names);
// Columns "priormean", "priorsd".
Rcpp::NumericMatrix nummatwithcolnames0_(arma::Mat<double> X);
// Columns "postmean", "postsd", "postmedian", "lower", "upper", "ineff".
Rcpp::NumericMatrix nummatwithcolnames_(arma::Mat<double> X);
// Rows "mean", "sd", "median", "q.025", "q.975"; columns "atetrue",
// "atebayes", "coverbayes", "marg", "ateIK", "coverIK".
Rcpp::NumericMatrix nummatwithcolnamesout_(arma::Mat<double> X);

// ---------------------------------------------------------------------------
// Bodies of the .Call routines (the driver wraps them in the .Call protocol).
// ---------------------------------------------------------------------------

// nr x nc matrix of Gamma(shape a, scale 1) draws from R's generator.
SEXP rndgnew(SEXP nr, SEXP nc, SEXP a);
// Named 5 x 6 summary table of a matrix with six columns.
SEXP summaryout(SEXP x);

// ---------------------------------------------------------------------------
// Statistics computed through R: each evaluates a function found in the frame
// of a package's namespace (stats, base, coda; loaded if need be, attached or
// not, whatever the global environment binds to the same names).  R errors
// become "Evaluation error: <message>."; a package that cannot be loaded
// gives "Cannot convert object to an environment: [type=character;
// target=ENVSXP].".
// ---------------------------------------------------------------------------

double quantiles_(arma::Col<double> x, double p);
arma::Col<double> quantile_(arma::Col<double> x, arma::Col<double> p);
// Row j: the quantiles of column j.
arma::Mat<double> quantilem_(arma::Mat<double> X, arma::Col<double> p);
// k x 2: the grid (0, 0.1 ... 0.9 in k - 2 steps, 1) and its quantiles.
arma::Mat<double> quantile0_(arma::Col<double> x, int k);
double meancna_(arma::Col<double> x);
double sdcna_(arma::Col<double> x);
arma::Col<double> meanmatcna_(arma::Mat<double> X);
arma::Col<double> sdmatcna_(arma::Mat<double> X);
// mu + s * qt(p, nu).
arma::Col<double> qtg_(double mu, double s, double nu, arma::Col<double> p);
// Row i: mu(i) + s(i) * qt(p, nu).
arma::Mat<double> qtgv_(arma::Col<double> mu, arma::Col<double> s, double nu, arma::Col<double> p);
// Draws in rows: rows / coda's effective sample size, per column.
arma::Col<double> ineff_(arma::Mat<double> X);
// One parameter per row, one draw per column: coda mcmc object of the draws.
Rcpp::NumericMatrix mcmc_(arma::Mat<double> X);

// ---------------------------------------------------------------------------
// Posterior summary tables: mean, sd, median, 2.5 % and 97.5 % quantiles.
// ---------------------------------------------------------------------------

// p x G draws: p x 6 with the inefficiency factor last.
arma::Mat<double> summary_(arma::Mat<double> X);
// n x p replications: 5 x p.
arma::Mat<double> summaryout_(arma::Mat<double> X);
// p x G draws: p x 6 with mean and sd from R (missing values removed), ones last.
arma::Mat<double> summarywithoutineff_(arma::Mat<double> X);
// Student-t posterior: p x 6 (m, sqrt(diag V), quantiles scaled by S, ones).
arma::Mat<double> summarymvt_(arma::Col<double> m, arma::Mat<double> S, arma::Mat<double> V, double nu);
// Inverse gamma (shape nu/2, scale delta/2): 1 x 6 with simulated quantiles;
// the sd is NA when it does not exist (nu/2 <= 2).
arma::Mat<double> summaryig_(double nu, double delta);

// ---------------------------------------------------------------------------
// Numerical standard error of averaged ordinates (one row per ordinate, one
// column per draw), Bartlett lag window of q lags.
// ---------------------------------------------------------------------------

// Standard error of the sum of the logs of the row means.
double margnse_(arma::Mat<double> H, int q);
// The same with a sign per row.
double margmhnse_(arma::Mat<double> H, arma::Col<int> signs, int q);
// Covariance matrix of the row means; means receives the row means.
arma::Mat<double> gibbsnw_(arma::Mat<double> X, int L, arma::Col<double>& means);

// ---------------------------------------------------------------------------
// Autocorrelations at lags 1 .. L (row k - 1 holds lag k); a series of n
// values supports lags up to n - 1.
// ---------------------------------------------------------------------------

// a x b: Pearson correlations of the columns of A with those of B.
arma::Mat<double> corr_(arma::Mat<double> A, arma::Mat<double> B);
// Correlation of the series with its lagged copy.
arma::Mat<double> autocor_(arma::Col<double> x, int L);
// One series per row (p x G): L x p.
arma::Mat<double> gibbscor_(arma::Mat<double> X, int L);
// Least-squares slope of the series on its lagged copy (with intercept).
arma::Col<double> autocorr_(arma::Col<double> x, int L);
// One series per column (n x p): L x p.
arma::Mat<double> autocorrm_(arma::Mat<double> X, int L);

// ---------------------------------------------------------------------------
// Posterior means (returned) and standard deviations (gsd, divisor the number
// of draws) of functions on grids: for each reported block, its basis times
// its coefficients over the draws D (rows: coefficients of the blocks of
// sizes s in order; columns: draws).  One result column per reported block.
// ---------------------------------------------------------------------------

// Blocks 1 .. ; basis of block j: B(j, 0) with ng rows.
arma::Mat<double> calculateghatgsd_(arma::field<arma::Mat<double> > B, arma::Col<int> s, arma::Mat<double> D,
                                    int ng, arma::Mat<double>& gsd);
// The basis of a reported block is its columns of a design over all
// coefficients made of two stacked field entries:
// blocks 3 .. of B(0,0) over B(1,1);
arma::Mat<double> calculateWcghatgsd_(arma::field<arma::Mat<double> > B, arma::Col<int> s, arma::Mat<double> D,
                                      arma::Mat<double>& gsd);
// blocks 2 .. of B(0,0) over B(1,0);
arma::Mat<double> calculateWnghatgsd_(arma::field<arma::Mat<double> > B, arma::Col<int> s, arma::Mat<double> D,
                                      arma::Mat<double>& gsd);
// blocks 1 .. of B(0,0) over B(1,0);
arma::Mat<double> calculateWnnozghatgsd_(arma::field<arma::Mat<double> > B, arma::Col<int> s,
                                         arma::Mat<double> D, arma::Mat<double>& gsd);
// blocks 2 .. of B(0,1) over B(1,1);
arma::Mat<double> calculateWaghatgsd_(arma::field<arma::Mat<double> > B, arma::Col<int> s, arma::Mat<double> D,
                                      arma::Mat<double>& gsd);
// blocks 1 .. of B(0,1) over B(1,1).
arma::Mat<double> calculateWanozghatgsd_(arma::field<arma::Mat<double> > B, arma::Col<int> s,
                                         arma::Mat<double> D, arma::Mat<double>& gsd);
// Blocks 1 .. with B(j, 0) split into a first group of F(0,0) rows and a
// second of F(1,0) rows: h = 1 reports the first, any other h the second.
arma::Mat<double> calculateghatgsdycia_(arma::field<arma::Mat<double> > B, arma::Col<int> s,
                                        arma::Mat<double> D, arma::field<int> F, int h,
                                        arma::Mat<double>& gsd);

#endif
