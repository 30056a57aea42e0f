#ifndef OV_MATRIXLIB_APPLYMPCSTSM_H
#define OV_MATRIXLIB_APPLYMPCSTSM_H

// The transformation matrix of a constraint elimination: for a square block S (n x n, over the
// slave DOFs) and a block B (n x m, over the masters), S^-1 and Tm = S^-1 B, so that
// u_s = S^-1 g - Tm u_m. Both blocks and both results are column-major arrays (entry (i, j) at
// i + j * n) on both paths. Included by applympcscore.h.

#include <vector>

namespace ORVANE {
namespace Matrix {

namespace detail {
// The work of buildTsm for every instance (compiled once, in matrices_mpc_tsm.cpp); tolerance is
// the instance's drop tolerance widened to double.
void OvBuildTransformation(const std::vector<double>& B, double ratio, int nnzB, int nnzS, int n, int m,
                           std::vector<double>& S, std::vector<double>& Tm, double tolerance);
}  // namespace detail

template <class T, class I>
void MPCCore<T, I>::buildTsm(const std::vector<double>& B, double ratio, int nnzB, int nnzS, int n, int m,
                             std::vector<double>& S, std::vector<double>& Tm) const {
  detail::OvBuildTransformation(B, ratio, nnzB, nnzS, n, m, S, Tm, static_cast<double>(m_tolerance));
}

}  // namespace Matrix
}  // namespace ORVANE

#endif
