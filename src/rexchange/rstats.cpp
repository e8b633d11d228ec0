// Statistics computed by R: quantiles, means and standard deviations with
// missing values removed, Student-t quantiles, inefficiency factors and coda
// mcmc objects, by the functions of the namespaces of base, stats and coda
// (whatever the global environment and the search path hold).  Missing
// values are dropped with na.rm = TRUE (R's mean honours only a logical
// TRUE).  Evaluation goes through Rcpp_eval, so an R error arrives as an
// Rcpp::eval_error ("Evaluation error: <message>.") and an interrupt as an
// interruption exception.
#include "rexchange/internal.h"

#include <stdexcept>

namespace rexchange {

Rcpp::Environment namespaceenv(const std::string& name) {
    if (name == "base") return Rcpp::Environment(R_BaseNamespace);
    // base's own getNamespace (which loads the namespace when it is not
    // loaded), whatever the global environment binds to that name.
    Rcpp::Shield<SEXP> getnamespace(Rcpp::Environment(R_BaseNamespace).get("getNamespace"));
    Rcpp::Shield<SEXP> package(Rf_mkString(name.c_str()));
    Rcpp::Shield<SEXP> call(Rf_lang2(getnamespace, package));
    try {
        Rcpp::Shield<SEXP> env(Rcpp::Rcpp_eval(call, R_BaseEnv));
        return Rcpp::Environment(env);
    } catch (const Rcpp::eval_error&) {
        throw Rcpp::not_compatible("Cannot convert object to an environment: [type=%s; target=ENVSXP].",
                                   Rf_type2char(STRSXP));
    }
}

Rcpp::Function rfunction(const std::string& package, const std::string& fun) {
    // The binding in the namespace's own frame (a promise is forced); it must
    // be a function.
    return Rcpp::Function(namespaceenv(package).get(fun));
}

Rcpp::RObject callr(const std::string& package, const std::string& fun, Rcpp::List args) {
    Rcpp::Function f(rfunction(package, fun));
    Rcpp::Shield<SEXP> call(Rf_allocVector(LANGSXP, args.size() + 1));
    SETCAR(call, f);
    SEXP names = Rf_getAttrib(args, R_NamesSymbol);
    SEXP node = CDR(call);
    for (R_xlen_t i = 0; i < args.size(); ++i, node = CDR(node)) {
        SETCAR(node, args[i]);
        if (names != R_NilValue && CHAR(STRING_ELT(names, i))[0] != '\0')
            SET_TAG(node, Rf_installChar(STRING_ELT(names, i)));
    }
    Rcpp::Shield<SEXP> answer(Rcpp::Rcpp_eval(call, R_GlobalEnv));
    return Rcpp::RObject(answer);
}

}  // namespace rexchange

using rexchange::callr;

double quantiles_(arma::Col<double> x, double p) {
    return rtodouble_(callr("stats", "quantile", Rcpp::List::create(x, Rcpp::Named("probs") = p)));
}

arma::Col<double> quantile_(arma::Col<double> x, arma::Col<double> p) {
    return rtoaclone_(callr("stats", "quantile",
                            Rcpp::List::create(x, Rcpp::Named("probs") = p, Rcpp::Named("na.rm") = true)));
}

arma::Mat<double> quantilem_(arma::Mat<double> X, arma::Col<double> p) {
    arma::Mat<double> Q(X.n_cols, p.n_elem, arma::fill::zeros);
    for (arma::uword j = 0; j < X.n_cols; ++j) Q.row(j) = quantile_(X.col(j), p).t();
    return Q;
}

arma::Mat<double> quantile0_(arma::Col<double> x, int k) {
    if (k < 3) throw std::invalid_argument("quantile0_: the grid needs at least 3 points");
    // 0, then k - 2 equally spaced values from 0.1 to 0.9, then 1.
    arma::Col<double> g(k);
    g(0) = 0.0;
    for (int i = 0; i < k - 3; ++i) g(i + 1) = 0.1 + i * 0.8 / (k - 3);
    g(k - 2) = 0.9;
    g(k - 1) = 1.0;
    arma::Col<double> q =
        rtoa_(callr("stats", "quantile", Rcpp::List::create(x, Rcpp::Named("probs") = g,
                                                                    Rcpp::Named("na.rm") = true)));
    return arma::join_rows(g, q);
}

double meancna_(arma::Col<double> x) {
    return rtodouble_(callr("base", "mean", Rcpp::List::create(x, Rcpp::Named("na.rm") = true)));
}

double sdcna_(arma::Col<double> x) {
    return rtodouble_(callr("stats", "sd", Rcpp::List::create(x, Rcpp::Named("na.rm") = true)));
}

namespace {

template <class Statistic>
arma::Col<double> percolumn(const arma::Mat<double>& X, Statistic statistic) {
    arma::Col<double> out(X.n_cols);
    for (arma::uword j = 0; j < X.n_cols; ++j) out(j) = statistic(X.col(j));
    return out;
}

}  // namespace

arma::Col<double> meanmatcna_(arma::Mat<double> X) { return percolumn(X, meancna_); }

arma::Col<double> sdmatcna_(arma::Mat<double> X) { return percolumn(X, sdcna_); }

namespace {

arma::Col<double> qtstandard(double nu, const arma::Col<double>& p) {
    return rtoaclone_(callr("stats", "qt", Rcpp::List::create(p, nu)));
}

}  // namespace

arma::Col<double> qtg_(double mu, double s, double nu, arma::Col<double> p) {
    return mu + s * qtstandard(nu, p);
}

arma::Mat<double> qtgv_(arma::Col<double> mu, arma::Col<double> s, double nu, arma::Col<double> p) {
    arma::Row<double> q = qtstandard(nu, p).t();
    arma::Mat<double> out(mu.n_elem, q.n_elem);
    for (arma::uword i = 0; i < mu.n_elem; ++i) out.row(i) = mu(i) + s(i) * q;
    return out;
}

arma::Col<double> ineff_(arma::Mat<double> X) {
    arma::Col<double> ess = rtoaclone_(callr("coda", "effectiveSize", Rcpp::List::create(X)));
    arma::Col<double> draws(X.n_cols);
    draws.fill(static_cast<double>(X.n_rows));
    return draws / ess;
}

Rcpp::NumericMatrix mcmc_(arma::Mat<double> X) {
    const int G = static_cast<int>(X.n_cols);
    arma::Mat<double> D = X.t();
    return Rcpp::NumericMatrix(callr(
        "coda", "mcmc",
        Rcpp::List::create(D, Rcpp::Named("start") = 1, Rcpp::Named("end") = G, Rcpp::Named("thin") = 1)));
}
