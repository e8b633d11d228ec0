// The estimation entry: intake of the R arguments, the data set, the default
// smoothness values, the sampler run, the regression-function and effect
// estimates and the result list.
#include "driver/internal.h"

#include "dpm/dpm.h"
#include "rddata/rddata.h"
#include "rexchange/rexchange.h"
#include "smoothing/smoothing.h"
#include "toolkit/toolkit.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Lag count of the numerical standard error of every sampler's marginal
// likelihood; a run needs more kept draws than lags.
const int nse_lags = 20;

Rcpp::CharacterVector report_labels() {
    return Rcpp::CharacterVector::create(
        " VARNEL-HALVORSK (2014) APPROACH ",
        " g0(z) and g1(z) by CUBIC SPLINES ",
        " HETEROSKEDASTIC ERROR VARIANCES = ",
        " DISTRIBUTION = ",
        " DISCONTINUITY POINT tau = ",
        " QUANTILE PROBABILITIES = (",
        " QUANTILES (z0p,z1p) = (",
        " NUMBER OF KNOTS FAR FROM tau mz = (",
        " NUMBER OF KNOTS CLOSE to tau mztau = (",
        " LAMBDA POSTERIOR MEAN = (",
        " SAMPLE SIZE = ");
}

// A field of ints as an integer matrix of the field's shape.
Rcpp::IntegerMatrix intfield_to_r(const arma::field<int>& f) {
    Rcpp::IntegerMatrix out(f.n_rows, f.n_cols);
    for (arma::uword i = 0; i < f.n_elem; ++i) out[i] = f(i);
    return out;
}

// Requests that would fail only after the whole run are refused up front.
void check_run_sizes(int n0, int m) {
    if (n0 < 0) throw std::invalid_argument("the burn-in length n0 must not be negative");
    if (m <= nse_lags)
        throw std::invalid_argument("the number of kept draws m must exceed " +
                                    std::to_string(nse_lags) +
                                    " (the lags of the numerical standard error)");
}

// The data set of the builder the covariates present choose, without the
// first-derivative bases (never read here).
zelrddat build_dataset(bool hasW0, bool hasW, const arma::Mat<double>& w0,
                       const arma::Mat<double>& w, const arma::Col<int>& nknots,
                       const arma::Col<double>& z, const arma::Col<double>& tau,
                       const arma::Col<double>& p, const arma::Col<int>& mz,
                       const arma::Col<int>& mzdel, int quant, const arma::Col<int>& quantflag,
                       const arma::Col<int>& nminfar, const arma::Col<int>& nminnear,
                       const arma::Col<double>& beta0) {
    return rdoudataset(hasW0 ? &w0 : nullptr, hasW ? &w : nullptr, z, tau, p, nknots, mz, mzdel,
                       nminfar, nminnear, beta0, quant, quantflag, false);
}

// The conversion of argument name; a refusal of R's interface layer (type,
// extent, not a matrix) gets the argument's name in front of its message.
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

template <class T>
T as_named(SEXP x, const char* name) {
    return named(name, [&] { return Rcpp::as<T>(x); });
}

// A numeric R vector of name as a column read in place (strict: never
// resized, and only read); other types are converted into a fresh one.
arma::Col<double> vector_named(SEXP x, const char* name) {
    if (TYPEOF(x) == REALSXP && Rf_xlength(x) > 0)
        return arma::Col<double>(REAL(x), static_cast<arma::uword>(Rf_xlength(x)), false, true);
    return as_named<arma::Col<double> >(x, name);
}

// y and z must be plain numeric (or integer or logical) vectors: a factor
// would run on its codes, a complex vector lose its imaginary part and a
// matrix of several columns be read as one long vector.
void check_vector(SEXP x, const char* name) {
    std::string got;
    if (Rf_isFactor(x)) {
        got = "a factor";
    } else if (TYPEOF(x) == CPLXSXP) {
        got = "a complex vector";
    } else if (Rf_isMatrix(x) && Rf_ncols(x) != 1) {
        got = "a matrix with " + std::to_string(Rf_ncols(x)) + " columns";
    }
    if (!got.empty())
        throw std::invalid_argument(std::string(name) + " must be a numeric vector, got " + got);
}

