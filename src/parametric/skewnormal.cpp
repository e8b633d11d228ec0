// Skew-normal linear regression y_i = x_i beta + om z_i + e_i with z_i
// half-normal and e_i ~ N(0, s2t): its likelihood, the coefficient step with
// om integrated out, and three Gibbs samplers by data augmentation with the
// latent z, each ending with the log marginal likelihood at the posterior
// means.
#include "parametric/internal.h"

#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "rexchange/rexchange.h"

#include <cmath>

// theta stacks the k coefficients and then om, so it needs k + 1 elements. s2t must be positive:
// at zero with om nonzero the square root in q vanishes.
double likregsn_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> theta,
                 double s2t) {
    const int k = X.n_cols;
    const double om = theta(k);
    const arma::Col<double> beta = theta.rows(0, k - 1);
    const arma::Col<double> mu = X * beta;
    const arma::Col<double> e = y - mu;
    // Variance parameter of the normal factor after z is integrated out. With om = 1 and s2t = 1,
    // w2 = 2 and q = 0.5 / sqrt(0.5) = 0.707; with om = 0, q = 0 and the density falls back to the
    // normal.
    const double w2 = s2t + om * om;
    const double L1 = arma::accu(pdfnor1_(y, mu, w2));
    // Density 2 phi(e; 0, w2) Phi(q e) with q = (om / w2) / sqrt(s2t / w2).
    const double q = (om / w2) / std::sqrt(1.0 - om * om / w2);
    const double L2 = arma::accu(arma::log(cdfnv_(q * e)));
    // The constant is log 2, the factor 2 of the density, added once per observation.
    return static_cast<double>(y.n_elem) * 0.6931471805599453 + L1 + L2;
}

// Draws beta from its normal conditional given z and s2t, with no om among the arguments. Callers
// must therefore draw om afterwards, given this beta, before using the two together. b1, B1 and
// B1inv return the moments behind the draw.
arma::Col<double> betareggensn_(arma::Col<double> y, int n, arma::Mat<double> X, int k,
                                arma::Mat<double> XtX, arma::Col<double> z, double om0,
                                double Vom, double s2t, arma::Col<double> B0invb0,
                                arma::Mat<double> B0inv, arma::Col<double> bstar, int flag,
                                arma::Col<double>& b1, arma::Mat<double>& B1,
                                arma::Mat<double>& B1inv, double& ord) {
    (void)n;
    // With om ~ N(om0, Vom s2t) integrated out, the errors of y - X beta - om0 z
    // have covariance s2t (I + Vom z z'), whose inverse is (I - Vom z z' / h) / s2t.
    const double h = 1.0 + Vom * arma::dot(z, z);
    // X'z is all that the rank-one correction needs, so no n x n matrix is formed. For Vom = 0.5
    // and z'z = 4, h = 3 and the factor of Xz Xz' is 0.5 / 3 = 1/6.
    const arma::Col<double> Xz = X.t() * z;
    const arma::Mat<double> A = XtX - (Vom * Xz * Xz.t()) / h;
    B1inv = B0inv + A * (1.0 / s2t);
    // The correction cannot make A indefinite: I - Vom z z' / h has the eigenvalue 1 / h > 0 along
    // z and 1 elsewhere. A is thus positive semidefinite, and B0inv makes the sum positive
    // definite, as inv_sympd requires.
    B1 = arma::inv_sympd(B1inv);
    const arma::Col<double> r = y - om0 * z;
    const double zr = arma::dot(z, r);
    const arma::Col<double> Xr = X.t() * r;
    const arma::Col<double> m = Xr - ((Xz * Vom) * zr) / h;
    b1 = B1 * (B0invb0 + m * (1.0 / s2t));
    const arma::Col<double> draw = coefficients::covariancedraw("betareggensn_", b1, B1, k);
    // The density uses the moments conditional on this z, so averaging ord over sweeps gives a
    // Rao-Blackwell ordinate. bstar is not read otherwise, and may be empty when flag is not 1.
    ord = flag == 1 ? pdfmvn1_(bstar, b1, B1inv) : 0.0;
    return draw;
}

