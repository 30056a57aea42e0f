#ifndef OV_PUBLIC_OVDENSEMATRIX_H
#define OV_PUBLIC_OVDENSEMATRIX_H

// OvDenseMatrix<T>: the library's dense matrix, stored column by column (entry (i, j) at
// position i + j * rows()). A handle over one core that owns the values: copies copy the
// values, moves and Swap exchange cores. Instances: double and float with every method;
// std::complex<float> only as the result of the complex dense vector's CrossProduct
// (destruction, data, rows, cols).

#include <complex>
#include <vector>

#include "OvCSRMatrix.h"
#include "OvDenseVector.h"
#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

template <class T>
class OvDenseMatrixCore;

// Abstract dense matrix without data.
template <class T>
class OV_API OvDenseMatrixI {
 public:
  OvDenseMatrixI() {}
  OvDenseMatrixI(const OvDenseMatrixI&) {}
  OvDenseMatrixI& operator=(const OvDenseMatrixI&) { return *this; }
  virtual ~OvDenseMatrixI() {}

  virtual const T* data() const = 0;
  virtual T* data() = 0;
  virtual OvUInt64 rows() const = 0;
  virtual OvUInt64 cols() const = 0;
};

template <class T>
class OV_API OvDenseMatrix : public OvDenseMatrixI<T> {
 public:
  using M = OvDenseMatrix<T>;
  using V = OvDenseVector<T>;
  using Core = OvDenseMatrixCore<T>;

  // ---- construction, destruction, assignment
  OvDenseMatrix();                                   // 0 x 0
  explicit OvDenseMatrix(OvUInt64 n);                // n x n, values not set
  OvDenseMatrix(OvUInt64 rows, OvUInt64 cols);       // values not set
  OvDenseMatrix(OvUInt64 rows, OvUInt64 cols, T value);
  // The array holds the matrix row by row: entry (i, j) = data[i * cols + j].
  OvDenseMatrix(const T* data, OvUInt64 rows, OvUInt64 cols);
  OvDenseMatrix(const M& other);  // a source without a core gives a 0 x 0 matrix
  OvDenseMatrix(M&& other);       // takes other's core; other is left without one
  ~OvDenseMatrix() override;

  M& operator=(const M& other);
  M& operator=(M&& other);  // exchanges the cores
  void Swap(M& other);

  // ---- interface
  const T* data() const override;  // null for an empty matrix
  T* data() override;
  OvUInt64 rows() const override;
  OvUInt64 cols() const override;

  // ---- element access and fills (indices are checked: "Access Validation")
  T operator()(OvUInt64 i, OvUInt64 j) const;
  T Coeff(OvUInt64 i, OvUInt64 j) const;
  T& operator()(OvUInt64 i, OvUInt64 j);
  T& CoeffRef(OvUInt64 i, OvUInt64 j);
  void SetValue(OvUInt64 i, OvUInt64 j, T value);
  void SetConstant(const T& value);
  void SetZeros();
  void SetOnes();
  void SetRandom();  // 2 * r / 32767 - 1 in storage order
  void SetIdentity();
  void Print() const;

  // ---- rows and columns
  std::vector<OvUInt64> nonZerosInRow(OvUInt64 i) const;
  std::vector<OvUInt64> nonZerosInCol(OvUInt64 j) const;
  V row(OvUInt64 i) const;
  V col(OvUInt64 j) const;
  void SetRowVec(OvUInt64 i, const V& v);
  void SetColVec(OvUInt64 j, const V& v);
  void SetColWithVec(std::vector<T>& v, OvUInt64 j);  // column j = v
  void SetCol(M& A, OvUInt64 a, OvUInt64 b);            // X(:, b) = A(:, a)
  void SetRow(M& A, OvUInt64 a, OvUInt64 b);            // X(b, :) = A(a, :)
  T GetColNorm(OvUInt64 j) const;
  T GetRowNorm(OvUInt64 i) const;
  void ScaleCol(OvUInt64 j, T value);
  void ScaleRow(OvUInt64 i, T value);
  void SetColWithScale(M& A, OvUInt64 a, OvUInt64 b, T value);
  void SetRowWithScale(M& A, OvUInt64 a, OvUInt64 b, T value);
  void SetColProduct(M& A, OvUInt64 a, M& B, OvUInt64 b, OvUInt64 i, OvUInt64 j);
  void SetRowProduct(M& A, OvUInt64 a, M& B, OvUInt64 b, OvUInt64 i, OvUInt64 j);
  T GetColProduct(M& A, OvUInt64 a, OvUInt64 b) const;  // X(:, b) . A(:, a)
  T GetRowProduct(M& A, OvUInt64 a, OvUInt64 b) const;  // X(b, :) . A(a, :)
  void ColUpdateWithScale(M& A, OvUInt64 a, T value, OvUInt64 b);
  void RowUpdateWithScale(M& A, OvUInt64 a, T value, OvUInt64 b);

  // ---- arithmetic
  M& operator*=(T value);
  M& MultScaleInPlace(double value);
  M& operator*=(const M& B);
  M& MultMatInPlace(const M& B);
  M& operator/=(T b);  // no test of the divisor
  M& operator+=(const M& B);
  M& operator-=(const M& B);
  M operator*(T value) const;
  V operator*(const V& x) const;
  V MultVec(const V& x) const;
  M operator*(const M& B) const;
  M MultMat(const M& B) const;
  M operator/(T b) const;  // |b| > 1e-30
  M operator+(const M& B) const;
  M operator-(const M& B) const;

  // ---- comparison
  bool IsApprox(const M& B, double prec) const;
  bool operator==(const M& B) const;  // 1e-12 (double), 1e-5 (float)
  bool operator!=(const M& B) const;

  // ---- reductions
  T SquaredNorm() const;
  T Norm() const;
  T BlueNorm() const;
  T InfNorm() const;
  T Norm1() const;
  T Sum() const;
  T Mean() const;
  T Trace() const;
  T Prod() const;
  T MinCoeff() const;
  T MaxCoeff() const;
  T Det() const;  // 1 for a 0 x 0 matrix

  // ---- new matrices and in-place transforms
  M Transpose() const;
  M Adjoint() const;
  M Conjugate() const;
  M Real() const;
  M Reverse() const;
  M abs() const;
  M inverse() const;
  void TransposeInPlace();
  void AdjointInPlace();
  void ReverseInPlace();

  // ---- shape
  void Resize(OvUInt64 rows, OvUInt64 cols);  // all zeros unless the counts are unchanged
  void clear();
  void ResizeCols(OvUInt64 n);
  void ResizeLike(const M& B);
  void ConservativeResize(OvUInt64 rows, OvUInt64 cols);

  // ---- conversion: every entry that is not exactly zero, in compressed row form
  OvCSRMatrix<T, int> SparseView() const;

  // The cell that owns the core; the library's solvers work on the core behind it.
  OvHandleCell<Core>* pimpl;
};

extern template class OvDenseMatrixI<double>;
extern template class OvDenseMatrixI<float>;
extern template class OvDenseMatrixI<std::complex<float>>;
extern template class OvDenseMatrix<double>;
extern template class OvDenseMatrix<float>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
