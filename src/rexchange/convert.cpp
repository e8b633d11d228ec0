// Conversion of R values into native values.  R stores vectors and matrices
// column by column, as Armadillo does, so elements are copied in storage
// order.
#include "rexchange/internal.h"

#include <cmath>
#include <stdexcept>

namespace {

// The R value coerced to the storage type rtype (REALSXP or INTSXP), after a
// deep copy when deep is set.  The result holds its own protection.
Rcpp::RObject rcoerced(SEXP x, int rtype, bool deep) {
    // The shield keeps a fresh duplicate alive while the cast allocates. A value already of type
    // rtype comes back from the cast as it is, so without deep the result can be the caller's own
    // object.
    Rcpp::Shield<SEXP> source(deep ? Rf_duplicate(x) : x);
    Rcpp::Shield<SEXP> coerced(rtype == REALSXP ? Rcpp::r_cast<REALSXP>(source)
                                                : Rcpp::r_cast<INTSXP>(source));
    // The RObject registers its own protection before the two shields are released.
    return Rcpp::RObject(coerced);
}

// Refuses a value without an element 0 to read.
void requireelement(SEXP x) {
    if (Rf_xlength(x) == 0)
        throw Rcpp::not_compatible("Expecting a single value: [extent=%i].", 0);
}

// Only element 0 is read; a longer vector is accepted and its other elements are ignored.
double rtodoublefrom(SEXP x, bool deep) {
    Rcpp::RObject v = rcoerced(x, REALSXP, deep);
    requireelement(v);
    return REAL(v)[0];
}

// Going through double lets the range be checked before the cast, which would be undefined for a
// value outside int. Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. An integer
// NA becomes a NaN on the way and is refused.
int rtointfrom(SEXP x, bool deep) {
    double d = rtodoublefrom(x, deep);
    if (!rexchange::intrange(d))
        throw std::invalid_argument("Expecting a finite number in the int range: [value=" +
                                    toolkit::describe(d, 15) + "].");
    return static_cast<int>(std::trunc(d));
}

}  // namespace

namespace rexchange {

// Both bounds are exclusive. The lower one shuts out -2147483648, the bit pattern R uses for an
// integer NA, while 2147483647.5 passes because truncation brings it to 2147483647. NaN fails both
// comparisons and infinities fail one.
bool intrange(double d) { return d > -2147483648.0 && d < 2147483648.0; }

// An empty result means the type is acceptable. Factors need their own test because they are
// stored as integers and would otherwise pass as plain numbers.
std::string unfaithfultype(SEXP x) {
    const std::string shape = Rf_isMatrix(x) ? " matrix" : " vector";
    if (Rf_isFactor(x)) return "a factor";
    if (TYPEOF(x) == CPLXSXP) return "a complex" + shape;
    if (TYPEOF(x) == RAWSXP) return "a raw" + shape;
    return "";
}

// The type test applies to every value, but the scan for whole numbers runs only over double
// storage, and only when whole is set.
void checkcoercion(SEXP x, const char* name, const char* expected, bool whole) {
    const std::string got = unfaithfultype(x);
    if (!got.empty())
        throw std::invalid_argument(std::string(name) + " must be " + expected + ", got " + got);
    if (!whole || TYPEOF(x) != REALSXP) return;
    const double* v = REAL(x);
    const R_xlen_t n = Rf_xlength(x);
    for (R_xlen_t i = 0; i < n; ++i) {
        const double d = v[i];
        // NaN, and with it a missing double, is let through here; rtoint_ would still refuse it. A
        // value such as 2.5 or 3e9 falls through to the errors below.
        if (std::isnan(d) || (d == std::trunc(d) && intrange(d))) continue;
        // A lone number is reported without a position; in longer values or matrices the element
        // is counted from 1 in storage order.
        if (n == 1 && !Rf_isMatrix(x))
            throw std::invalid_argument(std::string(name) +
                                        " must be a whole number in the int range, got " +
                                        toolkit::describe(d, 15));
        throw std::invalid_argument(std::string(name) +
                                    " must hold whole numbers in the int range: element " +
                                    std::to_string(i + 1) + " is " + toolkit::describe(d, 15));
    }
}

}  // namespace rexchange

int rtoint_(SEXP x) { return rtointfrom(x, false); }
int rtointclone_(SEXP x) { return rtointfrom(x, true); }
double rtodouble_(SEXP x) { return rtodoublefrom(x, false); }

