// Additive designs: linear blocks and one block per covariate, either the raw
// column (4 or fewer knots) or its sum-to-zero spline basis; with or without
// the prior blocks the smoothness-prior samplers take.
#include "splines/splines.h"
#include "rexchange/rexchange.h"

#include <stdexcept>
#include <string>

// Turns covariates into regression blocks: additivedesign appends columns to a plain design
// matrix, while additiveblocks also gives each block a prior and stores the pair through
// joinpriorblock. Both choose per column of X between the raw values and a spline whose knots come
// from covariateknots. Prior means are read from the single vector b0 at a running position, so
// its entries must follow the block order: leading block, W, then the columns of X. The public
// functions choose the knot rule, the divisor of linear precisions and whether knots are returned.
arma::Col<double> priorvalues(const arma::Col<double>& b0, arma::uword pos, arma::uword count,
                              const char* who) {
    // An empty request returns before the subtraction below, where pos + count - 1 would wrap
    // around at pos = 0.
    if (count == 0) return arma::Col<double>();
    // A shortage is refused, while surplus entries at the end of b0 are accepted.
    if (pos + count > b0.n_elem)
        throw std::invalid_argument(std::string(who) + ": the prior values hold " +
                                    std::to_string(b0.n_elem) + " entries, but the blocks need entries " +
                                    std::to_string(pos) + " to " + std::to_string(pos + count - 1));
    return b0.rows(pos, pos + count - 1);
}

// Blocks must arrive in the order k = 0, 1, 2, ...: block 0 overwrites the joined matrices and
// each later one is appended. The caller sizes the per-block fields beforehand. The root blk.R is
// kept per block and has no joined counterpart.
void joinpriorblock(zelreg& r, arma::uword k, const arma::Mat<double>& design, const ordinateprior& blk) {
    r.Xls(k) = design;
    r.beta0ls(k) = blk.mean;
    r.A0ls(k) = blk.A0;
    r.A0invls(k) = blk.A0inv;
    r.cholA0invls(k) = blk.R;
    r.kf(k) = int(design.n_cols);
    if (k == 0) {
        r.X = design;
        r.beta0r_ = blk.mean;
        r.A0_ = blk.A0;
        r.A0inv_ = blk.A0inv;
    } else {
        r.X = arma::join_rows(r.X, design);
        r.beta0r_ = arma::join_cols(r.beta0r_, blk.mean);
        r.A0_ = blockdiag_(r.A0_, blk.A0);
        r.A0inv_ = blockdiag_(r.A0inv_, blk.A0inv);
    }
}

