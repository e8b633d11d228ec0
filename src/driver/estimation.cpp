// The estimation entry as its steps: the intake (intake.cpp), the data set,
// the default smoothness values, the sampler run chosen from a table of
// (hetero, distribution), the regression-function and effect estimates and
// the result list.
#include "driver/internal.h"

#include "dpm/dpm.h"
#include "rddata/rddata.h"
#include "rexchange/rexchange.h"
#include "smoothing/smoothing.h"
#include "toolkit/toolkit.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using driver::errormodel;
using driver::request;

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

// Members of the data set the entry never reads, freed right after the
// builder returns.
void release_unread(zelrddat& d) {
    d.zls.reset();
    d.ztauls.reset();
    d.W0ls.reset();
    d.Wls.reset();
}

// The value of step, run by the estimation.  The routines its steps call
// start their refusals with their own name and ": " for their direct
// callers; the estimation's user called none of them, so a refusal that
// starts with one of names is passed on without it, any other unchanged.
template <class Step>
auto inuserwords(std::initializer_list<const char*> names, Step step) -> decltype(step()) {
    try {
        return step();
    } catch (const std::invalid_argument& e) {
        for (const char* name : names) {
            const std::string message = toolkit::withoutname(e.what(), name);
            if (message != e.what()) throw std::invalid_argument(message);
        }
        throw;
    }
}

