// Data sets whose segment priors are scaled Gram matrices of the segment
// bases at the observations (second-derivative or value rows), with an
// optional covariate block whose precision is a scaled cross-product.
#include "rddata/rddata.h"
#include "splines/splines.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Chooses the basis rows R whose cross-product R'R, once scaled, is a segment's prior precision:
// second takes the second-derivative rows V2, value the value rows V. The choice also decides
// whether second-derivative bases are requested at all and whether the joined Bz2 is filled.
enum class gramrows { second, value };

// The covariate block: its design Bw (rows in segment order) and scale.
struct covariateblock {
    arma::Mat<double> Bw;
    // Multiplies Bw'Bw to give the prior precision, so a larger scale holds the covariate
    // coefficients more tightly to their prior mean of 0.
    double scale;
    // A borrowed pointer, read only to word the refusal of a bad scale; the builders here pass
    // string literals, which outlive the block.
    const char* scalename;
};

void checkgramscale(double c, const std::string& name) {
    // The scale multiplies a precision and divides a covariance: zero would divide by zero, and a
    // negative one would make both negative. NaN and infinity fail isfinite.
    if (!(std::isfinite(c) && c > 0))
        throw std::invalid_argument("data set: the scale " + name +
                                    " must be a positive finite number, got " + toolkit::describe(c));
}

// inv(G) of a cross-product G = R'R of a design R.  Rounding in forming G
// is up to about rows(R) * eps relative to its norm, so an inverse of a G
// whose reciprocal condition number falls below that carries no digit of
// information: such a G is refused as numerically singular.
arma::Mat<double> crossproductinverse(const arma::Mat<double>& G, arma::uword rows,
                                      const std::string& what) {
    const double eps = std::numeric_limits<double>::epsilon();
    // With 1000 rows and 10 columns the limit is 1000 * 2.2e-16, about 2.2e-13. Taking the larger
    // of the two counts keeps it from shrinking below the size of G when the design has fewer rows
    // than columns.
    const double limit = double(std::max<arma::uword>(rows, G.n_rows)) * eps;
    // An empty G gets 0, which is below the limit, so it is refused like a singular one without
    // calling rcond.
    const double rc = G.n_elem == 0 ? 0.0 : arma::rcond(G);
    // Written as a negated comparison so that a NaN condition number is refused too.
    if (!(rc >= limit))
        throw std::invalid_argument(
            "data set: the cross-product of " + what +
            " is singular or numerically singular (reciprocal condition number " + toolkit::describe(rc) +
            ", below " + toolkit::describe(limit) + ")");
    return arma::inv(G);
}

// Appends a block with mean m, precision K and covariance J.
void joingramblock(zelrddat& d, const arma::Col<double>& m, const arma::Mat<double>& K,
                   const arma::Mat<double>& J, bool first) {
    // The first block replaces whatever d held and later ones are appended, so the calls must
    // follow the order of the coefficients: segments 0 to S-1, then covariates. The mean is
    // stacked, while precision and covariance grow block-diagonally, which makes the blocks
    // independent a priori. J must be the inverse of K; that is left to the caller.
    d.beta0r_ = first ? arma::Mat<double>(m) : arma::Mat<double>(arma::join_cols(d.beta0r_, m));
    d.A0inv_ = first ? K : blockdiag_(d.A0inv_, K);
    d.A0_ = first ? J : blockdiag_(d.A0_, J);
}

// Segment prior mean: beta0(0), beta0(1) on the first two ordinates of
// segment 0, beta0(2j), beta0(2j + 1) on the last two of segment j >= 1.
arma::Col<double> segmentmean(const arma::Col<double>& beta0, arma::uword j, arma::uword k) {
    arma::Col<double> m(k, arma::fill::zeros);
    // For segment 2 with k = 6, a is 4, so m(4) and m(5) take beta0(4) and beta0(5) and the rest
    // stay 0. k must be at least 2, since k - 2 is unsigned and would wrap, and beta0 needs two
    // entries per segment.
    const arma::uword a = j == 0 ? 0 : k - 2;
    m(a) = beta0(2 * j);
    m(a + 1) = beta0(2 * j + 1);
    return m;
}