namespace {

// Where a spline covariate's knots go when quantile knots are not asked for.
enum class knotrule { even, walk, given };

bool islinear(int nknots) { return nknots < 5; }

// A quantflag of 1 overrides the rule, even for given knots: d = 5 then takes the quantiles at 0,
// 0.25, 0.5, 0.75 and 1. Otherwise the given rule dereferences its pointer, which must not be null
// there, and nmin matters for the walk alone.
arma::Col<double> covariateknots(const arma::Col<double>& x, int d, int quantflag, knotrule rule,
                                 const arma::Col<double>* given, int nmin = 1) {
    if (quantflag == 1) return quantile_(x, arma::linspace(0, 1, arma::uword(d)));
    switch (rule) {
        case knotrule::even: return arma::linspace(x.min(), x.max(), arma::uword(d));
        case knotrule::walk: return seqa1mixed0_(x, x.min(), x.max(), d, nmin);
        default: return *given;
    }
}

// D comes in as the linear block and grows to the right, one covariate at a time. No knot vectors
// are passed on, so the rule must be even or walk.
arma::Mat<double> additivedesign(arma::Mat<double> D, const arma::Mat<double>& X,
                                 const arma::Col<int>& nknots, const arma::Col<int>& quantflag,
                                 knotrule rule, int nmin = 1) {
    for (arma::uword i = 0; i < X.n_cols; ++i) {
        const arma::Col<double> x = X.col(i);
        const int d = nknots(i);
        if (islinear(d)) {
            D = arma::join_rows(D, x);
        } else {
            const arma::Col<double> knots = covariateknots(x, d, quantflag(i), rule, nullptr, nmin);
            D = arma::join_rows(D, makesplinedat_(x, knots, 1, 0, 1).Z);
        }
    }
    return D;
}

// Callers fill this by position, so the order of the fields matters. The pointers are borrowed,
// and what they refer to must outlive the call.
struct additiveoptions {
    knotrule rule;
    bool dividelinear;  // linear covariates get precision x'x / n, else x'x
    bool writeknots;
    const arma::field<arma::Col<double> >* given;
    const leadingblock* lead = nullptr;  // a block placed before all others
    const char* who = "makebasisdatOU_";
};

zelreg additiveblocks(const arma::Mat<double>* W, const arma::Mat<double>& X,
                      const arma::Col<int>& nknots, const arma::Col<int>& quantflag,
                      const arma::Col<double>& b0, const additiveoptions& o) {
    const char* who = o.who;
    const double n = double(X.n_rows);
    // block and knot-vector indices after the leading block and W
    const arma::uword q = X.n_cols, lb = o.lead ? 1 : 0, first = lb + (W ? 1 : 0), L = first + q;
    zelreg r;
    r.Xls.set_size(L);
    r.beta0ls.set_size(L);
    r.A0ls.set_size(L);
    r.A0invls.set_size(L);
    r.cholA0invls.set_size(L);
    r.kf.zeros(L);
    // The leading block's knots take slot 0, followed by one slot per column of X when knots are
    // written. A linear column's slot stays an empty vector, which keeps slots and columns
    // aligned.
    if (o.writeknots || o.lead) r.Kls.set_size((o.writeknots ? q : 0) + lb);
    // Next unread entry of b0. With a leading block of 2 values, a W of 3 columns and nknots = (3,
    // 8), the blocks read entries 0-1, 2-4, 5 and 6-7, so b0 needs 8 values for 4 blocks.
    arma::uword pos = 0;
    if (o.lead) {
        joinpriorblock(r, 0, o.lead->X, o.lead->prior);
        r.Kls(0) = o.lead->knots;
        pos = o.lead->values;
    }
    if (W) {
        if (W->n_cols == 0) throw std::invalid_argument(std::string(who) + ": the linear block has no columns");
        // W is given the divisor n whatever dividelinear says; that option affects the linear
        // columns of X.
        joinpriorblock(r, lb, *W, linearprior(*W, priorvalues(b0, pos, W->n_cols, who), n));
        pos += W->n_cols;
    }
    for (arma::uword i = 0; i < q; ++i) {
        const arma::Col<double> x = X.col(i);
        const int d = nknots(i);
        if (islinear(d)) {
            joinpriorblock(r, first + i, x, linearprior(x, priorvalues(b0, pos, 1, who), o.dividelinear ? n : 1.0));
            pos += 1;
            continue;
        }
        // The given vectors are indexed by column of X, linear columns included.
        const arma::Col<double> knots =
            covariateknots(x, d, quantflag(i), o.rule, o.given ? &(*o.given)(i) : nullptr);
        if (o.writeknots) r.Kls(lb + i) = knots;
        const zelsplinemakedat s = makesplinedat_(x, knots, 1, 0, 1);
        // A spline takes two prior values however many columns its basis has.
        const arma::Col<double> ab = priorvalues(b0, pos, 2, who);
        joinpriorblock(r, first + i, s.Z, unitinfoprior(s.Z, s.Dfwd, true, n, ab(0), ab(1)));
        pos += 2;
    }
    return r;
}

}  // namespace

// Kls(0) receives the leading block's knots even when knotspercolumn is false.
zelreg additiveblocksafter(const leadingblock& lead, const arma::Mat<double>* W,
                           const arma::Mat<double>& X, const arma::Col<int>& nknots,
                           const arma::Col<int>& quantflag, const arma::Col<double>& b0,
                           bool knotspercolumn, const char* who) {
    return additiveblocks(W, X, nknots, quantflag, b0,
                          {knotrule::walk, true, knotspercolumn, nullptr, &lead, who});
}