std::string rtostring_(SEXP x) {
    // A CHARSXP is a single string element rather than a character vector, so Rf_isString would
    // reject it; it has to be handled first.
    if (TYPEOF(x) == CHARSXP) return CHAR(x);
    if (!Rf_isString(x) || Rf_length(x) != 1)
        throw Rcpp::not_compatible("Expecting a single string value: [type=%s; extent=%i].",
                                   Rf_type2char(TYPEOF(x)), Rf_length(x));
    return CHAR(STRING_ELT(x, 0));
}

namespace {

// The element storage of a coerced R value.
template <class T> const T* rvalues(SEXP v);
// The pointer leads into v itself, so v must stay protected for as long as the pointer is read.
template <> const double* rvalues<double>(SEXP v) { return REAL(v); }
template <> const int* rvalues<int>(SEXP v) { return INTEGER(v); }

// The element type of V selects the R storage type, so one template serves rows and columns of
// double or int. Constructing V from a const pointer copies the elements, so the result outlives
// the protected value v.
template <class V>
V rtovectorfrom(SEXP x, bool deep) {
    using T = typename V::elem_type;
    Rcpp::RObject v = rcoerced(x, Rcpp::traits::r_sexptype_traits<T>::rtype, deep);
    return V(rvalues<T>(v), Rf_xlength(v));
}

}  // namespace

arma::Col<double> rtoa_(SEXP x) { return rtovectorfrom<arma::Col<double> >(x, false); }
arma::Col<double> rtoaclone_(SEXP x) { return rtovectorfrom<arma::Col<double> >(x, true); }
arma::Row<double> rtorowa_(SEXP x) { return rtovectorfrom<arma::Row<double> >(x, false); }
arma::Row<double> rtorowaclone_(SEXP x) { return rtovectorfrom<arma::Row<double> >(x, true); }
arma::Col<int> rtoai_(SEXP x) { return rtovectorfrom<arma::Col<int> >(x, false); }
arma::Col<int> rtoaiclone_(SEXP x) { return rtovectorfrom<arma::Col<int> >(x, true); }

arma::Col<unsigned int> rtoauclone_(SEXP x) {
    // Reading as signed int first keeps negative values visible; converted straight to unsigned
    // they would wrap to huge indices. NA_INTEGER is the smallest int, so the same test catches
    // it. Indices are not shifted.
    arma::Col<int> v = rtovectorfrom<arma::Col<int> >(x, true);
    for (int value : v)
        if (value < 0)
            throw std::invalid_argument("Expecting non-negative indices: [value=" +
                                        (value == NA_INTEGER ? std::string("NA") : std::to_string(value)) + "].");
    return arma::conv_to<arma::Col<unsigned int> >::from(v);
}

namespace {

template <class T>
arma::Mat<T> rtomatrixfrom(SEXP x, bool deep) {
    Rcpp::RObject v = rcoerced(x, Rcpp::traits::r_sexptype_traits<T>::rtype, deep);
    // This must come before the dimensions are read: a plain vector has no dim attribute to take
    // them from.
    if (!Rf_isMatrix(v)) throw Rcpp::not_a_matrix();
    const int* dim = INTEGER(Rf_getAttrib(v, R_DimSymbol));
    return arma::Mat<T>(rvalues<T>(v), dim[0], dim[1]);
}

}  // namespace

arma::Mat<double> rtoA_(SEXP x) { return rtomatrixfrom<double>(x, false); }
arma::Mat<double> rtoAclone_(SEXP x) { return rtomatrixfrom<double>(x, true); }
arma::Mat<int> rtoAi_(SEXP x) { return rtomatrixfrom<int>(x, false); }
arma::Mat<int> rtoAiclone_(SEXP x) { return rtomatrixfrom<int>(x, true); }

namespace {

// Rcpp::unwindProtect passes its callback a single pointer, so object, name and value travel as an
// array in that order, which setrattribute must keep.
SEXP setattributecall(void* data) {
    SEXP* parts = static_cast<SEXP*>(data);
    Rf_setAttrib(parts[0], parts[1], parts[2]);
    return R_NilValue;
}

}  // namespace

namespace rexchange {

void setrattribute(SEXP x, SEXP name, SEXP value) {
    SEXP parts[3] = {x, name, value};
    Rcpp::unwindProtect(&setattributecall, parts);
}

}  // namespace rexchange
