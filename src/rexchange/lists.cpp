// R lists from Armadillo fields.  Every element is a fresh R value holding a
// copy of one entry: column vectors become one-column matrices, index vectors
// double matrices.
#include "rexchange/internal.h"

#include <stdexcept>

namespace {

// Entry (i, 0) for i = 0 .. rows - 1, each through convert.
template <class T, class Convert>
Rcpp::List columnlist(const arma::field<T>& F, Convert convert) {
    // Only column 0 is read, so further columns of F are left out of the list.
    Rcpp::List out(F.n_rows);
    for (arma::uword i = 0; i < F.n_rows; ++i) out[i] = convert(F(i, 0));
    return out;
}

// Supplies the plain Rcpp::wrap conversion; callers whose entries need changing first pass their
// own converter to the overload above.
template <class T>
Rcpp::List columnlist(const arma::field<T>& F) {
    return columnlist(F, [](const T& entry) { return Rcpp::wrap(entry); });
}

// Counting starts at 0: the prefix "b" with n = 3 gives b0, b1, b2.
Rcpp::CharacterVector indexnames(const std::string& prefix, arma::uword n) {
    Rcpp::CharacterVector names(n);
    for (arma::uword i = 0; i < n; ++i) names[i] = prefix + std::to_string(i);
    return names;
}

// An Rcpp::List is a handle on the R object, so the names set here belong to the list that is
// returned. R raises an error when there are more names than elements.
Rcpp::List withnames(Rcpp::List list, SEXP names) {
    rexchange::setrattribute(list, R_NamesSymbol, names);
    return list;
}

// Entries (0,0), (1,0), (0,1), (1,1) of a 2 x 2 field.
template <class T>
Rcpp::List twobytwolist(const arma::field<T>& F) {
    // The loops below read fixed positions, so any other shape has to be refused before them.
    if (F.n_rows != 2 || F.n_cols != 2)
        throw std::invalid_argument("expecting a 2 x 2 field, got " + std::to_string(F.n_rows) + " x " +
                                    std::to_string(F.n_cols));
    Rcpp::List out(4);
    for (arma::uword k = 0; k < 2; ++k)
        for (arma::uword r = 0; r < 2; ++r) out[2 * k + r] = Rcpp::wrap(F(r, k));
    return out;
}

// The digits in a name are row then column, so prefix + "10" is F(1, 0). The order of the names
// must match the slots filled by the unnamed overload.
template <class T>
Rcpp::List twobytwolist(const arma::field<T>& F, const std::string& prefix) {
    Rcpp::List out = twobytwolist(F);
    Rcpp::CharacterVector names =
        Rcpp::CharacterVector::create(prefix + "00", prefix + "10", prefix + "01", prefix + "11");
    return withnames(out, names);
}

}  // namespace

Rcpp::List makelistfromvecfield_(arma::field<arma::Col<double> > F) { return columnlist(F); }

// The names come from the caller, so their number should match F.n_rows; the prefix variants
// derive that count themselves.
Rcpp::List makelistfromvecfield_(arma::field<arma::Col<double> > F, Rcpp::CharacterVector names) {
    return withnames(columnlist(F), names);
}

Rcpp::List makelistfromvecfieldwithnames_(arma::field<arma::Col<double> > F, std::string prefix) {
    return withnames(columnlist(F), indexnames(prefix, F.n_rows));
}

Rcpp::List listfrom22colvecfield_(arma::field<arma::Col<double> > F) { return twobytwolist(F); }

Rcpp::List listfrom22colvecfieldwithnames_(arma::field<arma::Col<double> > F, std::string prefix) {
    return twobytwolist(F, prefix);
}

Rcpp::List makelistfromivecfield_(arma::field<arma::Col<int> > F) { return columnlist(F); }

Rcpp::List makelistfromivecfield_(arma::field<arma::Col<int> > F, Rcpp::CharacterVector names) {
    return withnames(columnlist(F), names);
}

Rcpp::List makelistfrommatfield_(arma::field<arma::Mat<double> > F) { return columnlist(F); }

Rcpp::List makelistfrommatfield_(arma::field<arma::Mat<double> > F, Rcpp::CharacterVector names) {
    return withnames(columnlist(F), names);
}

Rcpp::List makelistfrommatfieldwithnames_(arma::field<arma::Mat<double> > F, std::string prefix) {
    return withnames(columnlist(F), indexnames(prefix, F.n_rows));
}

Rcpp::List listfrom22matfield_(arma::field<arma::Mat<double> > F) { return twobytwolist(F); }

Rcpp::List listfrom22matfieldwithnames_(arma::field<arma::Mat<double> > F, std::string prefix) {
    return twobytwolist(F, prefix);
}

// Turns zero-based positions into the one-based ones R uses: (0, 2) becomes (1, 3). This converter
// is the only one here that shifts; the other index-vector functions pass their entries on as
// stored.
Rcpp::List makelistfromuvecfield_(arma::field<arma::Col<unsigned int> > F) {
    return columnlist(F, [](const arma::Col<unsigned int>& entry) {
        // The sum is stored in a vector first, so that wrap receives a concrete Armadillo type and
        // not a lazy expression.
        arma::Col<unsigned int> positions = entry + 1u;
        return Rcpp::wrap(positions);
    });
}

// Reads along row 0, one list element per column, where columnlist would go down column 0. The
// values are not shifted to one-based.
Rcpp::List listfromuvecrowfield_(arma::field<arma::Col<unsigned int> > F) {
    Rcpp::List out(F.n_cols);
    for (arma::uword i = 0; i < F.n_cols; ++i) out[i] = Rcpp::wrap(F(0, i));
    return out;
}

// Entries keep their stored values here as well, without the shift made by makelistfromuvecfield_.
Rcpp::List listfrom22uvecfield_(arma::field<arma::Col<unsigned int> > F) { return twobytwolist(F); }

Rcpp::List listfrom22uvecfieldwithnames_(arma::field<arma::Col<unsigned int> > F, std::string prefix) {
    return twobytwolist(F, prefix);
}
