// Entry points: the .Call routines R reaches (registered in registration.cpp);
// the protocol every one of them follows is in driver/internal.h.
#ifndef KORVEL_DRIVER_H
#define KORVEL_DRIVER_H

#include "toolkit/toolkit.h"

#include <string>

// ---------------------------------------------------------------------------
// Registered .Call routines.
// ---------------------------------------------------------------------------
extern "C" {
// The estimation request: 26 arguments, the result list of class "korvel".
SEXP _korvel_korvelvdxlam0(SEXP y, SEXP z, SEXP tau, SEXP W0, SEXP W, SEXP p, SEXP mz,
                           SEXP mzdel, SEXP nknots, SEXP quant, SEXP quantflag, SEXP nminfar,
                           SEXP nminnear, SEXP beta0, SEXP lam0, SEXP lamsd, SEXP lamc,
                           SEXP s2mean, SEXP s2sd, SEXP distribution, SEXP nuval,
                           SEXP alphamean, SEXP alphasd, SEXP n0, SEXP m, SEXP hetero);
// Summary table of a replication matrix with six columns.
SEXP _korvel_summaryout(SEXP x);
// Matrix of gamma draws: (rows, columns, shape).
SEXP _korvel_rndgnew(SEXP nr, SEXP nc, SEXP a);
}

// ---------------------------------------------------------------------------
// The estimation entry: builds the regression-discontinuity data set, runs the
// sampler chosen by hetero and distribution, and returns the result list.
// ---------------------------------------------------------------------------
Rcpp::List korvelvdxlam0(arma::Col<double> y, arma::Col<double> z, arma::Col<double> tau,
                         SEXP W0, SEXP W, arma::Col<double> p, arma::Col<int> mz, SEXP mzdel,
                         SEXP nknots, int quant, arma::Col<int> quantflag,
                         arma::Col<int> nminfar, arma::Col<int> nminnear,
                         arma::Col<double> beta0, SEXP lam0, SEXP lamsd,
                         arma::Col<double> lamc, double s2mean, double s2sd,
                         std::string distribution, SEXP nuval, double alphamean,
                         double alphasd, int n0, int m, Rcpp::LogicalVector hetero);

#endif