namespace parametric {

constexpr double snprintinterval = 10000.0;

// With the responses all set to 1, zero means and unit scales, the probit latent step yields
// normals truncated to the positive side, that is, half-normals.
arma::Col<double> snhalfnormal(int n) {
    const arma::Col<double> ones(n, arma::fill::ones);
    return zgenbinprobit_(ones, n, arma::Col<double>(n, arma::fill::zeros), ones);
}

arma::Col<double> snlatent(const arma::Col<double>& y, const arma::Mat<double>& X,
                           const arma::Col<double>& beta, double om, double w2) {
    const int n = y.n_elem;
    // z_i | rest ~ N(om e_i / w2, 1 - om^2 / w2) truncated to (0, infinity).
    const double v = 1.0 - om * om / w2;
    const arma::Col<double> m = ((y - X * beta) * om) / w2;
    const arma::Col<double> ones(n, arma::fill::ones);
    // Responses of 1 select the positive side. v equals s2t / w2, so s2t > 0 keeps it positive: om
    // = 1 and w2 = 4 give v = 0.75 and a last argument of 1.155, the inverse standard deviation.
    return zgenbinprobit_(ones, n, m, ones / std::sqrt(v));
}

void snprint(int g, const arma::Col<double>& beta, double s2t, double om) {
    if (!sampling::report(g, snprintinterval)) return;
    sampling::printg(g);
    sampling::print("this is beta", beta);
    sampling::print("this is s2t", s2t);
    sampling::print("this is om", om);
    sampling::print(sampling::asterisks);
}

// Averages the inverse-gamma densities of the main run at s2tstar. The row w filled by pdfavg_
// goes into row 0 of H, which must already have one column per draw.
double s2tordinate(double s2tstar, const arma::Row<double>& nu1s, const arma::Row<double>& d1s,
                   arma::Mat<double>& H) {
    arma::Row<double> w;
    const double pdf = pdfavg_(pdfig1r_(s2tstar, nu1s / 2.0, d1s / 2.0), w);
    H.row(0) = w;
    return pdf;
}

// The skewness coefficient's normal full conditional given beta (through the
// residuals e), z and s2t under the prior N(om0, Vom s2t).
double omstep(const arma::Col<double>& e, const arma::Col<double>& z, double s2t, double om0,
              double Vom, double omstar, int flag, double& ord) {
    double b1, B1, B1inv;
    // The prior enters as a precision and a precision times mean. With Vom = 2 and s2t = 0.5, P0 =
    // 1 and om0 = 3 is passed as 3; with s2t = 0.25 they become 2 and 6.
    const double P0 = 1.0 / (Vom * s2t);
    return betareggen_(e, static_cast<int>(e.n_elem), z, 1, s2t, om0 * P0, P0, omstar, flag, b1,
                       B1, B1inv, ord);
}

}  // namespace parametric