// Non-finite and missing values in the numeric inputs every sampler reads.
void check_inputs(const arma::Col<double>& y, const arma::Col<double>& z,
                  const arma::Col<double>& tau, const arma::Col<double>& p,
                  const arma::Mat<double>& w0, const arma::Mat<double>& w,
                  const arma::Col<int>& nknots, const arma::Col<int>& mz,
                  const arma::Col<int>& mzdel, const arma::Col<int>& nminfar,
                  const arma::Col<int>& nminnear, const arma::Col<double>& beta0,
                  const arma::Col<double>& lam0, const arma::Col<double>& lamsd,
                  const arma::Col<double>& lamc, double s2mean, double s2sd) {
    using korvel::detail::checkfinite;
    using korvel::detail::checknotna;
    checkfinite(y, "y");
    checkfinite(z, "z");
    checkfinite(tau, "tau");
    checkfinite(p, "p");
    checkfinite(w0, "W0");
    checkfinite(w, "W");
    checknotna(nknots, "nknots");
    checknotna(mz, "mz");
    checknotna(mzdel, "mzdel");
    checknotna(nminfar, "nminfar");
    checknotna(nminnear, "nminnear");
    checkfinite(beta0, "beta0");
    checkfinite(lam0, "lam0");
    checkfinite(lamsd, "lamsd");
    checkfinite(lamc, "lamc");
    checkfinite(s2mean, "s2mean");
    checkfinite(s2sd, "s2sd");
}

// Default smoothness value of block k: max(0.5, smallest prior variance of
// the block); NaN stays NaN.
arma::Col<double> default_lam0(const arma::field<arma::Mat<double> >& A0ls, int L) {
    arma::Col<double> lam0(L, arma::fill::zeros);
    for (int k = 0; k < L; ++k) {
        double dmin = diag_(A0ls(k)).min();
        lam0(k) = std::isnan(dmin) ? dmin : std::max(0.5, dmin);
    }
    return lam0;
}

// An R matrix of the columns of A followed by those of B, filled once.
Rcpp::NumericMatrix rmatrix(const arma::Mat<double>& A, const arma::Mat<double>& B = {}) {
    Rcpp::NumericMatrix out(A.n_rows, A.n_cols + B.n_cols);
    std::copy(A.begin(), A.end(), out.begin());
    std::copy(B.begin(), B.end(), out.begin() + A.n_elem);
    return out;
}

// Read-only view of an R matrix's values (no copy).
arma::Mat<double> armaview(Rcpp::NumericMatrix& M) {
    return arma::Mat<double>(M.begin(), M.nrow(), M.ncol(), false, true);
}

// An R matrix block-diagonal of the blocks 0 .. count-1 of B, filled once.
Rcpp::NumericMatrix rblockdiagonal(const arma::field<arma::Mat<double> >& B, arma::uword count) {
    arma::uword rows = 0, cols = 0;
    for (arma::uword j = 0; j < count; ++j) {
        rows += B(j).n_rows;
        cols += B(j).n_cols;
    }
    Rcpp::NumericMatrix out(rows, cols);  // zeros
    rows = cols = 0;
    for (arma::uword j = 0; j < count; ++j) {
        const arma::Mat<double>& b = B(j);
        for (arma::uword c = 0; c < b.n_cols; ++c)
            std::copy(b.colptr(c), b.colptr(c) + b.n_rows, &out(rows, cols + c));
        rows += b.n_rows;
        cols += b.n_cols;
    }
    return out;
}

// The data set's big matrices as R matrices, made once: the design X (Bz, or
// Bz and Bw side by side) and Bz, the same R object when there are no
// covariates.
struct DesignMatrices {
    Rcpp::NumericMatrix X, Bz;
};

// The design matrices of the result list.  Without covariates X is Bz, the
// block-diagonal of the segment bases, and is filled from those; with them
// the data set's Bz is freed once the R matrices hold it.
DesignMatrices design_matrices(zelrddat& d, bool covariates, arma::uword segments) {
    DesignMatrices m;
    if (covariates) {
        m.X = rmatrix(d.Bz, d.Bw);
        m.Bz = rmatrix(d.Bz);
        d.Bz.reset();
    } else {
        m.X = rblockdiagonal(d.Bls, segments);
        m.Bz = m.X;
    }
    return m;
}

