#ifndef OV_MATRIXLIB_APPLYMPCSTSM_H
#define OV_MATRIXLIB_APPLYMPCSTSM_H

// The transformation matrix of a constraint elimination: for a square block S (n x n, over the
// slave DOFs) and a block B (n x m, over the masters), S^-1 and Tm = S^-1 B, so that
// u_s = S^-1 g - Tm u_m. Both blocks and both results are column-major arrays (entry (i, j) at
// i + j * n) on both paths. Included by applympcscore.h.

#include <cmath>
#include <vector>

namespace ORVANE {
namespace Matrix {

template <class T, class I>
void MPCCore<T, I>::buildTsm(const std::vector<double>& B, double ratio, int nnzB, int nnzS, int n, int m,
                             std::vector<double>& S, std::vector<double>& Tm) const {
  OV_CHECK(n >= 0 && m >= 0 && nnzB >= 0 && nnzS >= 0, "The block sizes and entry counts must not be negative");
  const size_t nn = static_cast<size_t>(n) * static_cast<size_t>(n);
  const size_t nm = static_cast<size_t>(n) * static_cast<size_t>(m);
  OV_CHECK(S.size() >= nn, "The S block holds fewer than n * n values");
  OV_CHECK(B.size() >= nm, "The B block holds fewer than n * m values");
  OV_CHECK(Tm.size() >= nm, "The Tm block has room for fewer than n * m values");
  if (n == 0) return;

  using Dense = Eigen::MatrixXd;
  using DenseMap = Eigen::Map<const Dense>;
  using Sparse = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
  const Eigen::Index N = n;
  const Eigen::Index Mc = m;
  const double tol = static_cast<double>(m_tolerance);
  Dense X;
  Dense P;
  if (ratio < 1.0 && n > 10) {
    // Sparse LU; entries at or below the tolerance are left out.
    std::vector<Eigen::Triplet<double, int>> triplets;
    triplets.reserve(static_cast<size_t>(nnzS));
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const double v = S[static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(n)];
        if (std::abs(v) > tol) triplets.emplace_back(i, j, v);
      }
    Sparse Ss(N, N);
    Ss.setFromTriplets(triplets.begin(), triplets.end());
    Eigen::SparseLU<Sparse, Eigen::COLAMDOrdering<int>> lu;
    lu.analyzePattern(Ss);
    lu.factorize(Ss);
    OV_CHECK(lu.info() == Eigen::Success, "The block S is singular");
    X = lu.solve(Dense::Identity(N, N));

    std::vector<Eigen::Triplet<double, int>> bTriplets;
    bTriplets.reserve(static_cast<size_t>(nnzB));
    for (int k = 0; k < m; ++k)
      for (int j = 0; j < n; ++j) {
        const double v = B[static_cast<size_t>(j) + static_cast<size_t>(k) * static_cast<size_t>(n)];
        if (std::abs(v) > tol) bTriplets.emplace_back(j, k, v);
      }
    Sparse Bs(N, Mc);
    Bs.setFromTriplets(bTriplets.begin(), bTriplets.end());
    P = X * Bs;
  } else {
    // Dense partial-pivoting LU. A pivot that rounding alone can explain (at most n * eps times
    // the block's largest entry) marks S as singular.
    const DenseMap Sm(S.data(), N, N);
    const Eigen::PartialPivLU<Dense> lu(Sm);
    const double largest = Sm.cwiseAbs().maxCoeff();
    const double smallestPivot = lu.matrixLU().diagonal().cwiseAbs().minCoeff();
    OV_CHECK(largest > 0.0 && smallestPivot > static_cast<double>(n) * DBL_EPSILON * largest,
             "The block S is singular");
    X = lu.inverse();
    P = X * DenseMap(B.data(), N, Mc);
  }
  OV_CHECK(X.allFinite() && P.allFinite(), "The block S is singular");
  std::copy(P.data(), P.data() + P.size(), Tm.begin());
  std::copy(X.data(), X.data() + X.size(), S.begin());
}

}  // namespace Matrix
}  // namespace ORVANE

#endif