// The members are filled by position, so the order here must match rdsegmentsettings; swapping two
// of the four integer vectors would still compile.
rdsegmentsettings gramsettings(const arma::Col<double>& p, const arma::Col<int>& mz,
                               const arma::Col<int>& mzdel, const arma::Col<int>& nminfar,
                               const arma::Col<int>& nminnear, const arma::Col<double>& beta0,
                               int quant) {
    // quantile knots at equal levels; no difference root, so two knots will do
    return rdsegmentsettings{p, mz, mzdel, nminfar, nminnear, beta0, quant, true, 2};
}

// The segments of the sorted data set d with their Gram priors, then the
// covariate block (if any).
zelrddat gramdataset(zelrddat d, const arma::Col<double>& tau, const rdsegmentsettings& s,
                     const arma::Col<double>& gscale, gramrows rows, const covariateblock* cov) {
    const arma::uword S = tau.n_elem + 1;
    rdchecksegments(d, tau, s);
    // Entries beyond the first S are accepted and ignored.
    if (gscale.n_elem < S)
        throw std::invalid_argument("data set: gscale needs one entry per segment (" +
                                    std::to_string(S) + "), got " + std::to_string(gscale.n_elem));
    for (arma::uword j = 0; j < S; ++j)
        checkgramscale(gscale(j), "gscale(" + std::to_string(j) + ")");
    // Checked before the segment loop, so a bad covariate scale is refused before any basis is
    // built.
    if (cov) checkgramscale(cov->scale, cov->scalename);
    d.Gls.set_size(S);
    d.Ginvls.set_size(S);
    const bool second = rows == gramrows::second;
    // Passed to the call for each segment in turn and joined into d only after the loop.
    rdsegmentrows blocks;
    std::vector<arma::Mat<double> > Bz(S), Bz2(second ? S : 0);
    for (arma::uword j = 0; j < S; ++j) {
        rdsegment g = rdsegmentbases(d, tau, j, s, blocks, second);
        const bool first = j == 0;
        // R refers into g, so everything computed from it must come before V and V2 are moved out
        // below.
        const arma::Mat<double>& R = second ? g.V2 : g.V;
        const arma::Mat<double> G = R.t() * R;
        const arma::Mat<double> Ginv =
            crossproductinverse(G, R.n_rows, "segment " + std::to_string(j) + "'s basis rows");
        // Since inv(c * G) = inv(G) / c, one inversion serves both: gscale(j) = 4 gives precision
        // 4G and covariance Ginv / 4. Gls and Ginvls keep the unscaled pair.
        joingramblock(d, segmentmean(s.beta0, j, G.n_rows), gscale(j) * G, Ginv / gscale(j), first);
        d.Gls(j) = G;
        d.Ginvls(j) = Ginv;
        Bz[j] = std::move(g.V);
        if (second) Bz2[j] = std::move(g.V2);
    }
    rdjoinsegmentrows(d, blocks);
    d.Bz = rdblockdiagonal(Bz, S, true);
    if (second) d.Bz2 = rdblockdiagonal(Bz2, S, true);
    if (cov) {
        // Without this check an empty block would be refused further down as a singular
        // cross-product, a misleading message.
        if (cov->Bw.n_cols == 0)
            throw std::invalid_argument("data set: the covariate block has no columns");
        // The scale is already in P, so its inverse is the prior covariance as it stands, unlike
        // the segments' Ginv, which is still divided by its scale.
        const arma::Mat<double> P = cov->scale * cov->Bw.t() * cov->Bw;
        // the covariate coefficients get prior mean 0
        joingramblock(d, arma::Col<double>(P.n_rows, arma::fill::zeros), P,
                      crossproductinverse(P, cov->Bw.n_rows, "the covariates"), false);
        d.Bw = cov->Bw;
    }
    // the sorter's members that this data set does not carry
    d.ztauls.reset();
    d.nnf.reset();
    d.W0ls.reset();
    d.Wls.reset();
    return d;
}

