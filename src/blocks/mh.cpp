// Metropolis-Hastings accept/reject steps on the log scale, and the
// independence step for psi = log(tau2) of Student-t errors with the two
// terms of its posterior ordinate.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <algorithm>
#include <cmath>

namespace {

// Accepts x1 when lp1 - lp0 + lq0 - lq1 >= log(u), u one uniform (NaN rejects).
bool accept(double lp1, double lp0, double lq0, double lq1) {
    const double d = ((lp1 - lp0) + lq0) - lq1;
    return d >= std::log(rndu_());
}

// Target and proposal of the psi steps.
struct psitarget {
    const arma::Col<double>& e;
    double nu, m, v, nuq, muq, s2q;
    double lp(double psi) const { return logliktpsi_(psi, e, nu) + pdfnor1_(psi, m, v); }
    double lq(double psi) const { return pdft1_(psi, muq, s2q, nuq); }
};

}  // namespace

double mhstep_(double x1, double x0, double lp1, double lp0, double lq0, double lq1,
               double& lp, double& lq, int& accepted) {
    accepted = accept(lp1, lp0, lq0, lq1) ? 1 : 0;
    lp = accepted ? lp1 : lp0;
    lq = accepted ? lq1 : lq0;
    return accepted ? x1 : x0;
}

arma::Col<double> mhstep_(arma::Col<double> x1, arma::Col<double> x0, double lp1, double lp0,
                          double lq0, double lq1, double& lp, double& lq, int& accepted) {
    accepted = accept(lp1, lp0, lq0, lq1) ? 1 : 0;
    lp = accepted ? lp1 : lp0;
    lq = accepted ? lq1 : lq0;
    return accepted ? x1 : x0;
}

double alphaq_(double lp0, double lp1, double lq0, double lq1) {
    return std::min(0.0, lp1 + lq0 - lp0 - lq1);
}

double logliktpsi_(double psi, arma::Col<double> e, double nu) {
    return arma::accu(pdft1v_(e, 0.0, std::exp(psi), nu));
}

double psigenmh_(arma::Col<double> e, double psi0, double nu, double m, double v, double nuq,
                 double muq, double s2q, double unused, double psistar, int flag,
                 int& accepted, double& term) {
    const psitarget t{e, nu, m, v, nuq, muq, s2q};
    const double psi1 = rndt_(nuq, muq, s2q);
    const double lp0 = t.lp(psi0), lp1 = t.lp(psi1), lq0 = t.lq(psi0), lq1 = t.lq(psi1);
    double lp = 0.0, lq = 0.0;
    const double kept = mhstep_(psi1, psi0, lp1, lp0, lq0, lq1, lp, lq, accepted);
    if (flag == 1) {
        // exp(lq(psi*)) times the acceptance probability of kept -> psi*.
        const double lps = t.lp(psistar), lqs = t.lq(psistar);
        const double a = std::min(1.0, std::exp(lps - lp + lq - lqs));
        term = std::exp(lqs) * a;
    } else {
        term = 0.0;
    }
    return kept;
}

double rst_(arma::Col<double> e, double nu, double m, double v, double nuq, double muq,
            double s2q, double unused, double psistar) {
    const psitarget t{e, nu, m, v, nuq, muq, s2q};
    const double psi1 = rndt_(nuq, muq, s2q);
    // Acceptance probability of psi* -> psi1.
    return std::min(1.0, std::exp(t.lp(psi1) + t.lq(psistar) - t.lp(psistar) - t.lq(psi1)));
}
