// Random order: permutations of an index vector and of the rows of a matrix,
// and random partitions of the positions 0..n-1 into blocks.
#include "distributions/distributions.h"

#include <stdexcept>
#include <string>
#include <vector>

arma::Col<unsigned int> rndper_(arma::Col<unsigned int> v) {
    // Fisher-Yates from the end: position i - 1 is swapped with a uniform
    // position among the first i.
    for (arma::uword i = v.n_elem; i > 1;) {
        arma::uword j = static_cast<arma::uword>(std::ceil(i * rndu_()));
        --i;
        std::swap(v(j - 1), v(i));
    }
    return v;
}

arma::Mat<double> rndper_(arma::Mat<double> X) {
    arma::uword n = X.n_rows;
    arma::Mat<double> Y = arma::join_rows(arma::linspace<arma::Col<double> >(1, n, n), X);
    for (arma::uword i = n; i-- > 0;) {
        double u = rndu_(1, 1)(0);
        arma::uword j = static_cast<arma::uword>(std::ceil((i + 1) * u)) - 1;
        Y.swap_rows(j, i);
    }
    return Y;
}

std::vector<arma::uword> rng::blockstarts(const char* routine, int n, double p) {
    if (n < 1) throw std::invalid_argument(std::string(routine) + ": n must be at least 1");
    std::vector<arma::uword> starts{0};
    for (int i = 1; i < n; ++i)
        if (p > rndu_()) starts.push_back(i);
    starts.push_back(n);
    return starts;
}

arma::field<arma::Col<unsigned int> > rng::randomblocks(const char* routine, int n, double p,
                                                        bool sorted) {
    std::vector<arma::uword> starts = blockstarts(routine, n, p);
    arma::Col<unsigned int> order =
        rndper_(arma::conv_to<arma::Col<unsigned int> >::from(seqai_(0, 1, n)));
    arma::field<arma::Col<unsigned int> > blocks(1, starts.size() - 1);
    for (arma::uword b = 0; b + 1 < starts.size(); ++b) {
        blocks(b) = order.rows(starts[b], starts[b + 1] - 1);
        if (sorted) blocks(b) = arma::sort(blocks(b));
    }
    return blocks;
}

arma::field<arma::Col<unsigned int> > rndblocks_(int n, double p) {
    return rng::randomblocks("rndblocks_", n, p, true);
}

arma::field<arma::Col<unsigned int> > rndblock_(int n, double p) {
    return rng::randomblocks("rndblock_", n, p, false);
}