zelreg gaussregsn_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                   arma::Mat<double> B0, double s2mean, double s2sd, int burnin, int ndraws) {
    const sampling::run run("gaussregsn_", burnin, ndraws);
    parametric::checkpriorcovariance("gaussregsn_", B0);
    const int n = y.n_elem, k = X.n_cols;
    const arma::Mat<double> XtX = X.t() * X;
    double nu0;
    const double d0 = paramig_(s2mean, s2sd, nu0);
    // b0 and B0 cover beta and om together, with om last. Only the leading k x k block and the
    // last diagonal element are used below, so beta and om are independent a priori given s2t.
    const arma::Col<double> b0k = b0.rows(0, k - 1);
    const auto [B0inv, B0invb0] = parametric::precisionprior(b0k, B0.submat(0, 0, k - 1, k - 1));
    const double om0 = b0(k), Vom = B0(k, k);

    arma::Mat<double> betas(k, ndraws, arma::fill::zeros);
    arma::Row<double> oms(ndraws, arma::fill::zeros), s2ts(ndraws, arma::fill::zeros),
        nu1s(ndraws, arma::fill::zeros), d1s(ndraws, arma::fill::zeros);
    arma::Mat<double> H(3, ndraws, arma::fill::zeros);

    arma::Col<double> z = parametric::snhalfnormal(n);
    double s2;
    const arma::Col<double> theta0 = parametric::lsstart(y, arma::join_rows(X, z), s2);
    arma::Col<double> beta = theta0.rows(0, k - 1);
    double om = theta0(k), s2t = 0.0, w2 = s2 + om * om, nu1, d1, ord;
    const arma::Col<double> none;
    arma::Col<double> b1;
    arma::Mat<double> B1, B1inv;
    for (int g = 0; g < burnin + ndraws; ++g) {
        korvel::detail::pollinterrupt();
        // Uses om and w2 from the previous sweep, so w2 must be refreshed after both s2t and om
        // are drawn.
        z = parametric::snlatent(y, X, beta, om, w2);
        // s2t and then beta are drawn without conditioning on om, which comes last, given both.
        // Moving the om step ahead of the beta step would pair om with a beta it was not drawn
        // for.
        s2t = s2treggensn_(y, n, X, beta, z, om0, Vom, nu0, d0, nu1, d1);
        beta = betareggensn_(y, n, X, k, XtX, z, om0, Vom, s2t, B0invb0, B0inv, none, 0, b1, B1,
                             B1inv, ord);
        om = parametric::omstep(y - X * beta, z, s2t, om0, Vom, 0.0, 0, ord);
        w2 = om * om + s2t;
        parametric::snprint(g, beta, s2t, om);
        sampling::keep(g, burnin, betas, beta, oms, om, s2ts, s2t, nu1s, nu1, d1s, d1);
    }

    const arma::Col<double> betastar = arma::mean(betas, 1);
    const double omstar = arma::mean(oms), s2tstar = arma::mean(s2ts);
    const double pdfs2t = parametric::s2tordinate(s2tstar, nu1s, d1s, H);

    // Reduced run 1 (s2t = s2t*): the ordinate of beta.
    arma::Row<double> R1(ndraws, arma::fill::zeros), w;
    for (int i = 0; i < ndraws; ++i) {
        korvel::detail::pollinterrupt();
        // Continues from the last state of the main run, with no new burn-in. w2 is rebuilt from
        // s2tstar because the stored w2 belongs to a sampled s2t.
        z = parametric::snlatent(y, X, beta, om, s2tstar + om * om);
        beta = betareggensn_(y, n, X, k, XtX, z, om0, Vom, s2tstar, B0invb0, B0inv, betastar, 1,
                             b1, B1, B1inv, R1(i));
        om = parametric::omstep(y - X * beta, z, s2tstar, om0, Vom, 0.0, 0, ord);
    }
    const double pdfb = pdfavg_(R1, w);
    H.row(1) = w;

    // Reduced run 2 (beta = beta*, s2t = s2t*): the ordinate of om.
    const arma::Col<double> estar = y - X * betastar;
    arma::Row<double> R2(ndraws, arma::fill::zeros);
    for (int i = 0; i < ndraws; ++i) {
        korvel::detail::pollinterrupt();
        z = parametric::snlatent(y, X, betastar, om, s2tstar + om * om);
        // beta stays at beta*, so the residuals estar are fixed and only z and om move. The
        // ordinate is the density of om* given beta*, s2t* and the current z.
        om = parametric::omstep(estar, z, s2tstar, om0, Vom, omstar, 1, R2(i));
    }
    const double pdfom = pdfavg_(R2, w);
    H.row(2) = w;

    const double loglik = likregsn_(y, X, rbind_(betastar, omstar), s2tstar);
    const double priorb = pdfmvn1_(betastar, b0k, B0inv);
    const double priors2t = pdfig1_(s2tstar, 0.5 * nu0, 0.5 * d0);
    const double priorom = pdfnor1_(omstar, om0, Vom * s2tstar);

    zelreg out;
    out.beta = arma::join_cols(betas, arma::Mat<double>(oms));
    out.s2t = arma::Mat<double>(s2ts);
    // The joint ordinate is a product of three: s2t* from the main run, beta* given s2t* from run
    // 1, and om* given both from run 2. Their logs are subtracted from likelihood plus priors.
    parametric::keepterms(out, loglik, priorb + priorom, pdfb,
                          (((priorb + priors2t) + priorom) + loglik) - ((pdfs2t + pdfb) + pdfom));
    out.priors2t = priors2t;
    out.pdfs2t = pdfs2t;
    out.nse = margnse_(H, sampling::nselags);
    return out;
}