// The data set in segment order, its elements depending on the covariates.
// The covariate matrices and the segment bases move into the list.
Rcpp::List dataset_list(zelrddat& d, bool hasW0, bool hasW, const arma::Col<double>& ystar,
                        const arma::Col<double>& zstar, const DesignMatrices& design,
                        const arma::Col<double>& tau, double z0p, double z1p,
                        const arma::Col<int>& mz, const arma::Col<int>& mzdel) {
    Rcpp::List out;
    out.push_back(std::move(ystar), "y");
    out.push_back(design.X, "X");
    if (!hasW0 && !hasW) out.push_back(makelistfrommatfield_(std::move(d.Bls)), "Bls");
    out.push_back(tau, "tau");
    if (hasW0) out.push_back(rmatrix(d.W0), "W0");
    if (hasW) out.push_back(rmatrix(d.W), "W");
    out.push_back(d.x, "x");
    out.push_back(zstar, "z");
    if (hasW0 || hasW) out.push_back(rmatrix(d.Bw), "Bw");
    out.push_back(design.Bz, "Bz");
    out.push_back(d.Bzf, "Bzf");
    out.push_back(d.AinvC, "AinvC");
    out.push_back(z0p, "z0p");
    out.push_back(z1p, "z1p");
    out.push_back(d.del, "del");
    out.push_back(mz, "mz");
    out.push_back(mzdel, "mzdel");
    out.push_back(makelistfromuvecfield_(d.indls), "indls");
    out.push_back(d.kf, "kf");
    out.push_back(intfield_to_r(d.nnf), "nnf");
    out.push_back(makelistfromvecfield_(d.Kls), "Kls");
    // the entry reads none of these again
    d.W0.reset();
    d.W.reset();
    d.Bw.reset();
    d.Bls.reset();
    d.x.reset();
    return out;
}

// Members of the data set the entry never reads, freed right after the
// builder returns.
void release_unread(zelrddat& d) {
    d.zls.reset();
    d.ztauls.reset();
    d.W0ls.reset();
    d.Wls.reset();
}

struct EffectEstimates {
    arma::Col<double> ghat, gsd, gtau, gtausd;
    arma::Mat<double> E;
};

// Mean and standard deviation over the draws of B beta for every row b' of B,
// from the draws' mean beta-bar and covariance S (normalised by the number of
// draws): mean b'beta-bar, variance b'S b (rounding below 0 gives 0).
void linear_summaries(const arma::Mat<double>& B, const arma::Col<double>& mean,
                      const arma::Mat<double>& S, arma::Col<double>& ghat,
                      arma::Col<double>& gsd) {
    ghat = B * mean;
    gsd.set_size(B.n_rows);
    // Rows in chunks, so that no n x q product is formed at once.
    const arma::uword chunk = 4096;
    for (arma::uword r0 = 0; r0 < B.n_rows; r0 += chunk) {
        const arma::uword r1 = std::min(B.n_rows, r0 + chunk) - 1;
        const arma::Mat<double> Bc = B.rows(r0, r1);
        gsd.rows(r0, r1) =
            arma::sqrt(arma::clamp(arma::sum((Bc * S) % Bc, 1), 0.0, arma::datum::inf));
    }
}

// The regression function at the data and at both sides of every cut-off
// summarised over the kept draws, and the effect draws: right limit minus left
// limit.
EffectEstimates effect_estimates(const arma::Mat<double>& Bz, const arma::Mat<double>& Bzf,
                                 const arma::Mat<double>& beta, int m) {
    const arma::uword q = Bzf.n_cols, nf = Bzf.n_rows, ncut = nf / 2;
    EffectEstimates r;
    // rows 0 .. q-1 of the draws: the spline ordinates
    const arma::Mat<double> D = beta.head_rows(q);
    const arma::Col<double> mean = arma::mean(D, 1);
    const arma::Mat<double> centred = D.each_col() - mean;
    const arma::Mat<double> S = centred * centred.t() / static_cast<double>(m);
    linear_summaries(Bz, mean, S, r.ghat, r.gsd);
    linear_summaries(Bzf, mean, S, r.gtau, r.gtausd);
    const arma::Mat<double> Gf = Bzf * D;
    r.E.zeros(ncut, std::max(m, 0));
    for (arma::uword k = 0; k < ncut; ++k) r.E.row(k) = Gf.row(2 * k + 1) - Gf.row(2 * k);
    return r;
}

// Prior standard deviations of the coefficients, block by block.
arma::Col<double> prior_sd(const zelrddat& d, const arma::Col<double>& lam0, double s2mean,
                           bool gaussian) {
    arma::Col<double> sd;
    for (arma::uword k = 0; k < d.kf.n_elem; ++k) {
        const double scale = gaussian ? s2mean : 1.0;
        sd = arma::join_cols(sd, arma::sqrt(diag_(d.A0ls(k)) * scale / lam0(k)));
    }
    return sd;
}

