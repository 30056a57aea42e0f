// The transformation matrix of a constraint elimination, S^-1 and Tm = S^-1 B, for every MPC
// instance: the sparse and the dense LU path compiled once.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "matrixlib/applympcscore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"

namespace ORVANE {
namespace Matrix {
namespace detail {

void OvBuildTransformation(const std::vector<double>& B, double ratio, int nnzB, int nnzS, int n, int m,
                           std::vector<double>& S, std::vector<double>& Tm, double tolerance) {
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
  const double tol = tolerance;
  Dense X;
  Dense P;
  if (ratio < 1.0 && n > 10) {
    // Sparse LU; entries at or below the tolerance are left out.
    // The entries of a rows x cols column-major block above the tolerance.
    const auto sparseBlock = [tol](const std::vector<double>& block, int rows, int cols, int expected) {
      std::vector<Eigen::Triplet<double, int>> triplets;
      triplets.reserve(static_cast<size_t>(expected));
      for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) {
          const double v = block[static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(rows)];
          if (std::abs(v) > tol) triplets.emplace_back(i, j, v);
        }
      Sparse sparse(rows, cols);
      sparse.setFromTriplets(triplets.begin(), triplets.end());
      return sparse;
    };
    const Sparse Ss = sparseBlock(S, n, n, nnzS);
    Eigen::SparseLU<Sparse, Eigen::COLAMDOrdering<int>> lu;
    lu.analyzePattern(Ss);
    lu.factorize(Ss);
    OV_CHECK(lu.info() == Eigen::Success, "The block S is singular");
    X = lu.solve(Dense::Identity(N, N));

    P = X * sparseBlock(B, n, m, nnzB);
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

}  // namespace detail
}  // namespace Matrix
}  // namespace ORVANE
