#ifndef OV_VIZUZARO_OVCSRKERNELS_H
#define OV_VIZUZARO_OVCSRKERNELS_H

// The CSR kernels of the preconditioners, as free functions over a read view of zero-based CSR
// arrays: diagonal positions, the triangle split, relaxation sweeps, the triangular
// substitutions and the diagonal scalings. The kernels take what they need prepared (diagonal
// positions, factors) as arguments and allocate nothing, so that a caller can prepare once at
// factorisation and apply many times. They test no arguments: the callers check sizes first.

#include <cmath>
#include <memory>
#include <vector>

#include "matrixlib/ovcsrmatrixcore.h"
#include "platform/ovmkl_csrsv.h"
#include "vizuzaro/ovlinpreconditioner/ovlinprecondtypes.h"

namespace ORVANE {
namespace Matrix {

// A read view of zero-based CSR arrays of `rows` rows (row i spans [rowPtr[i], rowPtr[i + 1])).
template <class T, class I>
struct OvCsrView {
  const I* rowPtr = nullptr;
  const I* colIdx = nullptr;
  const T* val = nullptr;
  I rows = 0;
};

// A core's arrays as a view; a matrix in uncompressed mode is read through a compressed copy
// that the holder keeps alive.
template <class T, class I>
class OvCompressedCsr {
 public:
  explicit OvCompressedCsr(const OvCSRMatrixCore<T, I>& A) : m_source(&A) {
    if (!A.isCompressed()) {
      m_copy.reset(new OvCSRMatrixCore<T, I>(A));
      m_copy->makeCompressed();
      m_source = m_copy.get();
    }
  }
  const OvCSRMatrixCore<T, I>& core() const { return *m_source; }
  OvCsrView<T, I> view() const {
    return {m_source->outerIndexPtr(), m_source->innerIndexPtr(), m_source->valuePtr(), m_source->rows()};
  }