// Degrees of freedom from nuval, read at its first element.
double read_nu(SEXP nuval) {
    if (!Rf_isNull(nuval) && Rf_length(nuval) == 0)
        throw std::invalid_argument("nuval must hold at least one element");
    const double nu = named("nuval", [&] { return rtodouble_(nuval); });
    korvel::detail::checkfinite(nu, "nuval");
    return nu;
}

}  // namespace

Rcpp::List korvelvdxlam0(arma::Col<double> y, arma::Col<double> z, arma::Col<double> tau,
                         SEXP W0, SEXP W, arma::Col<double> p, arma::Col<int> mz, SEXP mzdel_,
                         SEXP nknots, int quant, arma::Col<int> quantflag,
                         arma::Col<int> nminfar, arma::Col<int> nminnear,
                         arma::Col<double> beta0, SEXP lam0_, SEXP lamsd_,
                         arma::Col<double> lamc, double s2mean, double s2sd,
                         std::string distribution, SEXP nuval, double alphamean,
                         double alphasd, int n0, int m, Rcpp::LogicalVector hetero) {
    // Phase 1: intake.
    quant = 0;
    arma::Col<int> mzdel = named("mzdel", [&] { return rtoai_(mzdel_); });
    arma::Col<double> lam0;
    if (!Rf_isNull(lam0_)) lam0 = named("lam0", [&] { return rtoa_(lam0_); });
    arma::Col<double> lamsd = named("lamsd", [&] { return rtoa_(lamsd_); });
    if (hetero.size() == 0) throw std::invalid_argument("hetero must hold at least one element");
    check_run_sizes(n0, m);
    if (y.n_elem != z.n_elem)
        throw std::invalid_argument("y and z must have the same length (" +
                                    std::to_string(y.n_elem) + " and " +
                                    std::to_string(z.n_elem) + ")");
    if (tau.n_elem < 1) throw std::invalid_argument("tau must hold at least one cut-off");
    const bool hasW0 = !Rf_isNull(W0), hasW = !Rf_isNull(W);
    arma::Mat<double> w0, w;
    arma::Col<int> nk;
    if (hasW0) w0 = named("W0", [&] { return rtoAclone_(W0); });
    if (hasW) {
        w = named("W", [&] { return rtoAclone_(W); });
        nk = named("nknots", [&] { return rtoai_(nknots); });
    }
    check_inputs(y, z, tau, p, w0, w, nk, mz, mzdel, nminfar, nminnear, beta0, lam0, lamsd, lamc,
                 s2mean, s2sd);
    // Separate side variances unless hetero is FALSE (NA counts as TRUE);
    // exact, case-sensitive distribution names.
    const bool separate = hetero[0] != 0;
    const bool gaussian = distribution == "gaussian";
    const double nu = gaussian ? NA_REAL : read_nu(nuval);
    if (separate && !gaussian && distribution != "t") {
        korvel::detail::checkfinite(alphamean, "alphamean");
        korvel::detail::checkfinite(alphasd, "alphasd");
        // The mixture's likelihood reads the thread setting after the run: a
        // bad one is refused before it.
        korvel::detail::threadcount();
    }

    // Phase 2: the data set.
    zelrddat d = build_dataset(hasW0, hasW, w0, w, nk, z, tau, p, mz, mzdel, quant, quantflag,
                               nminfar, nminnear, beta0);
    release_unread(d);
    w0.reset();
    w.reset();
    const int L = static_cast<int>(d.kf.n_elem);
    if (d.del.n_elem < 2) throw std::invalid_argument("the data set needs at least one cut-off");
    const double z0p = tau(0) - d.del(0), z1p = tau(0) + d.del(1);
    arma::Col<double> ystar = sortandrbindgivenuvecfield_(y, d.indls);
    const int n = static_cast<int>(ystar.n_elem);
    const bool covariates = hasW0 || hasW;

    // Phase 3: default smoothness values.
    if (Rf_isNull(lam0_)) lam0 = default_lam0(d.A0ls, L);

    // The sampler.  The common-variance samplers read the design in place;
    // the two-variance ones copy the rows of their parts and free the design,
    // so it moves into them, as y* does (gathered again for the result).
    arma::Mat<double> X =
        covariates ? arma::Mat<double>(arma::join_rows(d.Bz, d.Bw)) : std::move(d.Bz);
    zelreg r;
    arma::Col<double> beta0r = d.beta0r_.col(0);
    if (separate) {
        int nsplit = d.nnf(0);
        if (gaussian) {
            r = gaussregnclamk1_(std::move(ystar), std::move(X), beta0r, d.beta0ls, d.A0inv_,
                                 d.A0invls, d.A0_, d.A0ls, d.cholA0invls, d.kf, s2mean, s2sd,
                                 nsplit, lam0, lamsd, lamc, n0, m);
        } else if (distribution == "t") {
            r = tregnufixedlamk1_(std::move(ystar), std::move(X), beta0r, d.beta0ls, d.A0inv_,
                                  d.A0invls, d.A0_, d.A0ls, d.cholA0invls, d.kf, s2mean, s2sd,
                                  nsplit, lam0, lamsd, lamc, nu, n0, m);
        } else {
            r = dpmregnufixedlamk1_(std::move(ystar), std::move(X), beta0r, d.beta0ls, d.A0inv_,
                                    d.A0invls, d.A0_, d.A0ls, d.cholA0invls, d.kf, s2mean, s2sd,
                                    nsplit, lam0, lamsd, lamc, alphamean, alphasd, nu, n0, m);
        }
    } else if (gaussian) {
        r = gaussregnclamk_(std::move(ystar), X, beta0r, d.beta0ls, d.A0inv_, d.A0invls, d.A0_,
                            d.A0ls, d.cholA0invls, d.kf, s2mean, s2sd, lam0, lamsd, lamc, n0, m);
    } else {
        r = tregnufixedlamk_(std::move(ystar), X, beta0r, d.beta0ls, d.A0inv_, d.A0invls, d.A0_,
                             d.A0ls, d.cholA0invls, d.kf, s2mean, s2sd, lam0, lamsd, lamc, nu, n0,
                             m);
    }
    X.reset();

    // The data set of the result list.
    DesignMatrices design = design_matrices(d, covariates, tau.n_elem + 1);
    Rcpp::List datls =
        dataset_list(d, hasW0, hasW, sortandrbindgivenuvecfield_(std::move(y), d.indls),
                     sortandrbindgivenuvecfield_(std::move(z), d.indls), design, tau, z0p, z1p,
                     mz, mzdel);
    const arma::Mat<double> Bz = armaview(design.Bz);

    // Regression function and effects.
    EffectEstimates est = effect_estimates(Bz, d.Bzf, r.beta, m);
    Rcpp::List datgls = Rcpp::List::create(Rcpp::Named("ghat") = est.ghat,
                                           Rcpp::Named("gsd") = est.gsd,
                                           Rcpp::Named("gtau") = est.gtau,
                                           Rcpp::Named("gtausd") = est.gtausd);

    Rcpp::List datintls = Rcpp::List::create(
        Rcpp::Named("n") = n,
        Rcpp::Named("nf") = static_cast<int>(d.Bzf.n_rows), Rcpp::Named("n0") = n0,
        Rcpp::Named("p") = p, Rcpp::Named("m") = m, Rcpp::Named("quant") = quant,
        Rcpp::Named("hetero") = hetero);

    Rcpp::List thetasummaryls = Rcpp::List::create(
        Rcpp::Named("beta") = nummatwithcolnames_(summary_(r.beta)),
        Rcpp::Named("s2m") = nummatwithcolnames_(summary_(r.s2)),
        Rcpp::Named("lam") = nummatwithcolnames_(summary_(r.lam)));
    Rcpp::List thetamls = Rcpp::List::create(Rcpp::Named("beta") = mcmc_(r.beta),
                                             Rcpp::Named("s2") = mcmc_(r.s2),
                                             Rcpp::Named("lam") = mcmc_(r.lam));

    arma::Mat<double> betaprior =
        arma::join_rows(d.beta0r_.col(0), prior_sd(d, lam0, s2mean, gaussian));
    arma::Mat<double> lamprior = arma::join_rows(lam0, lamsd);
    Rcpp::List priormsdls = Rcpp::List::create(
        Rcpp::Named("beta") = nummatwithcolnames0_(betaprior),
        Rcpp::Named("s2") = nummatwithcolnames0_(arma::Mat<double>(cbind_(s2mean, s2sd))),
        Rcpp::Named("lam") = nummatwithcolnames0_(lamprior),
        Rcpp::Named("beta0r_") = d.beta0r_, Rcpp::Named("v0_") = r.v0_,
        Rcpp::Named("d0_") = r.d0_, Rcpp::Named("a0_") = r.a0_, Rcpp::Named("b0_") = r.b0_,
        Rcpp::Named("A0_") = d.A0_, Rcpp::Named("A0inv_") = d.A0inv_);

    Rcpp::List logmargls = Rcpp::List::create(
        Rcpp::Named("distribution") = distribution, Rcpp::Named("nuval") = nu,
        Rcpp::Named("logmarg") = r.logmarg, Rcpp::Named("loglik") = r.loglik,
        Rcpp::Named("priors2") = r.priors2, Rcpp::Named("priorbeta") = r.priorbeta,
        Rcpp::Named("priorlam0") = r.priorlam0, Rcpp::Named("priorlam1") = r.priorlam1,
        Rcpp::Named("pdfs2") = r.pdfs2, Rcpp::Named("pdfb") = r.pdfb,
        Rcpp::Named("pdflam") = r.pdflam, Rcpp::Named("nse") = r.nse);

    Rcpp::List out = Rcpp::List::create(
        Rcpp::Named("estimationmethod") = report_labels(), Rcpp::Named("datls") = datls,
        Rcpp::Named("datintls") = datintls,
        Rcpp::Named("atesummary") = nummatwithcolnames_(summary_(est.E)),
        Rcpp::Named("atem") = mcmc_(est.E), Rcpp::Named("datgls") = datgls,
        Rcpp::Named("thetasummaryls") = thetasummaryls, Rcpp::Named("thetamls") = thetamls,
        Rcpp::Named("priormsdls") = priormsdls, Rcpp::Named("logmargls") = logmargls);
    out.attr("class") = "korvel";
    return out;
}

