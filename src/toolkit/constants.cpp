// Constant matrices, sequences, sizes of objects and element-type conversions.
#include "toolkit/toolkit.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

using korvel::detail::checksize;

// Supplies sizes, filled vectors and matrices, sequences and element-type conversions as free
// functions that share no state, so they can be called in any order. A length asked for as an int
// goes through checksize, along with the routine's name, before Armadillo allocates. The running
// sequences meet in runningseq, which picks the double or int overload of runningnext by element
// type. The conversions from double to int meet in truncatetoint, so both follow one range rule.
int rows_(arma::Mat<double> x) { return static_cast<int>(x.n_rows); }
int rows_(arma::Col<double> x) { return static_cast<int>(x.n_rows); }
int rows_(arma::Col<unsigned int> x) { return static_cast<int>(x.n_rows); }
int rows_(arma::Col<int> x) { return static_cast<int>(x.n_rows); }
int cols_(arma::Mat<double> x) { return static_cast<int>(x.n_cols); }
// The length plays no part, so an empty vector also counts as one column.
int cols_(arma::Col<double>) { return 1; }

arma::Col<double> zeros_(int n) {
    return arma::Col<double>(checksize(n, "zeros_()"), arma::fill::zeros);
}

arma::Row<double> zerosr_(int n) {
    return arma::Row<double>(checksize(n, "zerosr_()"), arma::fill::zeros);
}

arma::Mat<double> zeros_(int r, int c) {
    return arma::Mat<double>(checksize(r, "zeros_()"), checksize(c, "zeros_()"),
                             arma::fill::zeros);
}

arma::Col<double> ones_(int n) {
    return arma::Col<double>(checksize(n, "ones_()"), arma::fill::ones);
}

arma::Row<double> onesr_(int n) {
    return arma::Row<double>(checksize(n, "onesr_()"), arma::fill::ones);
}

arma::Mat<double> ones_(int r, int c) {
    return arma::Mat<double>(checksize(r, "ones_()"), checksize(c, "ones_()"),
                             arma::fill::ones);
}

arma::Mat<double> eye_(int n) {
    // Checked once and used for both dimensions, which keeps the result square.
    const arma::uword size = checksize(n, "eye_()");
    return arma::Mat<double>(size, size, arma::fill::eye);
}

arma::Mat<std::complex<double> > eyecx_(int n) {
    const arma::uword size = checksize(n, "eyecx_()");
    return arma::Mat<std::complex<double> >(size, size, arma::fill::eye);
}

// Armadillo's linspace: element i is a + i*(b - a)/(n - 1), the last is b
// itself, and a single value is b.
arma::Mat<double> seqa_(double a, double b, int n) {
    return arma::linspace<arma::Mat<double> >(a, b, checksize(n, "seqa_()"));
}

arma::Col<double> seqav_(double a, double b, int n) {
    return arma::linspace<arma::Col<double> >(a, b, checksize(n, "seqav_()"));
}

// Evenly spaced ints with both ends included; inner elements are truncated toward zero. For
// example, seqa_(0, 10, 4) has spacing 3.33 and gives 0, 3, 6, 10.
arma::Col<int> seqa_(int a, int b, int n) {
    const arma::uword size = checksize(n, "seqa_()");
    arma::Col<int> out(size);
    // Must come before size - 1, which would wrap around for an unsigned zero.
    if (size == 0) return out;
    // The end is stored directly, because a computed value a hair below b would truncate to the
    // wrong int. With n = 1 this is the sole element, so the result is b and not a.
    out(size - 1) = b;
    if (size >= 2) {
        // The difference of two ints is exact in double.
        const double d = (static_cast<double>(b) - static_cast<double>(a)) /
                         static_cast<double>(size - 1);
        // Stops one short of the end so that the b stored above stays as it is.
        for (arma::uword i = 0; i + 1 < size; ++i)
            out(i) = static_cast<int>(static_cast<double>(i) * d + a);
    }
    return out;
}

// Next element of a running sum; an int sum leaving the int range is refused.
double runningnext(double prev, double b, const char*) { return prev + b; }

int runningnext(int prev, int b, const char* routine) {
    int next;
    // The builtin reports overflow instead of leaving it undefined: 2147483647 plus 1 throws here,
    // and next is returned only when the sum fits.
    if (__builtin_add_overflow(prev, b, &next))
        throw std::overflow_error(std::string(routine) + ": the sequence leaves the int range");
    return next;
}

// a, a + b, a + 2b, ... as a running sum; n = 0 fails on the first element.
template <class T>
arma::Col<T> runningseq(T a, T b, arma::uword n, const char* routine) {
    arma::Col<T> out(n);
    out.row(0) = a;
    // Each element builds on the one before it, so the loop must run upwards. For doubles the
    // rounding of each addition carries forward: ten steps of 0.1 from 0 end at
    // 0.9999999999999999, where 10 * 0.1 is 1.
    for (arma::uword i = 1; i < n; ++i) out(i) = runningnext(out(i - 1), b, routine);
    return out;
}

arma::Col<int> seqaby_(int a, int b, int n) {
    return runningseq(a, b, checksize(n, "seqaby_()"), "seqaby_()");
}

arma::Col<double> seqaby_(double a, double b, int n) {
    return runningseq(a, b, checksize(n, "seqaby_()"), "seqaby_()");
}

arma::Col<int> seqai_(int a, int b, int n) {
    const arma::uword size = checksize(n, "seqai_()");
    // Unlike seqaby_, a count of zero gives an empty vector here, since runningseq needs at least
    // one element.
    if (size == 0) return arma::Col<int>();
    return runningseq(a, b, size, "seqai_()");
}

// Truncation toward zero of a value that must be a number inside the int range.
int truncatetoint(double v, const char* routine) {
    // The open bounds lie one beyond the int range because truncation pulls fractions back in:
    // 2147483647.9 becomes 2147483647. NaN fails both comparisons, so the negated test catches it
    // too. The test has to precede the cast, which is undefined for values that do not fit.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        throw std::invalid_argument(std::string(routine) +
                                    ": element is NaN or outside the range of int");
    return static_cast<int>(v);
}

arma::Mat<int> mattoimat_(arma::Mat<double> x) {
    arma::Mat<int> out(x.n_rows, x.n_cols);
    // One linear index serves both matrices, as their shapes agree. 2.9 becomes 2 and -2.9 becomes
    // -2.
    for (arma::uword i = 0; i < x.n_elem; ++i) out(i) = truncatetoint(x(i), "mattoimat_()");
    return out;
}

arma::Col<int> vectoivec_(arma::Col<double> x) {
    arma::Col<int> out(x.n_elem);
    for (arma::uword i = 0; i < x.n_elem; ++i) out(i) = truncatetoint(x(i), "vectoivec_()");
    return out;
}

arma::Mat<unsigned int> imattoumat_(arma::Mat<int> x) {
    arma::Mat<unsigned int> out(x.n_rows, x.n_cols);
    // Negative elements are clamped to 0; a bare cast of -3 would wrap to 4294967293.
    for (arma::uword i = 0; i < x.n_elem; ++i)
        out(i) = x(i) < 0 ? 0u : static_cast<unsigned int>(x(i));
    return out;
}

double rectangle(double a, double b) { return a * b; }

// 4/3 pi r^3
double sphere::volume() { return std::pow(r, 3) * 12.566370614359172 / 3; }