namespace parametric {

// Joint draw of theta = (beta, om) on the augmented design W = [X z].
arma::Col<double> thetastep(const arma::Col<double>& y, const arma::Mat<double>& X,
                            const arma::Col<double>& z, double s2t,
                            const parametric::precisionform& prior,
                            const arma::Col<double>& thetastar, int flag, double& ord) {
    const arma::Mat<double> W = arma::join_rows(X, z);
    arma::Col<double> b1;
    arma::Mat<double> B1, B1inv;
    return betareggen1_(W.t() * y, static_cast<int>(y.n_elem), W.t() * W,
                        static_cast<int>(W.n_cols), s2t, prior.B0invb0, prior.B0inv, thetastar,
                        flag, b1, B1, B1inv, ord);
}

// The prior of theta with the variance of om scaled by s2t.
parametric::precisionform scaledprior(const arma::Col<double>& b0, const arma::Mat<double>& B0,
                                      arma::Mat<double>& B0s, double s2t) {
    const arma::uword k = B0s.n_rows - 1;
    // Scales the untouched B0(k, k), not the value already in B0s, so repeated calls do not
    // compound: with B0(k, k) = 4, s2t = 0.5 gives 2 and a later s2t = 0.25 gives 1.
    B0s(k, k) = s2t * B0(k, k);
    return parametric::precisionprior(b0, B0s);
}

// gaussregsn0_ (scaled false: prior N(b0, B0), s2t drawn after theta) and
// gaussregsn00_ (scaled true: prior variance of om scaled by s2t, s2t drawn
// first with om integrated out).
zelreg jointsn(const char* routine, bool scaled, const arma::Col<double>& y,
               const arma::Mat<double>& X, const arma::Col<double>& b0,
               const arma::Mat<double>& B0, double s2mean, double s2sd, int burnin, int ndraws) {
    const sampling::run run(routine, burnin, ndraws);
    parametric::checkpriorcovariance(routine, B0);
    const int n = y.n_elem, k = X.n_cols;
    double nu0;
    const double d0 = paramig_(s2mean, s2sd, nu0);
    double om0 = 0.0, Vom = 0.0;
    arma::Mat<double> B0s;
    parametric::precisionform prior;
    if (scaled) {
        om0 = b0(k);
        Vom = B0(k, k);
        B0s = B0;
    } else {
        prior = parametric::precisionprior(b0, B0);
    }

    arma::Mat<double> thetas(k + 1, ndraws, arma::fill::zeros);
    arma::Row<double> s2ts(ndraws, arma::fill::zeros), nu1s(ndraws, arma::fill::zeros),
        d1s(ndraws, arma::fill::zeros);
    arma::Mat<double> H(2, ndraws, arma::fill::zeros);

    arma::Col<double> z = parametric::snhalfnormal(n);
    double s2t;
    arma::Col<double> theta = parametric::lsstart(y, arma::join_rows(X, z), s2t);
    double om = theta(k), w2 = s2t + om * om, nu1, d1, ord;
    const arma::Col<double> none;
    for (int g = 0; g < burnin + ndraws; ++g) {
        korvel::detail::pollinterrupt();
        const arma::Col<double> beta = theta.rows(0, k - 1);
        z = parametric::snlatent(y, X, beta, om, w2);
        if (scaled) {
            s2t = s2treggensn_(y, n, X, beta, z, om0, Vom, nu0, d0, nu1, d1);
            // Must follow the s2t draw and precede the theta draw, since theta is drawn under the
            // prior that goes with the current s2t.
            prior = scaledprior(b0, B0, B0s, s2t);
            theta = thetastep(y, X, z, s2t, prior, none, 0, ord);
            om = theta(k);
        } else {
            theta = thetastep(y, X, z, s2t, prior, none, 0, ord);
            om = theta(k);
            // Here om is held at its drawn value, so the residuals remove om z as well as X beta
            // and the ordinary variance step applies.
            const arma::Col<double> e = y - arma::join_rows(X, z) * theta;
            s2t = s2reggen_(e, n, nu0, d0, nu1, d1);
        }
        w2 = om * om + s2t;
        parametric::snprint(g, theta, s2t, om);
        sampling::keep(g, burnin, thetas, theta, s2ts, s2t, nu1s, nu1, d1s, d1);
    }

    const arma::Col<double> thetastar = arma::mean(thetas, 1);
    const double s2tstar = arma::mean(s2ts);
    const double pdfs2t = parametric::s2tordinate(s2tstar, nu1s, d1s, H);
    // The reduced run and priorbeta below both read prior. Without this the scaled sampler would
    // keep the prior of the last sampled s2t.
    if (scaled) prior = scaledprior(b0, B0, B0s, s2tstar);

    // Reduced run (s2t = s2t*): the ordinate of theta.
    arma::Row<double> R1(ndraws, arma::fill::zeros), w;
    for (int i = 0; i < ndraws; ++i) {
        korvel::detail::pollinterrupt();
        om = theta(k);
        z = parametric::snlatent(y, X, theta.rows(0, k - 1), om, s2tstar + om * om);
        theta = thetastep(y, X, z, s2tstar, prior, thetastar, 1, R1(i));
    }
    const double pdfb = pdfavg_(R1, w);
    H.row(1) = w;

    const double loglik = likregsn_(y, X, thetastar, s2tstar);
    const double priorbeta = pdfmvn1_(thetastar, b0, prior.B0inv);
    const double priors2t = pdfig1_(s2tstar, 0.5 * nu0, 0.5 * d0);

    zelreg out;
    out.beta = std::move(thetas);
    out.s2t = arma::Mat<double>(s2ts);
    keepterms(out, loglik, priorbeta, pdfb, logmarg(loglik, priorbeta, priors2t, pdfb, pdfs2t));
    out.priors2t = priors2t;
    out.pdfs2t = pdfs2t;
    out.nse = margnse_(H, sampling::nselags);
    return out;
}

}  // namespace parametric

zelreg gaussregsn0_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                    arma::Mat<double> B0, double s2mean, double s2sd, int burnin, int ndraws) {
    return parametric::jointsn("gaussregsn0_", false, y, X, b0, B0, s2mean, s2sd, burnin, ndraws);
}

zelreg gaussregsn00_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                     arma::Mat<double> B0, double s2mean, double s2sd, int burnin, int ndraws) {
    return parametric::jointsn("gaussregsn00_", true, y, X, b0, B0, s2mean, s2sd, burnin, ndraws);
}