 private:
  const OvCSRMatrixCore<T, I>* m_source;
  std::unique_ptr<OvCSRMatrixCore<T, I>> m_copy;
};

// The view of a matrix core that is known to be compressed (the triangles and factors the
// preconditioners build are).
template <class T, class I>
OvCsrView<T, I> OvCsrViewOf(const OvCSRMatrixCore<T, I>& m) {
  return {m.outerIndexPtr(), m.innerIndexPtr(), m.valuePtr(), m.rows()};
}

enum class OvTriangle { Lower, Upper };      // column <= row, column >= row
enum class OvDiagonal { Stored, Unit };      // divide by the stored diagonal, or take it as 1
enum class OvSweepDirection { Forward, Backward };

// ---- structure ------------------------------------------------------------------------------

// Whether the arrays hold `rows` well-formed rows inside nnz entries and cols columns.
template <class T, class I>
bool OvCsrArraysValid(const OvCsrView<T, I>& a, I nnz, I cols) {
  if (a.rowPtr[0] < 0) return false;
  for (I i = 0; i < a.rows; ++i) {
    if (a.rowPtr[i] > a.rowPtr[i + 1] || a.rowPtr[i + 1] > nnz) return false;
    for (I p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
      if (a.colIdx[p] < 0 || a.colIdx[p] >= cols) return false;
  }
  return true;
}

// For each row that stores its diagonal entry (i, i), its position in the arrays (the last one
// if stored twice); rows without one keep what pos held.
template <class T, class I, class P>
void OvCsrDiagonalPositions(const OvCsrView<T, I>& a, P* pos) {
  for (I i = 0; i < a.rows; ++i)
    for (I p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
      if (a.colIdx[p] == i) pos[i] = static_cast<P>(p);
}
// The same as a new vector, -1 for a row without a diagonal entry.
template <class T, class I>
std::vector<I> OvCsrDiagonalPositions(const OvCsrView<T, I>& a) {
  std::vector<I> pos(static_cast<size_t>(a.rows), I(-1));
  OvCsrDiagonalPositions(a, pos.data());
  return pos;
}

// Where a triangle with sorted rows keeps its diagonal: the last entry of a lower row, the
// first of an upper row; -1 for an empty row.
template <class T, class I>
std::vector<I> OvCsrRowEndPositions(const OvCsrView<T, I>& a, OvTriangle triangle) {
  std::vector<I> pos(static_cast<size_t>(a.rows), I(-1));
  for (I i = 0; i < a.rows; ++i)
    if (a.rowPtr[i] < a.rowPtr[i + 1]) pos[i] = triangle == OvTriangle::Lower ? a.rowPtr[i + 1] - 1 : a.rowPtr[i];
  return pos;
}

// The values at the given positions, `missing` where a position is -1.
template <class T, class I>
std::vector<T> OvCsrValuesAt(const OvCsrView<T, I>& a, const std::vector<I>& pos, T missing) {
  std::vector<T> d(pos.size(), missing);
  for (size_t i = 0; i < pos.size(); ++i)
    if (pos[i] >= 0) d[i] = a.val[pos[i]];
  return d;
}

// ---- the triangle split ---------------------------------------------------------------------

inline bool OvInTriangle(OvTriangle triangle, long long row, long long col) {
  return triangle == OvTriangle::Lower ? col <= row : col >= row;
}

// How many entries the triangle (the diagonal included) holds.
template <class T, class I>
I OvCsrTriangleCount(const OvCsrView<T, I>& a, OvTriangle triangle) {
  I count = 0;
  for (I i = 0; i < a.rows; ++i)
    for (I p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) count += OvInTriangle(triangle, i, a.colIdx[p]);
  return count;
}

// Copies the triangle, the diagonal included, in stored order into rowPtr (rows + 1 entries),
// colIdx and val (the triangle's count), every diagonal value times diagonalFactor and every
// other one times offDiagonalFactor. Returns the number of entries copied.
template <class T, class I>
I OvCsrSplitTriangle(const OvCsrView<T, I>& a, OvTriangle triangle, T offDiagonalFactor, T diagonalFactor,
                     I* rowPtr, I* colIdx, T* val) {
  I k = 0;
  rowPtr[0] = 0;
  for (I i = 0; i < a.rows; ++i) {
    for (I p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
      const I j = a.colIdx[p];
      if (!OvInTriangle(triangle, i, j)) continue;
      colIdx[k] = j;
      val[k++] = a.val[p] * (j == i ? diagonalFactor : offDiagonalFactor);
    }
    rowPtr[i + 1] = k;
  }
  return k;
}

// val (the view's values, writable) times factor off the diagonal.
template <class T, class I>
void OvCsrScaleOffDiagonal(const OvCsrView<T, I>& a, T* val, T factor) {
  for (I i = 0; i < a.rows; ++i)
    for (I p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
      if (a.colIdx[p] != i) val[p] *= factor;
}

// ---- diagonal scalings ----------------------------------------------------------------------

// Divides every entry (i, j) by d_j, so that the matrix becomes A D^-1. An entry whose d_j is
// below the guard keeps its value; returns how many did.
template <class T, class I>
I OvCsrDivideColumns(const OvCsrView<T, I>& a, T* val, const T* d, T tiny) {
  I small = 0;
  for (I i = 0; i < a.rows; ++i)
    for (I p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
      const T dj = d[a.colIdx[p]];
      if (tiny > std::abs(dj))
        ++small;
      else
        val[p] /= dj;
    }
  return small;
}

// The symmetric scaling S A S with S = diag(s): a_ij *= s_i s_j.
template <class T, class I>
void OvCsrScaleSymmetric(const OvCsrView<T, I>& a, T* val, const T* s) {
  for (I i = 0; i < a.rows; ++i)
    for (I p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) val[p] *= s[i] * s[a.colIdx[p]];
}

// ---- sweeps ---------------------------------------------------------------------------------

// One sweep over the rows of a matrix whose diagonal positions are known (-1: not stored). Row
// i (ascending forward, descending backward) reads the entries stored before its diagonal
// (forward) or after it (backward), the strictly lower or upper ones when the columns of each
// row ascend, s = sum of a_ij x_j (summed toward the diagonal: from the row's first entry
// forward, from its last backward, as the MKL layer's triangular solve sums), and sets
//     x_i = (b_i / rhsDivisor - omega s) / a_ii,
// without the division for a unit diagonal. With omega = rhsDivisor = 1 that is the triangular
// substitution; with 1 < omega < 2 a successive over-relaxation sweep. b may be x itself (an
// in-place sweep): b_i is read before x_i is written.
template <class T>
struct OvSweepRule {
  OvSweepDirection direction = OvSweepDirection::Forward;
  T omega = T(1);
  T rhsDivisor = T(1);
  OvDiagonal diagonal = OvDiagonal::Stored;
  // A diagonal below the guard (or not stored) skips the division: the row keeps the undivided
  // value, or, with this unset, x_i is not written at all.
  bool keepUndivided = false;
  T tiny = T(kOvPivotGuard);
};

namespace detail {
// Visits the rows in the sweep's order with the range of entries on its side of the diagonal:
// before it going forward, after it going backward (none when the row stores no diagonal).
template <class T, class I, class P, class Row>
void OvForEachSweepRow(const OvCsrView<T, I>& a, const P* diagPos, OvSweepDirection direction, Row&& row) {
  const I n = a.rows;
  const bool forward = direction == OvSweepDirection::Forward;
  for (I k = 0; k < n; ++k) {
    const I i = forward ? k : n - 1 - k;
    const I d = static_cast<I>(diagPos[i]);
    if (forward)
      row(i, d, a.rowPtr[i], d < 0 ? a.rowPtr[i] : d);
    else
      row(i, d, d < 0 ? a.rowPtr[i + 1] : d + 1, a.rowPtr[i + 1]);
  }
}
// The entries [begin, end) of a row in the order its sum takes them: forward from the first,
// backward from the last.
template <class I, class F>
void OvForEachTowardDiagonal(I begin, I end, OvSweepDirection direction, F&& entry) {
  if (direction == OvSweepDirection::Forward)
    for (I p = begin; p < end; ++p) entry(p);
  else
    for (I p = end; p-- > begin;) entry(p);
}
}  // namespace detail

// Returns how many rows met a diagonal below the guard.
template <class T, class I, class P>
I OvCsrSweep(const OvCsrView<T, I>& a, const P* diagPos, const T* b, T* x, const OvSweepRule<T>& rule) {
  I small = 0;
  detail::OvForEachSweepRow(a, diagPos, rule.direction, [&](I i, I d, I begin, I end) {
    T s = T(0);
    detail::OvForEachTowardDiagonal(begin, end, rule.direction, [&](I p) { s += a.val[p] * x[a.colIdx[p]]; });
    const T r = b[i] / rule.rhsDivisor - rule.omega * s;
    if (rule.diagonal == OvDiagonal::Unit) {
      x[i] = r;
    } else if (d < 0 || rule.tiny > std::abs(a.val[d])) {
      ++small;
      if (rule.keepUndivided) x[i] = r;
    } else {
      x[i] = r / a.val[d];
    }
  });
  return small;
}

// The half sweep of the symmetric over-relaxation with the diagonal scaled out:
//     x_i = b_i / rhsDivisor - omega sum(a_ij x_j / a_jj)
// over the same side of the diagonal as OvCsrSweep. A term whose a_jj is below the guard (or
// not stored) is left out of the sum; returns how many were.
template <class T, class I, class P>
I OvCsrScaledSweep(const OvCsrView<T, I>& a, const P* diagPos, const T* b, T* x, const OvSweepRule<T>& rule) {
  I small = 0;
  detail::OvForEachSweepRow(a, diagPos, rule.direction, [&](I i, I, I begin, I end) {
    T s = T(0);
    detail::OvForEachTowardDiagonal(begin, end, rule.direction, [&](I p) {
      const I j = a.colIdx[p];
      const I dj = static_cast<I>(diagPos[j]);
      if (dj < 0 || rule.tiny > std::abs(a.val[dj]))
        ++small;
      else
        s += a.val[p] * x[j] / a.val[dj];
    });
    x[i] = b[i] / rule.rhsDivisor - rule.omega * s;
  });
  return small;
}

// ---- triangular substitutions -----------------------------------------------------------------

// y = T^-1 x with the lower or upper triangle of the arrays (entries of the other triangle are
// ignored) through the MKL layer's triangular solve; a unit diagonal is taken as 1 and the
// stored one ignored. x is left unchanged; no pivot is tested.
template <class T, class I>
void OvCsrTriangularSolve(const OvCsrView<T, I>& t, OvTriangle triangle, OvDiagonal diagonal, const T* x, T* y) {
  const char transa[2] = {'N', '\0'};
  const char descra[5] = {'T', triangle == OvTriangle::Lower ? 'L' : 'U', diagonal == OvDiagonal::Unit ? 'U' : 'N',
                          'C', '\0'};
  const double alpha = 1.0;
  const int size = t.rows;
  ovmkl::mkl_dcsrsv(transa, &size, &alpha, descra, t.val, t.colIdx, t.rowPtr, t.rowPtr + 1, x, y);
}

inline OvDiagonal OvUnitDiagonalIf(bool unit) { return unit ? OvDiagonal::Unit : OvDiagonal::Stored; }

}  // namespace Matrix
}  // namespace ORVANE

#endif
