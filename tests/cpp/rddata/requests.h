// Data-set requests shared by the builder suites: a running variable drawn
// uniformly on (-1, 1) with one cut-off at 0, or on (-1, 2) with cut-offs at
// 0 and 1; three far and three near knots a segment, one observation at
// least per interval.
#ifndef KORVEL_TEST_RDREQUESTS_H
#define KORVEL_TEST_RDREQUESTS_H

#include "harness.h"

#include <string>

struct rdrequest {
    arma::vec z, tau, p, beta0, gscale;
    arma::Col<int> mz, mzdel, nminfar, nminnear;
    int quant = 0;
};

inline rdrequest rdrequestfor(const std::string& draw, const arma::vec& tau) {
    rdrequest r;
    r.z = rh::vec(draw);
    r.tau = tau;
    const arma::uword S = tau.n_elem + 1;
    r.p = arma::vec(S, arma::fill::value(0.5));
    r.mz = r.mzdel = arma::Col<int>(S, arma::fill::value(3));
    r.nminfar = r.nminnear = arma::Col<int>(S, arma::fill::ones);
    r.beta0 = arma::vec(2 * S, arma::fill::zeros);
    r.gscale = arma::vec(S, arma::fill::ones);
    return r;
}

inline rdrequest rdonecutoff(int n, int seed) {
    rh::set_seed(seed);
    rdrequest r = rdrequestfor("runif(" + std::to_string(n) + ", -1, 1)", {0});
    r.beta0 = {0.5, -0.25, 1.5, 2.0};
    return r;
}

inline rdrequest rdtwocutoffs(int seed) {
    rh::set_seed(seed);
    return rdrequestfor("runif(900, -1, 2)", {0, 1});
}

#endif
