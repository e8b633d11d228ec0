// The option members of a zelcsa bundle from a named R list.
#include "rexchange/rexchange.h"

// Every key is required; the first element carrying it is read.  Missing
// names, a missing key, a value that is not single or that cannot be coerced
// end the call with the R interface layer's message.
zelcsa makezelcsaoptfromlist_(Rcpp::List opts) {
    zelcsa c;
    c.sf = Rcpp::as<double>(opts["sf"]);
    c.trf = Rcpp::as<double>(opts["trf"]);
    c.it = Rcpp::as<double>(opts["it"]);
    c.cs = Rcpp::as<double>(opts["cs"]);
    c.cs2 = Rcpp::as<double>(opts["cs"]);
    c.epsln = Rcpp::as<double>(opts["epsln"]);
    c.sl = Rcpp::as<double>(opts["sl"]);
    c.ns = Rcpp::as<int>(opts["ns"]);
    c.mr = Rcpp::as<int>(opts["mr"]);
    c.co = Rcpp::as<int>(opts["co"]);
    c.printi = Rcpp::as<int>(opts["printi"]);
    return c;
}
