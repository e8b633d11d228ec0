// Armadillo fields and matrices from R lists.  A value that is not a list
// is first turned into one by base's as.list.
#include "rexchange/internal.h"

#include <stdexcept>

namespace rexchange {

// Each reader sends its argument through rlist and converts the elements one at a time with the
// copying or scalar converters. The field readers keep the elements separate, either in a square
// field or in a single column. The last two readers merge them into one matrix, growing it element
// by element in list order.
Rcpp::List rlist(SEXP L) {
    if (TYPEOF(L) == VECSXP) return Rcpp::List(L);
    Rcpp::Shield<SEXP> call(Rf_lang2(rfunction("base", "as.list"), L));
    try {
        Rcpp::Shield<SEXP> list(Rcpp::Rcpp_eval(call, R_GlobalEnv));
        return Rcpp::List(list);
    } catch (const Rcpp::eval_error&) {
        // The error raised by R is replaced, so its own message does not reach the caller.
        throw Rcpp::not_compatible("Could not convert using R function: %s.", "as.list");
    }
}

}  // namespace rexchange

namespace {

// m x m field, m = n / 2, filled in column-major order from the list.
template <class T, class Convert>
arma::field<T> field2by2fromlist(SEXP L, Convert convert) {
    Rcpp::List list = rexchange::rlist(L);
    // Integer division drops an odd element: 4 or 5 elements give m = 2 and the fifth is ignored,
    // while 0 or 1 gives an empty field. Six give m = 3, which would need nine, so the check below
    // refuses them.
    const arma::uword m = list.size() / 2;
    if (m * m > static_cast<arma::uword>(list.size()))
        throw std::invalid_argument("expecting at most five list elements for a 2 x 2 field, got " +
                                    std::to_string(list.size()));
    arma::field<T> F(m, m);
    for (arma::uword k = 0; k < m * m; ++k) F(k) = convert(list[k]);
    return F;
}

template <class T, class Convert>
arma::field<T> fieldfromlist(SEXP L, Convert convert) {
    Rcpp::List list = rexchange::rlist(L);
    arma::field<T> F(list.size(), 1);
    for (arma::uword i = 0; i < F.n_rows; ++i) F(i, 0) = convert(list[i]);
    return F;
}

}  // namespace

arma::field<double> field2by2fromdoublelist_(SEXP L) { return field2by2fromlist<double>(L, rtodouble_); }

arma::field<arma::Mat<double> > field2by2frommatlist_(SEXP L) {
    return field2by2fromlist<arma::Mat<double> >(L, rtoAclone_);
}

arma::field<arma::Col<double> > field2by2fromvectorlist_(SEXP L) {
    return field2by2fromlist<arma::Col<double> >(L, rtoaclone_);
}

arma::field<arma::Mat<double> > makematfieldfromlist_(SEXP L) { return fieldfrommatlist_(L); }

arma::field<arma::Mat<double> > fieldfrommatlist_(SEXP L) {
    return fieldfromlist<arma::Mat<double> >(L, rtoAclone_);
}

arma::field<arma::Col<double> > fieldfromvectorlist_(SEXP L) {
    return fieldfromlist<arma::Col<double> >(L, rtoaclone_);
}

arma::Mat<double> blockdiagfromlist_(SEXP L) {
    Rcpp::List list = rexchange::rlist(L);
    arma::Mat<double> B;
    // The first matrix starts B, so blockdiag_ is not called with the empty initial B. An empty
    // list returns a 0 x 0 matrix.
    for (R_xlen_t i = 0; i < list.size(); ++i) B = i == 0 ? rtoAclone_(list[i]) : blockdiag_(B, rtoAclone_(list[i]));
    return B;
}

arma::Mat<double> rbindfromvectorlist_(SEXP L) {
    Rcpp::List list = rexchange::rlist(L);
    arma::Mat<double> M;
    for (R_xlen_t i = 0; i < list.size(); ++i) {
        // The vectors are stacked end to end, not placed one per row: (1, 2) and (3) give a 3 x 1
        // matrix. Their lengths may therefore differ.
        M = arma::join_cols(arma::vectorise(M), rtoaclone_(list[i]));
    }
    return M;
}
