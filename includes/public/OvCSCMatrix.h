#ifndef OV_PUBLIC_OVCSCMATRIX_H
#define OV_PUBLIC_OVCSCMATRIX_H

// OvCSCMatrix<T, I>: the library's compressed-sparse-column matrix. It is a handle: one pointer
// to a cell that owns the core, which owns the column-major storage and does all the work. Copies
// copy the entries; moves and Swap exchange cores. A moved-from matrix holds no core: it may be
// destroyed, assigned to or from, swapped or copied (the copy is 0 x 0); its element accessors
// fail the check "this->pimpl->core".
//
// Arrays handed in are zero-based column-compressed arrays: cols + 1 column starts that never
// decrease, row indices inside [0, rows) and strictly increasing within each column. They are
// checked and copied, never kept. Dimensions pass through 32-bit counts in every instance.
//
// Exported instances: <float, int>, <double, int>, <double, long>, <double, OvInt64>,
// <std::complex<double>, int>, <float, OvInt64> and <OvInt64, OvInt64> (integer arithmetic:
// integer division, which refuses a zero divisor, and a truncated integer norm).

#include <complex>
#include <vector>

#include "OvDenseVector.h"
#include "OvSparseMatrixI.h"
#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvCSCMatrixCore;
template <class T, class I>
class OvCSRMatrix;

template <class T, class I>
class OV_API OvCSCMatrix : public OvSparseMatrixI<T, I> {
 public:
  using M = OvCSCMatrix<T, I>;
  using Core = OvCSCMatrixCore<T, I>;
  using Vector = OvDenseVector<T>;

  // ---- construction, destruction, assignment ----
  OvCSCMatrix();                // 0 x 0
  explicit OvCSCMatrix(I n);    // n x n without entries
  OvCSCMatrix(I rows, I cols);  // rows x cols without entries
  // A copy of the caller's arrays: column j holds entries outerIndex[j] to outerIndex[j+1] - 1.
  OvCSCMatrix(OvUInt64 rows, OvUInt64 cols, OvUInt64 nnz, const I* outerIndex, const I* innerIndex,
              const T* values);
  // Conversion from a compressed-row matrix: the same entries, each column in ascending row order.
  OvCSCMatrix(const OvCSRMatrix<T, I>& A);
  OvCSCMatrix(const M& other);
  OvCSCMatrix(M&& other);
  ~OvCSCMatrix() override;
  M& operator=(const M& other);
  M& operator=(M&& other);
  void Swap(M& other);

  // ---- the sparse matrix interface ----
  bool isCompressed() override;
  void makeCompressed() override;
  OvUInt64 rows() const override;
  OvUInt64 cols() const override;
  OvUInt64 nonZeros() const override;
  I* outerIndexPtr() override;
  const I* outerIndexPtr() const override;
  I* innerIndexPtr() override;
  const I* innerIndexPtr() const override;
  T* valuePtr() override;
  const T* valuePtr() const override;

  // ---- element access ----
  T operator()(OvUInt64 row, OvUInt64 col) const;  // 0 where nothing is stored
  T Coeff(OvUInt64 row, OvUInt64 col) const;
  T& operator()(OvUInt64 row, OvUInt64 col);  // checked; inserts a zero entry when absent
  T& CoeffReff(OvUInt64 row, OvUInt64 col);   // inserts a zero entry when absent
  T& Insert(OvUInt64 row, OvUInt64 col);      // a new zero entry; must not be stored yet

  // ---- storage and shape ----
  void Resize(OvUInt64 rows, OvUInt64 cols);  // keeps the entries when the size does not change
  void Clear();
  void SetZeros();
  void SetIdentity();
  void Reserve(OvUInt64 n);
  void Reserve(const std::vector<int>& sizes);  // one count per column; leaves it uncompressed
  void Uncompressed();
  // The symmetric matrix of the listed entries (base `start`, 0 or 1), off-diagonal ones mirrored.
  void SetFromUpperTriangleCOO(std::vector<T>& values, std::vector<I>& rowIdx,
                               std::vector<I>& colIdx, OvUInt64 rows, OvUInt64 cols, I start);
  OvUInt64 innerSize() const;
  OvUInt64 outerSize() const;

  // ---- reductions ----
  T Sum();
  T Norm() const;

  // ---- new matrices ----
  M Transpose();
  M Adjoint();
  M MultMat(const M& B) const;
  M operator+(const M& B) const;
  M operator-(const M& B) const;
  M operator*(T s) const;
  M operator/(T s) const;
  M& operator+=(const M& B);
  M& operator-=(const M& B);

  // ---- products with dense vectors ----
  Vector MultVec(const Vector& x) const;
  Vector operator*(const Vector& x) const;

  // ---- printing (standard output) ----
  void Print(int width) const;  // the raw arrays and a dense picture, left-aligned in `width`
  void Print() const;           // Eigen's storage listing and dense picture

  // The cell that owns the core; library code works on the core behind it.
  OvHandleCell<Core>* pimpl;

 private:
  explicit OvCSCMatrix(Core&& core);  // wraps a result core
};

extern template class OvCSCMatrix<float, int>;
extern template class OvCSCMatrix<double, int>;
extern template class OvCSCMatrix<double, long>;
extern template class OvCSCMatrix<double, OvInt64>;
extern template class OvCSCMatrix<std::complex<double>, int>;
extern template class OvCSCMatrix<float, OvInt64>;
extern template class OvCSCMatrix<OvInt64, OvInt64>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
