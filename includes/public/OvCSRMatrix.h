#ifndef OV_PUBLIC_OVCSRMATRIX_H
#define OV_PUBLIC_OVCSRMATRIX_H

// OvCSRMatrix<T, I>: the library's compressed-sparse-row matrix, the matrix type of its own
// iterative solvers and preconditioners. It is a handle: one pointer to a cell that owns the
// core, which owns the row-major storage and does all the work. Copies copy the entries; moves
// and Swap exchange cores. A moved-from matrix holds no core: it may be destroyed, assigned to,
// swapped or copied (the copy is 0 x 0).
//
// Arrays handed in are zero-based CSR arrays: rows + 1 row starts that never decrease, column
// indices inside [0, cols) and strictly increasing within each row, and column index and value
// arrays holding the entries the row starts name. They are checked and copied, never kept.
// Dimensions and indices pass through 32-bit counts, also in the 64-bit index instances.
//
// Exported instances: <float, int>, <double, int>, <float, long>, <double, long>,
// <double, OvInt64>, <std::complex<double>, int>. <float, OvInt64> and <int, OvInt64> carry only
// the array constructor, the destructor, the interface operations and the non-const operator().

#include <complex>
#include <vector>

#include "OvDenseVector.h"
#include "OvSparseMatrixI.h"
#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvCSRMatrixCore;
template <class T, class I>
class OvCSCMatrix;

template <class T, class I>
class OV_API OvCSRMatrix : public OvSparseMatrixI<T, I> {
 public:
  using M = OvCSRMatrix<T, I>;
  using Core = OvCSRMatrixCore<T, I>;
  using Vector = OvDenseVector<T>;

  // ---- construction, destruction, assignment ----
  OvCSRMatrix();                              // 0 x 0
  explicit OvCSRMatrix(I n);                  // n x n without entries
  OvCSRMatrix(I rows, I cols);                // rows x cols without entries
  // A copy of the caller's arrays; outerIndex[rows] - outerIndex[0] entries are copied, and nnz
  // (the length of innerIndex and values) must be at least outerIndex[rows].
  OvCSRMatrix(I rows, I cols, I nnz, const I* outerIndex, const I* innerIndex, const T* values);
  // Conversion from a compressed-column matrix; defined with that class.
  OvCSRMatrix(const OvCSCMatrix<T, I>& A);
  // Wraps a core that the library built; the matrix takes it over.
  explicit OvCSRMatrix(Core&& core);
  OvCSRMatrix(const M& other);
  OvCSRMatrix(M&& other);
  ~OvCSRMatrix() override;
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
  T operator()(OvUInt64 row, OvUInt64 col) const;  // stored value or 0; never inserts
  T Coeff(OvUInt64 row, OvUInt64 col) const;
  T& operator()(OvUInt64 row, OvUInt64 col);       // compresses, then inserts a 0 when absent
  T& CoeffReff(OvUInt64 row, OvUInt64 col);        // inserts a 0 when absent, no compression
  T& Insert(OvUInt64 row, OvUInt64 col);           // a new entry (must not be stored yet)

  // ---- sizes and storage ----
  OvUInt64 innerSize() const;
  OvUInt64 outerSize() const;
  void SetIdentity();
  void SetZero();
  void Reserve(OvUInt64 n);
  void Resize(OvUInt64 rows, OvUInt64 cols);
  void clear();

  // ---- filling from arrays ----
  void SetFromVector(const std::vector<I>& outer, const std::vector<I>& inner,
                     const std::vector<T>& values, OvUInt64 cols);
  void SetFromVector(const std::vector<I>& outer, const std::vector<I>& inner,
                     const std::vector<T>& values);
  void SetFromVector(const OvDenseVector<I>& outer, const OvDenseVector<I>& inner,
                     const OvDenseVector<T>& values, OvUInt64 cols);
  void SetFromVector(const OvDenseVector<I>& outer, const OvDenseVector<I>& inner,
                     const OvDenseVector<T>& values);
  void SetFromVecPtr(const I* outer, const I* inner, const T* values, OvUInt64 rows, OvUInt64 cols,
                     OvUInt64 nnz);
  // One triangle in coordinate form (index base start, 0 or 1), mirrored into a symmetric matrix.
  void SetFromUpperTriangleCOO(std::vector<T>& values, std::vector<I>& rowIdx,
                               std::vector<I>& colIdx, OvUInt64 rows, OvUInt64 cols, I start);
  void CSR2COO(std::vector<I>& rowIdx, std::vector<I>& colIdx, std::vector<T>& values,
               OvUInt64& nnz) const;

  // ---- reductions and printing ----
  T Norm() const;
  T SquaredNorm() const;
  T BlueNorm();
  T Sum();
  void Print(int width) const;
  void Print() const;

  // ---- new matrices ----
  M Transpose();
  M Adjoint();
  M UpperTri2Full();
  M LowerTri2Full();
  M UpperTriangular();
  M UpperTriangular() const;
  M LowerTriangular();
  M LowerTriangular() const;
  M block(OvUInt64 startRow, OvUInt64 startCol, OvUInt64 blockRows, OvUInt64 blockCols);
  M MultMat(const M& B) const;
  M operator*(const M& B) const;
  M operator*(T s) const;
  M operator/(T s) const;
  M operator+(const M& B) const;
  M operator-(M& B) const;

  // ---- in place and into an argument ----
  M& operator+=(M& B);
  M& operator-=(M& B);
  M& UpperTriangular(M& out) const;
  M& LowerTriangular(M& out) const;
  void DiagonalMat(M& out) const;
  void Diagonal2Vec(Vector& d) const;
  void blockKeep(OvUInt64 i, OvUInt64 j, OvUInt64 p, OvUInt64 q);
  void blockfill(OvUInt64 i, OvUInt64 j, OvUInt64 p, OvUInt64 q, const M& B);

  // ---- products with dense vectors ----
  Vector MultVec(const Vector& x) const;
  Vector operator*(const Vector& x) const;
  Vector& MultVec(const Vector& x, Vector& res) const;
  // The library's own row-parallel product (bit-equal to the sequential row sums).
  Vector& MultVecSpstd(const Vector& x, Vector& res) const;

  // The cell that owns the core; library code works on the core behind it.
  OvHandleCell<Core>* pimpl;
};

extern template class OvCSRMatrix<float, int>;
extern template class OvCSRMatrix<double, int>;
extern template class OvCSRMatrix<float, long>;
extern template class OvCSRMatrix<double, long>;
extern template class OvCSRMatrix<double, OvInt64>;
extern template class OvCSRMatrix<std::complex<double>, int>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