// Bw of the builders with W: W0 (when given), then the columns of W.
covariateblock covariatecolumns(const zelrddat& sorted, const arma::Mat<double>* W0,
                                const arma::Col<int>& nknots, double gcov) {
    // The columns come from the sorted data, so their rows line up with the segment bases. The W0
    // argument only tells whether there is a W0; its values are read from sorted.W0.
    const arma::Mat<double>& W = sorted.W;
    if (nknots.n_elem < W.n_cols)
        throw std::invalid_argument("data set: nknots needs one entry per column of W (" +
                                    std::to_string(W.n_cols) + "), got " +
                                    std::to_string(nknots.n_elem));
    // Without W0 the lead has no columns but keeps W's row count, so both cases go through the
    // same walkdesign call.
    const arma::Mat<double> lead = W0 ? sorted.W0 : arma::Mat<double>(W.n_rows, 0);
    return covariateblock{walkdesign(lead, W, nknots, 0), gcov, "gcov"};
}

zelrddat gramalone(const arma::Col<double>& z, const arma::Col<double>& tau,
                   const rdsegmentsettings& s, const arma::Col<double>& gscale, gramrows rows) {
    // The null covariate block leaves a prior made of the segment blocks alone.
    return gramdataset(sortrdall_(z, tau), tau, s, gscale, rows, nullptr);
}

zelrddat gramwithW0(const arma::Mat<double>& W0, const arma::Col<double>& z,
                    const arma::Col<double>& tau, const rdsegmentsettings& s, double gscalew0,
                    const arma::Col<double>& gscale, gramrows rows) {
    zelrddat d = sortrdall0_(W0, z, tau);
    // Copies the sorted W0, not the caller's, and must do so before d is moved into gramdataset on
    // the next line.
    const covariateblock cov{d.W0, gscalew0, "gscalew0"};
    return gramdataset(std::move(d), tau, s, gscale, rows, &cov);
}

zelrddat gramwithW(const arma::Mat<double>* W0, const arma::Mat<double>& W,
                   const arma::Col<double>& z, const arma::Col<double>& tau,
                   const arma::Col<int>& nknots, const rdsegmentsettings& s, double gcov,
                   const arma::Col<double>& gseg, gramrows rows) {
    // A null W0 selects the sorter that takes W alone.
    zelrddat d = W0 ? sortrdall_(*W0, W, z, tau) : sortrdall_(W, z, tau);
    // Reads d, so it has to precede the move below.
    const covariateblock cov = covariatecolumns(d, W0, nknots, gcov);
    return gramdataset(std::move(d), tau, s, gseg, rows, &cov);
}

}  // namespace

// The trailing unnamed int is accepted and ignored, here and in the builders below.
zelrddat makerddatD2_(arma::Col<double> z, arma::Col<double> tau, arma::Col<double> p,
                      arma::Col<int> mz, arma::Col<int> mzdel, arma::Col<int> nminfar,
                      arma::Col<int> nminnear, arma::Col<double> beta0, arma::Col<double> gscale,
                      int quant, int) {
    return gramalone(z, tau, gramsettings(p, mz, mzdel, nminfar, nminnear, beta0, quant), gscale,
                     gramrows::second);
}

zelrddat makerddatg_(arma::Col<double> z, arma::Col<double> tau, arma::Col<double> p,
                     arma::Col<int> mz, arma::Col<int> mzdel, arma::Col<int> nminfar,
                     arma::Col<int> nminnear, arma::Col<double> beta0, arma::Col<double> gscale,
                     int quant, int) {
    return gramalone(z, tau, gramsettings(p, mz, mzdel, nminfar, nminnear, beta0, quant), gscale,
                     gramrows::value);
}

