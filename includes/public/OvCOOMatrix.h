#ifndef OV_PUBLIC_OVCOOMATRIX_H
#define OV_PUBLIC_OVCOOMATRIX_H

// OvCOOMatrix<T, I>: a sparse matrix in coordinate form: parallel row, column and value arrays,
// one element per stored entry, with the matrix's row and column counts (32-bit). Entries at one
// position are allowed; the conversions to the compressed classes sum them.
//
// Through the sparse matrix interface the row-index array is the outer array and the column-index
// array the inner one; the matrix always reports itself compressed.
//
// Sharing. Copies and assignments refer to one shared core: changes through either are seen by
// both, and the core is released when the last object that refers to it goes.
//
// Storage. Arrays the matrix allocates (resize, push_back, setIdentity) are its own: they are
// freed when it allocates again and when its core is released. Arrays handed over with
// SetFromVectors stay the caller's; the matrix reads and writes them in place and never frees them.
//
// Index base. Entries are taken as zero-based when any stored row or column index is 0, otherwise
// as one-based; every conversion then checks each index against the matrix size.
//
// Exported instances: <float, int>, <double, int>, <double, long>, <int, OvInt64>,
// <double, OvInt64>, <float, OvInt64>.

#include "OvCSCMatrix.h"
#include "OvCSRMatrix.h"
#include "OvSparseMatrixI.h"
#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvCOOMatrixCore;

template <class T, class I>
class OV_API OvCOOMatrix : public OvSparseMatrixI<T, I> {
 public:
  using Core = OvCOOMatrixCore<T, I>;

  OvCOOMatrix();                              // 0 x 0, no arrays
  OvCOOMatrix(OvUInt64 rows, OvUInt64 cols);  // rows x cols, no arrays
  explicit OvCOOMatrix(OvUInt64 n);           // 0 x 0 sizes with n zero entries
  OvCOOMatrix(const OvCOOMatrix& other);      // shares other's core
  ~OvCOOMatrix() override;
  OvCOOMatrix& operator=(const OvCOOMatrix& other);  // shares other's core

  // ---- the sparse matrix interface ----
  bool isCompressed() override;    // always true
  void makeCompressed() override;  // nothing to do
  OvUInt64 rows() const override;
  OvUInt64 cols() const override;
  OvUInt64 nonZeros() const override;
  I* outerIndexPtr() override;  // row indices
  const I* outerIndexPtr() const override;
  I* innerIndexPtr() override;  // column indices
  const I* innerIndexPtr() const override;
  T* valuePtr() override;
  const T* valuePtr() const override;

  // ---- entries ----
  // Works on the caller's arrays in place; they stay the caller's.
  void SetFromVectors(I* row, I* col, T* value, OvUInt64 rows, OvUInt64 cols, OvUInt64 nnz);
  // n entries; the first ones are kept, new ones are zero.
  void resize(OvUInt64 n);
  void push_back(I r, I c, T v);
  void SetValue(OvUInt64 pos, I r, I c, T v);  // pos < nonZeros()
  // The value of the first entry stored at (r, c); for a position no entry holds, a zero that
  // belongs to no entry.
  T& operator()(OvUInt64 r, OvUInt64 c);
  void setIdentity();  // n zero-based diagonal entries of value 1

  // ---- conversions ----
  void COO2CSR(OvCSRMatrix<T, I>& target);
  void COO2CSC(OvCSCMatrix<T, I>& target);
  // This matrix as the lower triangle of a symmetric matrix; the full matrix into target.
  void LowerCOO2FullEigenCSR(OvCSRMatrix<T, I>& target);
  // Three new raw CSR arrays (freed by the caller with delete[]): zero-based row starts, column
  // indices in the entries' own base, sorted within each row; entries at one position stay apart.
  void COO2CSR(I** rowStarts, I** colIndices, T** values);

  // ---- printing (standard output) ----
  void print() const;
  void printTriplet();
  void printBlock(int r0, int c0, int nr, int nc);

  // The shared cell that holds the matrix's core.
  OvHandleCell<Core>* pimpl;
};

extern template class OvCOOMatrix<float, int>;
extern template class OvCOOMatrix<double, int>;
extern template class OvCOOMatrix<double, long>;
extern template class OvCOOMatrix<int, OvInt64>;
extern template class OvCOOMatrix<double, OvInt64>;
extern template class OvCOOMatrix<float, OvInt64>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
