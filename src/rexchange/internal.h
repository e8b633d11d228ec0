// Internals the R exchange shares between its files: attributes set with R's
// checks, R lists, the namespaces and functions of packages, and
// the probabilities of the summary tables.
#ifndef KORVEL_REXCHANGE_INTERNAL_H
#define KORVEL_REXCHANGE_INTERNAL_H

#include "rexchange/rexchange.h"

#include <string>

namespace rexchange {

// Sets an attribute with R's own checks; an R error raised by them leaves as
// an Rcpp::LongjumpException, so native destructors run before R resumes it.
void setrattribute(SEXP x, SEXP name, SEXP value);

// The value as an R list.
Rcpp::List rlist(SEXP L);

// The namespace of a package ("base", "stats", "coda"), loaded if need be;
// a package that cannot be loaded gives "Cannot convert object to an
// environment: [type=character; target=ENVSXP].".
Rcpp::Environment namespaceenv(const std::string& name);

// The function fun bound in the frame of package's namespace; anything else
// gives "Cannot convert object to a function: [type=<type>; ...]".
Rcpp::Function rfunction(const std::string& package, const std::string& fun);

// Evaluates the function fun of package's namespace with the elements of
// args as arguments (named elements as tagged arguments, in order).
Rcpp::RObject callr(const std::string& package, const std::string& fun, Rcpp::List args);

// The probabilities (0.5, 0.025, 0.975) of every summary table.
arma::Col<double> summaryprobs();

}  // namespace rexchange

#endif