// The single matrix here is W0, used as the covariate block just as sorted, with its own scale
// gscalew0.
zelrddat makerddat0D2_(arma::Mat<double> W0, arma::Col<double> z, arma::Col<double> tau,
                       arma::Col<double> p, arma::Col<int> mz, arma::Col<int> mzdel,
                       arma::Col<int> nminfar, arma::Col<int> nminnear, double gscalew0,
                       arma::Col<double> beta0, arma::Col<double> gscale, int quant, int) {
    return gramwithW0(W0, z, tau, gramsettings(p, mz, mzdel, nminfar, nminnear, beta0, quant),
                      gscalew0, gscale, gramrows::second);
}

zelrddat makerddat0g_(arma::Mat<double> W0, arma::Col<double> z, arma::Col<double> tau,
                      arma::Col<double> p, arma::Col<int> mz, arma::Col<int> mzdel,
                      arma::Col<int> nminfar, arma::Col<int> nminnear, double gscalew0,
                      arma::Col<double> beta0, arma::Col<double> gscale, int quant, int) {
    return gramwithW0(W0, z, tau, gramsettings(p, mz, mzdel, nminfar, nminnear, beta0, quant),
                      gscalew0, gscale, gramrows::value);
}

// One scale, gcov, covers the W0 columns and those built from W together, as they form a single
// covariate block.
zelrddat makerddatD2_(arma::Mat<double> W0, arma::Mat<double> W, arma::Col<double> z,
                      arma::Col<double> tau, arma::Col<double> p, arma::Col<int> nknots,
                      arma::Col<int> mz, arma::Col<int> mzdel, arma::Col<int> nminfar,
                      arma::Col<int> nminnear, double gcov, arma::Col<double> beta0,
                      arma::Col<double> gseg, int quant, int) {
    return gramwithW(&W0, W, z, tau, nknots,
                     gramsettings(p, mz, mzdel, nminfar, nminnear, beta0, quant), gcov, gseg,
                     gramrows::second);
}

// The single matrix here is W, which goes through walkdesign with nknots, unlike the W0 of
// makerddat0D2_.
zelrddat makerddatD2_(arma::Mat<double> W, arma::Col<double> z, arma::Col<double> tau,
                      arma::Col<double> p, arma::Col<int> nknots, arma::Col<int> mz,
                      arma::Col<int> mzdel, arma::Col<int> nminfar, arma::Col<int> nminnear,
                      double gcov, arma::Col<double> beta0, arma::Col<double> gseg, int quant,
                      int) {
    return gramwithW(nullptr, W, z, tau, nknots,
                     gramsettings(p, mz, mzdel, nminfar, nminnear, beta0, quant), gcov, gseg,
                     gramrows::second);
}

zelrddat makerddatg_(arma::Mat<double> W0, arma::Mat<double> W, arma::Col<double> z,
                     arma::Col<double> tau, arma::Col<double> p, arma::Col<int> nknots,
                     arma::Col<int> mz, arma::Col<int> mzdel, arma::Col<int> nminfar,
                     arma::Col<int> nminnear, double gcov, arma::Col<double> beta0,
                     arma::Col<double> gseg, int quant, int) {
    return gramwithW(&W0, W, z, tau, nknots,
                     gramsettings(p, mz, mzdel, nminfar, nminnear, beta0, quant), gcov, gseg,
                     gramrows::value);
}

// Same covariate block as the second-derivative overload without W0; only the rows behind the
// segment priors differ, so Bz2 is not built.
zelrddat makerddatg_(arma::Mat<double> W, arma::Col<double> z, arma::Col<double> tau,
                     arma::Col<double> p, arma::Col<int> nknots, arma::Col<int> mz,
                     arma::Col<int> mzdel, arma::Col<int> nminfar, arma::Col<int> nminnear,
                     double gcov, arma::Col<double> beta0, arma::Col<double> gseg, int quant, int) {
    return gramwithW(nullptr, W, z, tau, nknots,
                     gramsettings(p, mz, mzdel, nminfar, nminnear, beta0, quant), gcov, gseg,
                     gramrows::value);
}
