// The aggregate records the subsystems exchange: sampler results, data sets
// and basis data, summaries and updates.
#ifndef KORVEL_RECORDS_H
#define KORVEL_RECORDS_H

#include <RcppArmadillo.h>

// ---------------------------------------------------------------------------
// Aggregate records.  Every scalar member starts as NA (NA_REAL for doubles,
// NA_INTEGER for ints) so that a member a producer does not set never carries
// an indeterminate value.  The compiler generates construction, destruction,
// copy and move; producers return records by value and readers take them over
// by move.
// ---------------------------------------------------------------------------

// Result of a whole-run sampler (and of the basis-data builders, the joint
// coefficient-and-variance draw and the Poisson mode search).
struct zelreg {
    arma::Mat<double> beta;
    arma::Mat<double> s2;
    arma::Mat<double> s2t;
    arma::Mat<double> psi;
    arma::Mat<double> tau2;
    arma::Mat<double> nu;
    arma::Mat<double> nuprob;
    arma::Mat<double> alpha;
    arma::Mat<double> lam;
    arma::Mat<double> Xadd;
    arma::Mat<double> B1inv;
    arma::Mat<double> B1;
    arma::Mat<double> covb1;
    arma::Mat<double> B0inv;
    arma::Mat<double> A0_;
    arma::Mat<double> A0inv_;
    arma::Mat<double> X;
    double loglik = NA_REAL;
    double priorbeta = NA_REAL;
    double priors2 = NA_REAL;
    double prioralpha = NA_REAL;
    double pdfb = NA_REAL;
    double pdfs2 = NA_REAL;
    double priortau2 = NA_REAL;
    double pdftau2 = NA_REAL;
    double logmarg = NA_REAL;
    double nse = NA_REAL;
    double priorlam0 = NA_REAL;
    double priorlam1 = NA_REAL;
    double pdflam = NA_REAL;
    double priorlam = NA_REAL;
    double pdfpsi = NA_REAL;
    double nu1 = NA_REAL;
    double d1 = NA_REAL;
    double s2star = NA_REAL;
    double v0_ = NA_REAL;
    double d0_ = NA_REAL;
    double s2draw = NA_REAL;
    double pdfbcond = NA_REAL;
    double pdfs2cond = NA_REAL;
    double lambda0 = NA_REAL;
    double lambda1 = NA_REAL;
    double priorpsi = NA_REAL;
    double priors2t = NA_REAL;
    double pdfs2t = NA_REAL;
    arma::Col<double> b1;
    arma::Col<double> betadraw;
    arma::Col<double> beta0r_;
    arma::Col<double> a0_;
    arma::Col<double> b0_;
    arma::Col<double> lambda;
    arma::Col<double> grad;
    arma::Col<double> bmode;
    arma::field<arma::Mat<double> > Xls;
    arma::field<arma::Mat<double> > A0ls;
    arma::field<arma::Mat<double> > A0invls;
    arma::field<arma::Mat<double> > cholA0invls;
    arma::field<arma::Mat<double> > XAls;
    arma::field<arma::Mat<double> > XBls;
    arma::field<arma::Col<double> > beta0ls;
    arma::field<arma::Col<double> > Kls;
    arma::Col<int> kf;
    arma::Mat<double> XA;
    arma::Mat<double> XB;
    arma::Mat<double> W;
};

// The regression-discontinuity data set.  Rows of per-observation members run
// in segment order; blocks are the segments, then W0, then one per column of W.
struct zelrddat {
    arma::Mat<double> W0;
    arma::Mat<double> W;
    arma::Mat<double> Bw;
    arma::Mat<double> Bz;
    arma::Mat<double> Bzf;
    arma::Mat<double> Bz1;
    arma::Mat<double> Bzf1;
    arma::Mat<double> Bz2;
    arma::Mat<double> AinvC;
    arma::Mat<double> beta0r_;
    arma::Mat<double> A0_;
    arma::Mat<double> A0inv_;
    arma::Mat<double> g0band;
    arma::Mat<double> atesum;
    arma::Mat<double> atedens;
    arma::Mat<double> a;
    arma::Mat<double> B;
    arma::Mat<double> kappa;
    arma::Mat<double> aBkappab;
    arma::Col<double> x;
    arma::Col<double> del;
    arma::Col<double> g0hat;
    arma::Col<double> g0sd;
    arma::Col<double> g1hat;
    arma::Col<double> g1sd;
    arma::field<arma::Col<double> > zls;
    arma::field<arma::Col<double> > ztauls;
    arma::field<arma::Col<double> > Kls;
    arma::field<arma::Col<double> > beta0ls;
    arma::field<arma::Col<unsigned int> > indls;
    arma::field<arma::Mat<double> > W0ls;
    arma::field<arma::Mat<double> > Wls;
    arma::field<arma::Mat<double> > Bls;
    arma::field<arma::Mat<double> > Ginvls;
    arma::field<arma::Mat<double> > Gls;
    arma::field<arma::Mat<double> > A0ls;
    arma::field<arma::Mat<double> > A0invls;
    arma::field<arma::Mat<double> > cholA0invls;
    arma::field<int> b0pos;
    arma::field<int> nnf;
    arma::Col<int> kf;
};

// Result of the cubic-spline basis builder (M knots, one row per evaluation
// point in the bases).
struct zelsplinemakedat {
    arma::Mat<double> Z;
    arma::Mat<double> Z1;
    arma::Mat<double> Z2;
    arma::Mat<double> Psi;
    arma::Mat<double> Phi;
    arma::Mat<double> AinvC;
    arma::Mat<double> Dfwd;
    arma::Mat<double> A;
    arma::Mat<double> C;
    arma::Mat<double> Dbwd;
    arma::Col<double> h;
};

// Result of the one-side and single-column basis builders.
struct zelmakebasisdatOU_ {
    arma::Mat<double> Z;
    arma::Mat<double> Bz;
    arma::Mat<double> A0;
    arma::Mat<double> A0inv;
    arma::Mat<double> cholA0inv;
    arma::Col<double> beta0;
    arma::Col<double> knots;
    double del = NA_REAL;
    int k = NA_INTEGER;
};

// Options handed by value to an objective f(x, options) by the numerical
// gradients and Hessians; filled from an R list.
struct zelcsa {
    double sf = NA_REAL;
    double trf = NA_REAL;
    double it = NA_REAL;
    double cs = NA_REAL;
    double cs2 = NA_REAL;
    double epsln = NA_REAL;
    double sl = NA_REAL;
    int ns = NA_INTEGER;
    int mr = NA_INTEGER;
    int co = NA_INTEGER;
    int printi = NA_INTEGER;
};

// Result of a seemingly-unrelated-regression sampler.
struct zelsure {
    arma::Mat<double> beta;
    arma::Mat<double> omega;
    arma::Mat<double> omegascale;
    double loglik = NA_REAL;
    double priorbeta = NA_REAL;
    double prioromega = NA_REAL;
    double pdfb = NA_REAL;
    double pdfomega = NA_REAL;
    double logmarg = NA_REAL;
    double nse = NA_REAL;
};

// Result of a conjugate coefficient update.
struct zelupdate {
    arma::Mat<double> B1inv;
    arma::Col<double> b1;
};

#endif
