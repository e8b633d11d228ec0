// Internals the smoothness-prior samplers share between their files: the
// Student-t run and its settings, and the two-block priors of the joint and
// least-squares samplers.  The frame, the parts of the data and the run layer
// they build on are in mcmc/mcmc.h.
#ifndef KORVEL_SMOOTHING_INTERNAL_H
#define KORVEL_SMOOTHING_INTERNAL_H

#include "smoothing/smoothing.h"
#include "mcmc/mcmc.h"

#include <string>
#include <vector>

namespace smoothing {

// ---------------------------------------------------------------------------
// The Student-t run and the samplers built on it
// ---------------------------------------------------------------------------

// What differs among the Student-t runs of trun.
struct tsettings {
    bool printing = true;   // progress blocks and posterior-mean lines
    bool announce = true;   // the line opening the marginal-likelihood calculation
};

// The ledger of a Student-t run: the smoothness ordinate from the main run,
// the scale and coefficient ordinates from the two reduced runs.
extern const std::vector<sampling::ordinate> tordinates;

// A whole Student-t run from the start values beta and tau2 (one scale per
// part): n0 + m sweeps (weights, coefficients, scales, smoothness), the
// smoothness ordinate, reduced run 1 at lam* for the scale ordinate and
// reduced run 2 at (lam*, tau2*) for the coefficient ordinate, both
// continuing the chain; the ordinates averaged into the slots of f's ledger
// (scale and coefficients, and smoothness when the ledger holds it).  Sets
// the members of fill and fillt, pdflam, pdftau2, pdfb,
// loglik, priorbeta, priortau2, priorlam, logmarg and nse.
zelreg trun(sampling::frame& f, std::vector<sampling::datapart>& parts, double nu,
            const tsettings& s, arma::Col<double> beta, arma::Col<double> tau2);


// ---------------------------------------------------------------------------
// Two-block priors of the joint and least-squares samplers
// ---------------------------------------------------------------------------

// The prior blocks a smoothness step reads: per block the prior mean, the
// triangular factor R_j of the base precision (R_j'R_j), the size and the divisor.
struct priorblocks {
    arma::field<arma::Col<double> > beta0ls;
    arma::field<arma::Mat<double> > chol;
    arma::Col<int> kf;
    arma::Col<double> lamc;
};

// Exactly two blocks: sizes from the column counts of A0invls(0) and
// A0invls(1), their Cholesky factors formed once, prior means cut from
// beta0r_, the first two divisors; refuses fewer than two entries of lam0,
// lamsd (as many as lam0), lamc or A0invls, blocks that are not square
// positive definite, and blocks with more columns than beta0r_ has rows.
priorblocks twoblocks(const arma::Col<double>& beta0r_,
                      const arma::field<arma::Mat<double> >& A0invls,
                      const arma::Col<double>& lam0, const arma::Col<double>& lamsd,
                      const arma::Col<double>& lamc, const std::string& who);
// The members of a two-block run in place of lambda, v0_ and d0_ (which are
// cleared): lambda0 and lambda1 (lam*), priorlam0 and priorlam1 (the gamma
// priors at lamst*), and a0_ and b0_ converted from every entry of lam0 and
// lamsd.
void filltwoblocks(zelreg& r, const sampling::frame& f, const arma::Col<double>& lam0,
                   const arma::Col<double>& lamsd);


}  // namespace smoothing

#endif
