#ifndef OV_VIZUZARO_OVLINSPARSETRIANGLES_H
#define OV_VIZUZARO_OVLINSPARSETRIANGLES_H

// The lower and upper triangles (each with the diagonal) that the splitting and incomplete-LU
// kinds keep: built either from a matrix core (held in two cores) or from the SetPreCond arrays
// (held in six owned arrays). Exactly one of the two forms holds the triangles after a
// factorisation; the solves read whichever exists.

#include <memory>
#include <vector>

#include "matrixlib/ovcsrmatrixcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcore.h"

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

  bool HasLowerArrays() const { return m_lowerRowPtr && m_lowerColIdx && m_lowerVal; }
  bool HasUpperArrays() const { return m_upperRowPtr && m_upperColIdx && m_upperVal; }

  View Lower() const {
    if (HasLowerArrays()) return {m_lowerRowPtr.get(), m_lowerColIdx.get(), m_lowerVal.get(), m_lowerRows};
    return CoreView(m_lowerCore);
  }
  View Upper() const {
    if (HasUpperArrays()) return {m_upperRowPtr.get(), m_upperColIdx.get(), m_upperVal.get(), m_upperRows};
    return CoreView(m_upperCore);
  }
  T* LowerValues() { return HasLowerArrays() ? m_lowerVal.get() : m_lowerCore.valuePtr(); }
  T* UpperValues() { return HasUpperArrays() ? m_upperVal.get() : m_upperCore.valuePtr(); }

  // The two triangles of A (compressed, columns ascending in each row).
  void FromMatrix(const MatrixCore& A) {
    A.LowerTriangular(m_lowerCore);
    A.UpperTriangular(m_upperCore);
  }

  // Both array sizes after a split into `half` entries per triangle.
  void SetArraySizes(int rows, int cols, int half) {
    m_lowerRows = m_upperRows = rows;
    m_lowerCols = m_upperCols = cols;
    m_lowerNnz = m_upperNnz = half;
  }

  // Every entry off the diagonal of both triangles times w (the relaxed parts of SOR).
  void Relax(double w) {
    RelaxTriangle(Lower(), LowerValues(), w);
    RelaxTriangle(Upper(), UpperValues(), w);
  }

  // Divides every lower entry (i, j), the diagonal included, by the upper triangle's a_jj, so
  // that the lower triangle becomes I + L D^-1. An entry whose a_jj is below the guard (or not
  // stored) keeps its value; the number of such entries is returned.
  int ScaleLowerByUpperDiagonal(double tiny) {
    const std::vector<T> d = UpperDiagonal();
    const View L = Lower();
    T* val = LowerValues();
    int small = 0;
    for (int i = 0; i < L.rows; ++i)
      for (I p = L.rowPtr[i]; p < L.rowPtr[i + 1]; ++p) {
        const T djj = d[L.colIdx[p]];
        if (tiny > std::abs(djj))
          ++small;
        else
          val[p] /= djj;
      }
    return small;
  }

  // The diagonal of each row of the upper triangle, found by its column; 0 for a row that
  // stores none.
  std::vector<T> UpperDiagonal() const { return Diagonal(Upper()); }
  std::vector<T> LowerDiagonal() const { return Diagonal(Lower()); }

  // Position of each row's diagonal entry in a triangle, -1 for a row that stores none.
  static std::vector<I> DiagonalPositions(const View& v) {
    std::vector<I> pos(static_cast<size_t>(v.rows), I(-1));
    for (int i = 0; i < v.rows; ++i)
      for (I p = v.rowPtr[i]; p < v.rowPtr[i + 1]; ++p)
        if (v.colIdx[p] == i) pos[i] = p;
    return pos;
  }

 private:
  static View CoreView(const MatrixCore& m) {
    return {m.outerIndexPtr(), m.innerIndexPtr(), m.valuePtr(), m.rows()};
  }
  static std::vector<T> Diagonal(const View& v) {
    std::vector<T> d(static_cast<size_t>(v.rows), T(0));
    for (int i = 0; i < v.rows; ++i)
      for (I p = v.rowPtr[i]; p < v.rowPtr[i + 1]; ++p)
        if (v.colIdx[p] == i) d[i] = v.val[p];
    return d;
  }
  static void RelaxTriangle(const View& v, T* val, double w) {
    for (int i = 0; i < v.rows; ++i)
      for (I p = v.rowPtr[i]; p < v.rowPtr[i + 1]; ++p)
        if (v.colIdx[p] != i) val[p] = static_cast<T>(val[p] * w);
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