arma::Mat<double> makebasisdatorig_(arma::Mat<double> W, arma::Mat<double> X, arma::Col<int> nknots,
                                    arma::Col<int> quantflag) {
    return additivedesign(W, X, nknots, quantflag, knotrule::even);
}

arma::Mat<double> makebasisdat_(arma::Mat<double> W, arma::Mat<double> X, arma::Col<int> nknots,
                                arma::Col<int> quantflag) {
    return additivedesign(W, X, nknots, quantflag, knotrule::walk);
}

arma::Mat<double> walkdesign(const arma::Mat<double>& W, const arma::Mat<double>& X,
                             const arma::Col<int>& nknots, int nmin) {
    // Zero flags keep every spline column on the walk, the one rule that uses nmin.
    const arma::Col<int> noquantiles(X.n_cols, arma::fill::zeros);
    return additivedesign(W, X, nknots, noquantiles, knotrule::walk, nmin);
}

zelreg makebasisdatOU_(arma::Mat<double> W, arma::Mat<double> X, arma::Col<int> nknots,
                       arma::Col<int> quantflag, arma::Col<double> b0) {
    return additiveblocks(&W, X, nknots, quantflag, b0, {knotrule::walk, true, true, nullptr});
}

// A column with quantflag 1 uses its quantiles in place of its given vector, and entries for
// linear columns are not read. The knots are not copied into the result.
zelreg makebasisdatgivenknotsOU_(arma::Mat<double> W, arma::Mat<double> X, arma::Col<int> nknots,
                                 arma::Col<int> quantflag, arma::field<arma::Col<double> > Kls,
                                 arma::Col<double> b0) {
    if (Kls.n_elem < X.n_cols)
        throw std::invalid_argument("makebasisdatgivenknotsOU_: one knot vector per column of X is needed");
    return additiveblocks(&W, X, nknots, quantflag, b0, {knotrule::given, false, false, &Kls});
}

zelreg makebasisdatOU_(arma::Mat<double> X, arma::Col<int> nknots, arma::Col<int> quantflag,
                       arma::Col<double> b0) {
    return additiveblocks(nullptr, X, nknots, quantflag, b0, {knotrule::walk, false, true, nullptr});
}

// The whole of X becomes one linear block, so b0 needs X.n_cols values. The placeholder without
// columns still carries X.n_rows, because additiveblocks takes the divisor n from it.
zelreg makebasisdatOU_(arma::Mat<double> X, arma::Col<double> b0) {
    return additiveblocks(&X, arma::Mat<double>(X.n_rows, 0), arma::Col<int>(), arma::Col<int>(), b0,
                          {knotrule::walk, true, false, nullptr});
}

zelmakebasisdatOU_ makebasisdatOU_(arma::Col<double> x, int nknots, int quantflag, int sumzero,
                                   arma::Col<double> b0) {
    const char* who = "makebasisdatOU_";
    zelmakebasisdatOU_ out;
    if (islinear(nknots)) {
        // The divisor 1 leaves the precision at x'x, as in the overload for several covariates
        // without W.
        const ordinateprior blk = linearprior(x, priorvalues(b0, 0, 1, who), 1.0);
        out.Z = x;
        out.A0 = blk.A0;
        out.A0inv = blk.A0inv;
        out.cholA0inv = blk.R;
        out.beta0 = blk.mean;
        out.k = 1;
        return out;
    }
    out.knots = covariateknots(x, nknots, quantflag, knotrule::walk, nullptr);
    const zelsplinemakedat s = makesplinedat_(x, out.knots, sumzero, 0, 1);
    const arma::Col<double> ab = priorvalues(b0, 0, 2, who);
    const ordinateprior blk = unitinfoprior(s.Z, s.Dfwd, true, double(x.n_elem), ab(0), ab(1));
    out.Z = s.Z;
    out.A0 = blk.A0;
    out.A0inv = blk.A0inv;
    out.cholA0inv = blk.R;
    out.beta0 = blk.mean;
    // The walk can return fewer knots than nknots, so the block size is read from the basis
    // itself.
    out.k = int(s.Z.n_cols);
    return out;
}
