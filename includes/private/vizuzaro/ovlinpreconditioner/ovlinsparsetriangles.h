#ifndef OV_VIZUZARO_OVLINSPARSETRIANGLES_H
#define OV_VIZUZARO_OVLINSPARSETRIANGLES_H

// The lower and upper triangles (each with the diagonal) that the splitting and incomplete-LU
// kinds keep: built either from a matrix core (held in two cores) or from the SetPreCond arrays
// (held in six owned arrays). Exactly one of the two forms holds the triangles after a
// factorisation; the solves read whichever exists. Beside them, the prepared solves of the two
// triangles (built once the factors are final, dropped whenever the triangles are rebuilt).

#include <algorithm>
#include <memory>
#include <vector>

#include "matrixlib/ovcsrmatrixcore.h"
#include "vizuzaro/ovlinpreconditioner/ovcsrkernels.h"
#include "vizuzaro/ovlinpreconditioner/ovtrisolveplan.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
struct OvLinSparseTriangles {
  using MatrixCore = OvCSRMatrixCore<T, I>;
  using View = OvCsrView<T, I>;

  int m_lowerRows = 0, m_lowerCols = 0, m_lowerNnz = 0;
  int m_upperRows = 0, m_upperCols = 0, m_upperNnz = 0;
  std::unique_ptr<I[]> m_lowerRowPtr, m_lowerColIdx;
  std::unique_ptr<T[]> m_lowerVal;
  std::unique_ptr<I[]> m_upperRowPtr, m_upperColIdx;
  std::unique_ptr<T[]> m_upperVal;
  MatrixCore m_lowerCore;
  MatrixCore m_upperCore;
  // The solves with the lower and upper triangles, once BuildPlans has run on the final factors.
  OvTriSolvePlan<T, I> m_lowerPlan;
  OvTriSolvePlan<T, I> m_upperPlan;

  bool HasLowerArrays() const { return m_lowerRowPtr && m_lowerColIdx && m_lowerVal; }
  bool HasUpperArrays() const { return m_upperRowPtr && m_upperColIdx && m_upperVal; }

  View Lower() const {
    if (HasLowerArrays()) return {m_lowerRowPtr.get(), m_lowerColIdx.get(), m_lowerVal.get(), m_lowerRows};
    return OvCsrViewOf(m_lowerCore);
  }
  View Upper() const {
    if (HasUpperArrays()) return {m_upperRowPtr.get(), m_upperColIdx.get(), m_upperVal.get(), m_upperRows};
    return OvCsrViewOf(m_upperCore);
  }
  T* LowerValues() { return HasLowerArrays() ? m_lowerVal.get() : m_lowerCore.valuePtr(); }
  T* UpperValues() { return HasUpperArrays() ? m_upperVal.get() : m_upperCore.valuePtr(); }

  // The two triangles of A (compressed, columns ascending in each row).
  void FromMatrix(const MatrixCore& A) {
    ClearPlans();
    A.LowerTriangular(m_lowerCore);
    A.UpperTriangular(m_upperCore);
  }

  // Both triangles of arrays a (rows x cols) whose triangles hold `half` entries each, in stored
  // order, the values off the diagonal times offDiagonalFactor.
  void FromArrays(const View& a, int cols, int half, T offDiagonalFactor) {
    ClearPlans();
    const size_t width = static_cast<size_t>(std::max(half, 1));
    m_lowerRowPtr.reset(new I[a.rows + 1]);
    m_upperRowPtr.reset(new I[a.rows + 1]);
    m_lowerColIdx.reset(new I[width]);
    m_upperColIdx.reset(new I[width]);
    m_lowerVal.reset(new T[width]);
    m_upperVal.reset(new T[width]);
    OvCsrSplitTriangle(a, OvTriangle::Lower, offDiagonalFactor, T(1), m_lowerRowPtr.get(), m_lowerColIdx.get(),
                       m_lowerVal.get());
    OvCsrSplitTriangle(a, OvTriangle::Upper, offDiagonalFactor, T(1), m_upperRowPtr.get(), m_upperColIdx.get(),
                       m_upperVal.get());
    m_lowerRows = m_upperRows = a.rows;
    m_lowerCols = m_upperCols = cols;
    m_lowerNnz = m_upperNnz = half;
  }

  // Prepares the solves with both triangles as they stand (after every change to their values).
  void BuildPlans() {
    m_lowerPlan.Build(Lower(), OvTriangle::Lower);
    m_upperPlan.Build(Upper(), OvTriangle::Upper);
  }
  void ClearPlans() {
    m_lowerPlan.Clear();
    m_upperPlan.Clear();
  }

  // Every entry off the diagonal of both triangles times w (the relaxed parts of SOR).
  void Relax(T w) {
    OvCsrScaleOffDiagonal(Lower(), LowerValues(), w);
    OvCsrScaleOffDiagonal(Upper(), UpperValues(), w);
  }

  // Divides every lower entry (i, j), the diagonal included, by the upper triangle's a_jj, so
  // that the lower triangle becomes I + L D^-1. An entry whose a_jj is below the guard (or not
  // stored) keeps its value; the number of such entries is returned.
  I ScaleLowerByUpperDiagonal(T tiny) {
    const std::vector<T> d = UpperDiagonal();
    return OvCsrDivideColumns(Lower(), LowerValues(), d.data(), tiny);
  }

  // The diagonal of each upper row, found by its column; 0 for a row that stores none.
  std::vector<T> UpperDiagonal() const { return Diagonal(Upper()); }

 private:
  static std::vector<T> Diagonal(const View& v) { return OvCsrValuesAt(v, OvCsrDiagonalPositions(v), T(0)); }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