// The data set of the builder the covariates present choose, without the
// first-derivative bases (never read here).  The request's covariate
// matrices are read no more and are freed.
zelrddat build_dataset(request& q, const arma::Col<double>& z) {
    zelrddat d = inuserwords({"data set", "segment sorting"}, [&] {
        return rdoudataset(q.hasW0 ? &q.W0 : nullptr, q.hasW ? &q.W : nullptr, z, q.tau, q.p,
                           q.nknots, q.mz, q.mzdel, q.nminfar, q.nminnear, q.beta0, q.quant,
                           q.quantflag, false);
    });
    release_unread(d);
    q.W0.reset();
    q.W.reset();
    if (d.del.n_elem < 2) throw std::invalid_argument("the data set needs at least one cut-off");
    return d;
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

// Prior block k of the request in the user's words: the segments come
// first, then W0 (all its columns), then one block per column of W.
std::string blockname(const request& q, arma::uword k) {
    const arma::uword S = q.segments();
    if (k < S) return "segment " + std::to_string(k);
    if (q.hasW0 && k == S) return "W0";
    return columnname(k - S - (q.hasW0 ? 1 : 0), "W");
}

// A default lam0 whose gamma prior the samplers cannot take (shape
// a0 = 2 lam0^2 / lamsd^2 above the shape limit) is refused naming its
// block: the default follows the block's prior variances, which columns in
// small units (refused at intake already, by their scale) or nearly
// collinear columns make large.
void checkdefaultshapes(const request& q) {
    const double limit = korvel::detail::shapelimit;
    arma::Col<double> a0;
    paramgv_(q.lam0, q.lamsd, a0);
    for (arma::uword k = 0; k < a0.n_elem; ++k)
        if (a0(k) > limit)
            throw std::invalid_argument(
                "the default lam0 of the prior block of " + blockname(q, k) + ", " +
                toolkit::describe(q.lam0(k)) + " (the largest of 0.5 and the smallest prior "
                "variance of its coefficients), puts the gamma shape 2 (lam0/lamsd)^2 of its "
                "smoothness precision above " + toolkit::describe(limit) + " (lamsd " +
                toolkit::describe(q.lamsd(k)) + "): its columns are in small units or nearly "
                "collinear; rescale them or give lam0");
}

// An R matrix of the columns of A followed by those of B, filled once.
Rcpp::NumericMatrix rmatrix(const arma::Mat<double>& A, const arma::Mat<double>& B = {}) {
    Rcpp::NumericMatrix out(A.n_rows, A.n_cols + B.n_cols);
    std::copy(A.begin(), A.end(), out.begin());
    std::copy(B.begin(), B.end(), out.begin() + A.n_elem);
    return out;
}

// A read-only view of an R matrix's values (no copy).
const arma::Mat<double> readonlyview(const Rcpp::NumericMatrix& M) {
    return arma::Mat<double>(const_cast<double*>(M.begin()), M.nrow(), M.ncol(), false, true);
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
Rcpp::List dataset_list(zelrddat& d, const request& q, arma::Col<double> ystar,
                        const arma::Col<double>& zstar, const DesignMatrices& design,
                        double z0p, double z1p) {
    const bool hasW0 = q.hasW0, hasW = q.hasW;
    Rcpp::List out;
    out.push_back(std::move(ystar), "y");
    out.push_back(design.X, "X");
    if (!hasW0 && !hasW) out.push_back(makelistfrommatfield_(std::move(d.Bls)), "Bls");
    out.push_back(q.tau, "tau");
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
    out.push_back(q.mz, "mz");
    out.push_back(q.mzdel, "mzdel");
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

// The sampler runs of the table below.  Every run is handed y* and the
// design X, the data set's prior blocks and the request's settings;
// A0invls, A0_ and A0ls, which no sampler of the entry reads, are passed
// empty.  The two-variance samplers split the rows at the observations of
// segment 0 and take the design by value: it moves into them, as y* does.
// The common-variance samplers read the design in place.
using samplerrun = zelreg (*)(const request&, const zelrddat&, arma::Col<double>&,
                              arma::Mat<double>&);

zelreg runseparategaussian(const request& q, const zelrddat& d, arma::Col<double>& ystar,
                           arma::Mat<double>& X) {
    return gaussregnclamk1_(std::move(ystar), std::move(X), d.beta0r_.col(0), d.beta0ls,
                            d.A0inv_, {}, {}, {}, d.cholA0invls, d.kf, q.s2mean, q.s2sd,
                            d.nnf(0), q.lam0, q.lamsd, q.lamc, q.n0, q.m);
}

zelreg runseparatet(const request& q, const zelrddat& d, arma::Col<double>& ystar,
                    arma::Mat<double>& X) {
    return tregnufixedlamk1_(std::move(ystar), std::move(X), d.beta0r_.col(0), d.beta0ls,
                             d.A0inv_, {}, {}, {}, d.cholA0invls, d.kf, q.s2mean, q.s2sd,
                             d.nnf(0), q.lam0, q.lamsd, q.lamc, q.nu, q.n0, q.m);
}

zelreg runseparatemixture(const request& q, const zelrddat& d, arma::Col<double>& ystar,
                          arma::Mat<double>& X) {
    return dpmregnufixedlamk1_(std::move(ystar), std::move(X), d.beta0r_.col(0), d.beta0ls,
                               d.A0inv_, {}, {}, {}, d.cholA0invls, d.kf, q.s2mean, q.s2sd,
                               d.nnf(0), q.lam0, q.lamsd, q.lamc, q.alphamean, q.alphasd, q.nu,
                               q.n0, q.m);
}

zelreg runcommongaussian(const request& q, const zelrddat& d, arma::Col<double>& ystar,
                         arma::Mat<double>& X) {
    return gaussregnclamk_(std::move(ystar), X, d.beta0r_.col(0), d.beta0ls, d.A0inv_, {}, {},
                           {}, d.cholA0invls, d.kf, q.s2mean, q.s2sd, q.lam0, q.lamsd, q.lamc,
                           q.n0, q.m);
}

zelreg runcommont(const request& q, const zelrddat& d, arma::Col<double>& ystar,
                  arma::Mat<double>& X) {
    return tregnufixedlamk_(std::move(ystar), X, d.beta0r_.col(0), d.beta0ls, d.A0inv_, {}, {},
                            {}, d.cholA0invls, d.kf, q.s2mean, q.s2sd, q.lam0, q.lamsd, q.lamc,
                            q.nu, q.n0, q.m);
}

// The sampler of every (separate side variances, error model) and its name;
// with a common variance the mixture's names run the Student-t sampler.
struct samplerchoice {
    bool separate;
    errormodel model;
    samplerrun run;
    const char* routine;
};
const samplerchoice samplers[] = {
    {true, errormodel::gaussian, runseparategaussian, "gaussregnclamk1_"},
    {true, errormodel::t, runseparatet, "tregnufixedlamk1_"},
    {true, errormodel::mixture, runseparatemixture, "dpmregnufixedlamk1_"},
    {false, errormodel::gaussian, runcommongaussian, "gaussregnclamk_"},
    {false, errormodel::t, runcommont, "tregnufixedlamk_"},
    {false, errormodel::mixture, runcommont, "tregnufixedlamk_"},
};

// The run of the sampler the request chooses; its refusals, and those of the
// variance step of its start draw, without the routine's name.
zelreg runsampler(const request& q, const zelrddat& d, arma::Col<double>& ystar,
                  arma::Mat<double>& X) {
    for (const samplerchoice& c : samplers)
        if (c.separate == q.separate && c.model == q.model)
            return inuserwords({c.routine, "betas2reggen1_"},
                               [&] { return c.run(q, d, ystar, X); });
    throw std::logic_error("no sampler for the request");  // the table covers every pair
}

// The result list of the run r on the data set d: the data set in segment
// order, the sizes and settings, the effect and regression-function
// estimates, the summaries and draws, the prior settings and the terms of the
// log marginal likelihood.
Rcpp::List resultlist(const request& q, zelrddat& d, const zelreg& r, const arma::Col<double>& y,
                      const arma::Col<double>& z, int n) {
    const bool covariates = q.hasW0 || q.hasW;
    const double z0p = q.tau(0) - d.del(0), z1p = q.tau(0) + d.del(1);
    const korvel::detail::storesize designs = {"the design matrices in R", double(n),
                                               double(d.Bz.n_cols + d.Bw.n_cols)};
    DesignMatrices design = korvel::detail::makestore(
        designs, [&] { return design_matrices(d, covariates, q.segments()); });
    Rcpp::List datls =
        dataset_list(d, q, sortandrbindgivenuvecfield_(y, d.indls),
                     sortandrbindgivenuvecfield_(z, d.indls), design, z0p, z1p);
    const arma::Mat<double> Bz = readonlyview(design.Bz);

    // Regression function and effects.
    const korvel::detail::storesize effects = {"the effect estimates", double(d.Bzf.n_cols),
                                               double(r.beta.n_cols)};
    EffectEstimates est = korvel::detail::makestore(
        effects, [&] { return effect_estimates(Bz, d.Bzf, r.beta, q.m); });
    Rcpp::List datgls = Rcpp::List::create(Rcpp::Named("ghat") = est.ghat,
                                           Rcpp::Named("gsd") = est.gsd,
                                           Rcpp::Named("gtau") = est.gtau,
                                           Rcpp::Named("gtausd") = est.gtausd);

    Rcpp::List datintls = Rcpp::List::create(
        Rcpp::Named("n") = n,
        Rcpp::Named("nf") = static_cast<int>(d.Bzf.n_rows), Rcpp::Named("n0") = q.n0,
        Rcpp::Named("p") = q.p, Rcpp::Named("m") = q.m, Rcpp::Named("quant") = q.quant,
        Rcpp::Named("hetero") = q.hetero);

    const korvel::detail::storesize draws = {"the summaries of the draws",
                                             double(r.beta.n_rows), double(r.beta.n_cols)};
    Rcpp::List thetasummaryls = korvel::detail::makestore(draws, [&] {
        return Rcpp::List::create(Rcpp::Named("beta") = nummatwithcolnames_(summary_(r.beta)),
                                  Rcpp::Named("s2m") = nummatwithcolnames_(summary_(r.s2)),
                                  Rcpp::Named("lam") = nummatwithcolnames_(summary_(r.lam)));
    });
    const korvel::detail::storesize objects = {"the coda objects of the draws", draws.rows,
                                               draws.cols};
    Rcpp::List thetamls = korvel::detail::makestore(objects, [&] {
        return Rcpp::List::create(Rcpp::Named("beta") = mcmc_(r.beta),
                                  Rcpp::Named("s2") = mcmc_(r.s2),
                                  Rcpp::Named("lam") = mcmc_(r.lam));
    });

    const bool gaussian = q.model == errormodel::gaussian;
    arma::Mat<double> betaprior =
        arma::join_rows(d.beta0r_.col(0), prior_sd(d, q.lam0, q.s2mean, gaussian));
    arma::Mat<double> lamprior = arma::join_rows(q.lam0, q.lamsd);
    Rcpp::List priormsdls = Rcpp::List::create(
        Rcpp::Named("beta") = nummatwithcolnames0_(betaprior),
        Rcpp::Named("s2") = nummatwithcolnames0_(arma::Mat<double>(cbind_(q.s2mean, q.s2sd))),
        Rcpp::Named("lam") = nummatwithcolnames0_(lamprior),
        Rcpp::Named("beta0r_") = d.beta0r_, Rcpp::Named("v0_") = r.v0_,
        Rcpp::Named("d0_") = r.d0_, Rcpp::Named("a0_") = r.a0_, Rcpp::Named("b0_") = r.b0_,
        Rcpp::Named("A0_") = d.A0_, Rcpp::Named("A0inv_") = d.A0inv_);

    Rcpp::List logmargls = Rcpp::List::create(
        Rcpp::Named("distribution") = q.distribution, Rcpp::Named("nuval") = q.nu,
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

// The steps of one request on the outcome y and the running variable z.
Rcpp::List estimate(const arma::Col<double>& y, const arma::Col<double>& z, request q) {
    driver::checkrequeststores(q, z);
    zelrddat d = build_dataset(q, z);
    driver::checkrootmeans(q, d, z);
    const int L = static_cast<int>(d.kf.n_elem);
    arma::Col<double> ystar = sortandrbindgivenuvecfield_(y, d.indls);
    const int n = static_cast<int>(ystar.n_elem);

    // Default smoothness values.
    if (q.defaultlam0) {
        q.lam0 = default_lam0(d.A0ls, L);
        checkdefaultshapes(q);
    }

    arma::Mat<double> X = q.hasW0 || q.hasW ? arma::Mat<double>(arma::join_rows(d.Bz, d.Bw))
                                            : std::move(d.Bz);
    const zelreg r = runsampler(q, d, ystar, X);
    X.reset();
    return resultlist(q, d, r, y, z, n);
}

// A numeric R vector of name as a read-only column over R's values (no copy)
// when it is a non-empty double vector; other types are converted into
// store, which the column then views.
const arma::Col<double> readvector(SEXP x, const char* name, arma::Col<double>& store) {
    driver::checkvector(x, name);
    if (TYPEOF(x) == REALSXP && Rf_xlength(x) > 0)
        return arma::Col<double>(REAL(x), static_cast<arma::uword>(Rf_xlength(x)), false, true);
    store = driver::readarg<arma::Col<double> >(x, name, "a numeric vector", false);
    return arma::Col<double>(store.memptr(), store.n_elem, false, true);
}

}  // namespace

Rcpp::List korvelvdxlam0(arma::Col<double> y, arma::Col<double> z, arma::Col<double> tau,
                         SEXP W0, SEXP W, arma::Col<double> p, arma::Col<int> mz, SEXP mzdel,
                         SEXP nknots, int quant, arma::Col<int> quantflag,
                         arma::Col<int> nminfar, arma::Col<int> nminnear,
                         arma::Col<double> beta0, SEXP lam0, SEXP lamsd,
                         arma::Col<double> lamc, double s2mean, double s2sd,
                         std::string distribution, SEXP nuval, double alphamean,
                         double alphasd, int n0, int m, Rcpp::LogicalVector hetero) {
    return estimate(y, z,
                    driver::intake(y, z, std::move(tau), W0, W, std::move(p), std::move(mz),
                                   mzdel, nknots, quant, std::move(quantflag),
                                   std::move(nminfar), std::move(nminnear), std::move(beta0),
                                   lam0, lamsd, std::move(lamc), s2mean, s2sd,
                                   std::move(distribution), nuval, alphamean, alphasd, n0, m,
                                   hetero));
}

// The registered routine: arguments are converted from the last to the
// first, skipping those the intake converts itself; y and z are read in
// place.
extern "C" SEXP _korvel_korvelvdxlam0(SEXP y, SEXP z, SEXP tau, SEXP W0, SEXP W, SEXP p, SEXP mz,
                                      SEXP mzdel, SEXP nknots, SEXP quant, SEXP quantflag,
                                      SEXP nminfar, SEXP nminnear, SEXP beta0, SEXP lam0,
                                      SEXP lamsd, SEXP lamc, SEXP s2mean, SEXP s2sd,
                                      SEXP distribution, SEXP nuval, SEXP alphamean,
                                      SEXP alphasd, SEXP n0, SEXP m, SEXP hetero) {
    using driver::readarg;
    const driver::callstatus status = driver::callbody("korvelvdxlam0", [&]() -> SEXP {
        const char* numeric = "a numeric vector";
        const char* whole = "a vector of whole numbers";
        Rcpp::LogicalVector hetero_ =
            readarg<Rcpp::LogicalVector>(hetero, "hetero", "a logical vector", false);
        int m_ = readarg<int>(m, "m", "a whole number", true);
        int n0_ = readarg<int>(n0, "n0", "a whole number", true);
        double alphasd_ = readarg<double>(alphasd, "alphasd", "a number", false);
        double alphamean_ = readarg<double>(alphamean, "alphamean", "a number", false);
        std::string distribution_ =
            readarg<std::string>(distribution, "distribution", "a character string", false);
        double s2sd_ = readarg<double>(s2sd, "s2sd", "a number", false);
        double s2mean_ = readarg<double>(s2mean, "s2mean", "a number", false);
        arma::Col<double> lamc_ = readarg<arma::Col<double> >(lamc, "lamc", numeric, false);
        arma::Col<double> beta0_ = readarg<arma::Col<double> >(beta0, "beta0", numeric, false);
        arma::Col<int> nminnear_ = readarg<arma::Col<int> >(nminnear, "nminnear", whole, true);
        arma::Col<int> nminfar_ = readarg<arma::Col<int> >(nminfar, "nminfar", whole, true);
        arma::Col<int> quantflag_ = readarg<arma::Col<int> >(quantflag, "quantflag", whole, true);
        int quant_ = readarg<int>(quant, "quant", "a whole number", true);
        arma::Col<int> mz_ = readarg<arma::Col<int> >(mz, "mz", whole, true);
        arma::Col<double> p_ = readarg<arma::Col<double> >(p, "p", numeric, false);
        arma::Col<double> tau_ = readarg<arma::Col<double> >(tau, "tau", numeric, false);
        arma::Col<double> zstore, ystore;
        const arma::Col<double> z_ = readvector(z, "z", zstore);
        const arma::Col<double> y_ = readvector(y, "y", ystore);
        return estimate(y_, z_,
                        driver::intake(y_, z_, std::move(tau_), W0, W, std::move(p_),
                                       std::move(mz_), mzdel, nknots, quant_,
                                       std::move(quantflag_), std::move(nminfar_),
                                       std::move(nminnear_), std::move(beta0_), lam0, lamsd,
                                       std::move(lamc_), s2mean_, s2sd_,
                                       std::move(distribution_), nuval, alphamean_, alphasd_,
                                       n0_, m_, hetero_));
    });
    return driver::callfinish(status);
}