// The registered routine: arguments are converted from the last to the
// first, skipping those the body converts itself.
extern "C" SEXP _korvel_korvelvdxlam0(SEXP y, SEXP z, SEXP tau, SEXP W0, SEXP W, SEXP p, SEXP mz,
                                      SEXP mzdel, SEXP nknots, SEXP quant, SEXP quantflag,
                                      SEXP nminfar, SEXP nminnear, SEXP beta0, SEXP lam0,
                                      SEXP lamsd, SEXP lamc, SEXP s2mean, SEXP s2sd,
                                      SEXP distribution, SEXP nuval, SEXP alphamean,
                                      SEXP alphasd, SEXP n0, SEXP m, SEXP hetero) {
    const driver::callstatus status = driver::callbody([&]() -> SEXP {
        Rcpp::LogicalVector hetero_ = as_named<Rcpp::LogicalVector>(hetero, "hetero");
        int m_ = as_named<int>(m, "m");
        int n0_ = as_named<int>(n0, "n0");
        double alphasd_ = as_named<double>(alphasd, "alphasd");
        double alphamean_ = as_named<double>(alphamean, "alphamean");
        std::string distribution_ = as_named<std::string>(distribution, "distribution");
        double s2sd_ = as_named<double>(s2sd, "s2sd");
        double s2mean_ = as_named<double>(s2mean, "s2mean");
        arma::Col<double> lamc_ = as_named<arma::Col<double> >(lamc, "lamc");
        arma::Col<double> beta0_ = as_named<arma::Col<double> >(beta0, "beta0");
        arma::Col<int> nminnear_ = as_named<arma::Col<int> >(nminnear, "nminnear");
        arma::Col<int> nminfar_ = as_named<arma::Col<int> >(nminfar, "nminfar");
        arma::Col<int> quantflag_ = as_named<arma::Col<int> >(quantflag, "quantflag");
        int quant_ = as_named<int>(quant, "quant");
        arma::Col<int> mz_ = as_named<arma::Col<int> >(mz, "mz");
        arma::Col<double> p_ = as_named<arma::Col<double> >(p, "p");
        arma::Col<double> tau_ = as_named<arma::Col<double> >(tau, "tau");
        check_vector(z, "z");
        arma::Col<double> z_ = vector_named(z, "z");
        check_vector(y, "y");
        arma::Col<double> y_ = vector_named(y, "y");
        return korvelvdxlam0(std::move(y_), std::move(z_), tau_, W0, W, p_, mz_, mzdel, nknots,
                             quant_, quantflag_, nminfar_, nminnear_, beta0_, lam0, lamsd, lamc_,
                             s2mean_, s2sd_, distribution_, nuval, alphamean_, alphasd_, n0_, m_,
                             hetero_);
    });
    return driver::callfinish(status);
}
