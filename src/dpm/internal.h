// Internals the Dirichlet-process samplers share between their files: the
// mixture records and steps of one part of the data (mixsteps.cpp), the
// pieces every mixture run uses and the scale-mixture run over parts
// (scalerun.cpp).
#ifndef KORVEL_DPM_INTERNAL_H
#define KORVEL_DPM_INTERNAL_H

#include "blocks/blocks.h"
#include "dpm/dpm.h"
#include "mcmc/mcmc.h"

#include <functional>
#include <string>
#include <vector>

namespace dpm {

// ---------------------------------------------------------------------------
// Scale-mixture steps of one part of the data
// ---------------------------------------------------------------------------

// The scale mixture of one part: fitted values, the allocation carried from
// sweep to sweep (labels, counts and cluster values) and the concentration.
struct scalemix {
    arma::Col<double> m;
    dpscale::allocation clusters;
    double alpha = 5.0;
};

// One pass of the mixture steps on a part: Polya-urn allocation, cluster
// values, the auxiliary eta, the concentration under Gamma(aalpha, rate
// balpha) (with flag 1 its full-conditional density at astar is returned,
// else 0), then the part's weights sqrt(lambda_i) and weighted
// cross-products.
double scalesteps(sampling::datapart& part, scalemix& mix, double tau2, double nu, double aalpha,
                  double balpha, int flag, double astar);
// Carry-over to the next sweep: fitted values at beta; the next allocation
// starts from this sweep's clusters.
void scalecarry(const sampling::datapart& part, scalemix& mix, const arma::Col<double>& beta);

// ---------------------------------------------------------------------------
// Pieces both mixture samplers share
// ---------------------------------------------------------------------------

// Refuses alphamean, alphasd and nu that are not positive and finite ("who:
// ..."), then gives the gamma prior of the concentrations with that mean and
// standard deviation: shape aalpha = m^2/s^2, rate balpha = m/s^2; refuses a
// shape or rate that leaves the range of checkshape and checkderived.
void alphaprior(double alphamean, double alphasd, double nu, const std::string& who, double& aalpha,
                double& balpha);
// The same without degrees of freedom.
void alphaprior(double alphamean, double alphasd, const std::string& who, double& aalpha,
                double& balpha);

// Log-likelihood at the posterior means (beta*, scale* of part p, alphastar(p))
// with the mixtures integrated out: the likdp3_ estimates of every part in
// order over `orderings` random orderings (ordering r of each part paired),
// summed and averaged by pdfavg_; between its progress lines.
double mixloglik(const std::vector<sampling::datapart>& parts, const sampling::frame& f,
                 const arma::Col<double>& alphastar, double nu, int orderings);

// The progress lines a scale-mixture run takes from its sampler, each between
// the run's own lines: after the frame's sweep lines (every part's mixture),
// after the posterior means (the concentration means), in the first reduced
// run after its "this is g in first reduced run" line (the scale ordinate
// term; no lines at all when empty) and in the second reduced run after its
// "this is g in second reduced run" line (the concentration ordinates).
struct scalelines {
    std::function<void(const std::vector<scalemix>&)> sweep;
    std::function<void(const arma::Col<double>&)> means;
    std::function<void(double)> reduced1;
    std::function<void(const arma::Col<double>&)> reduced2;
};

// The ledger of a scale-mixture run: the smoothness ordinate from the main
// run, the scale ordinate and the joint ordinate of the concentrations and
// beta from the two reduced runs.
extern const std::vector<sampling::ordinate> scaleordinates;

// The whole run of a scale-mixture sampler on the given parts, each with its
// own mixture, scale and concentration: the start draw on the cross-products
// whole of all n rows (one cluster per part), the main run (mixture steps,
// the frame's sweep), the smoothness ordinate, a reduced run for the scale
// ordinate (slot scale of f's ledger) and one with the scales at their means
// for the joint ordinate ordjoint of the concentrations and beta (slot
// joint), the likelihood over `orderings` orderings per part; progress every
// 1,000 sweeps.  Returns the members of fill and fillt, loglik, priorbeta,
// priorlam, priortau2, prioralpha, pdflam, pdftau2, pdfb and nse; the caller
// adds logmarg.
zelreg scalerun(sampling::frame& f, const sampling::cross& whole, int n,
                std::vector<sampling::datapart>& parts, double nu, double aalpha, double balpha,
                int orderings, const scalelines& lines, double& ordjoint);

// ---------------------------------------------------------------------------
// Mean-and-variance mixture steps of one part of the data
// ---------------------------------------------------------------------------

// The mixture over observation means and variances of one part: e_i =
// y_i - m_i ~ N(mu_i, s2_i), (mu_i, s2_i) from a Dirichlet process of
// concentration alpha with base measure s2 ~ IG(nu0/2, delta0/2), mu | s2 ~
// N(0, kappa s2).  Holds the base measure, the fitted values m, the n x 2
// pairs theta the next allocation starts from, and what one pass writes: the
// cluster counts and 1-based labels, the 2 x K cluster pairs, the sweep's
// n x 2 pairs thetai with sqrt(s2_i) and 1/sqrt(s2_i), and the concentration.
struct meanvarmix {
    double kappa = NA_REAL, nu0 = NA_REAL, delta0 = NA_REAL;
    arma::Col<double> m;
    arma::Mat<double> theta, thetai, clusters;
    arma::Col<double> counts, sd, invsd;
    arma::Col<int> labels;
    double alpha = 10.0;
};

// Refuses kappa that is not positive and finite ("who: ...").
void checkkappa(double kappa, const std::string& who);

// One pass of the mixture steps on a part: Polya-urn allocation
// (sregdpmuis2igen_), cluster pairs (regdpmuis2ilamgen_), the auxiliary eta,
// the concentration under Gamma(aalpha, rate balpha) (with flag 1 its
// full-conditional density at astar is returned, else 0), then the part's
// standardised data ((y_i - mu_i)/sd_i, x_i/sd_i) as cross-products in part.c,
// whose error variance is 1.
double meanvarsteps(sampling::datapart& part, meanvarmix& mix, double aalpha, double balpha,
                    int flag, double astar);
// Carry-over to the next sweep: fitted values at beta; the next allocation
// starts from this sweep's pairs.
void meanvarcarry(const sampling::datapart& part, meanvarmix& mix, const arma::Col<double>& beta);

// The likelihood lines around estimates() (one log-likelihood estimate per
// random ordering), then the log of the mean of their exponentials.
double mixloglik(const std::function<arma::Row<double>()>& estimates);

}  // namespace dpm

#endif
