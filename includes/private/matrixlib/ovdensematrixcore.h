#ifndef OV_MATRIXLIB_OVDENSEMATRIXCORE_H
#define OV_MATRIXLIB_OVDENSEMATRIXCORE_H

// OvDenseMatrixCore<T>: the implementation object behind every dense matrix. It records its
// row and column counts beside one owned column-major Eigen matrix and leaves the numerical
// work to Eigen. The public matrix, the dense vector's outer product and the solvers'
// work data (Hessenberg and basis blocks, eigenvector blocks, constraint coefficients) use it.
//
// Every row and column index is tested before Eigen forms the row or column: Eigen computes a
// block's address before its own test, and an empty matrix has no storage to offset from, so a
// row of a matrix without columns (or a column of one without rows) is never formed at all.

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "matrixlib/ovstoragecopy.h"
#include "matrixlib/ovvectorcore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"
#include "platform/ovrandom.h"
#include "ovruntime/ovoutput.h"

namespace ORVANE {
namespace Matrix {

template <class T>
class OvDenseMatrixCore {
 public:
  using Scalar = T;
  using RealScalar = typename Eigen::NumTraits<T>::Real;
  using EigenMatrix = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>;  // column-major
  using EigenVector = Eigen::Matrix<T, Eigen::Dynamic, 1>;
  using VectorCore = OvVectorCore<T>;

  size_t m_row;                              // row count as the core records it
  size_t m_col;                              // column count as the core records it
  std::unique_ptr<EigenMatrix> m_MatrixPtr;  // entry (i, j) at position i + j * rows

  // ---------------------------------------------------------------- construction, copy

  OvDenseMatrixCore() : m_row(0), m_col(0), m_MatrixPtr(new EigenMatrix()) {}

  // Values are not set.
  OvDenseMatrixCore(size_t rows, size_t cols)
      : m_row(rows), m_col(cols), m_MatrixPtr(new EigenMatrix(CountArg(rows), CountArg(cols))) {}

  OvDenseMatrixCore(size_t rows, size_t cols, T value) : OvDenseMatrixCore(rows, cols) {
    m_MatrixPtr->setConstant(value);
  }

  // A copy of an Eigen matrix (inverse, top-left block and other results built by Eigen).
  explicit OvDenseMatrixCore(const EigenMatrix& m)
      : m_row(static_cast<size_t>(m.rows())),
        m_col(static_cast<size_t>(m.cols())),
        m_MatrixPtr(new EigenMatrix(m)) {}

  explicit OvDenseMatrixCore(EigenMatrix&& m)
      : m_row(static_cast<size_t>(m.rows())),
        m_col(static_cast<size_t>(m.cols())),
        m_MatrixPtr(new EigenMatrix(std::move(m))) {}

  // A source without storage gives a copy without storage (with the source's counts).
  OvDenseMatrixCore(const OvDenseMatrixCore& src)
      : m_row(src.m_row),
        m_col(src.m_col),
        m_MatrixPtr(src.m_MatrixPtr ? new EigenMatrix(*src.m_MatrixPtr) : nullptr) {}

  // Hands the storage over; the source is left without storage.
  OvDenseMatrixCore(OvDenseMatrixCore&& src) noexcept
      : m_row(src.m_row), m_col(src.m_col), m_MatrixPtr(std::move(src.m_MatrixPtr)) {}

  // The matrix is read row by row: entry (i, j) = data[i * cols + j]. The array must hold
  // rows * cols values; it may be null only when that product is 0.
  static OvDenseMatrixCore FromRowMajor(const T* data, size_t rows, size_t cols) {
    OvDenseMatrixCore core(rows, cols);
    if (rows != 0 && cols != 0) {
      OV_CHECK(data != nullptr, "The input data array is null");
      using RowMajorMap =
          Eigen::Map<const Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>;
      *core.m_MatrixPtr = RowMajorMap(data, CountArg(rows), CountArg(cols));
    }
    return core;
  }

  // Both with storage: shape and values copied. Source without storage: the own storage is
  // released. Own storage missing: a copy of the source's is created. The counts follow src.
  OvDenseMatrixCore& operator=(const OvDenseMatrixCore& src) {
    if (this == &src) return *this;
    detail::OvAssignStorage(m_MatrixPtr, src.m_MatrixPtr);
    m_row = src.m_row;
    m_col = src.m_col;
    return *this;
  }

  // Exchanges storage and counts; used when a computed core replaces a work matrix.
  OvDenseMatrixCore& operator=(OvDenseMatrixCore&& src) noexcept {
    std::swap(m_row, src.m_row);
    std::swap(m_col, src.m_col);
    std::swap(m_MatrixPtr, src.m_MatrixPtr);
    return *this;
  }

  ~OvDenseMatrixCore() = default;

  // ---------------------------------------------------------------- shape and access

  // The storage's counts (equal to m_row and m_col after every operation).
  size_t rows() const { return static_cast<size_t>(Mat().rows()); }
  size_t cols() const { return static_cast<size_t>(Mat().cols()); }
  size_t size() const { return static_cast<size_t>(Mat().size()); }

  // Address of entry (0, 0); null for an empty matrix.
  T* data() { return Mat().size() == 0 ? nullptr : Mat().data(); }
  const T* data() const { return Mat().size() == 0 ? nullptr : Mat().data(); }

  EigenMatrix& Mat() {
    OV_CHECK(m_MatrixPtr, "this->m_MatrixPtr");
    return *m_MatrixPtr;
  }
  const EigenMatrix& Mat() const {
    OV_CHECK(m_MatrixPtr, "this->m_MatrixPtr");
    return *m_MatrixPtr;
  }

  // Element access: i < rows and j < cols.
  T& operator()(size_t i, size_t j) {
    EigenMatrix& m = Mat();
    CheckAccess(m, i, j);
    return m(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
  }
  const T& operator()(size_t i, size_t j) const {
    const EigenMatrix& m = Mat();
    CheckAccess(m, i, j);
    return m(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
  }
  T& at(size_t i, size_t j) { return (*this)(i, j); }
  const T& at(size_t i, size_t j) const { return (*this)(i, j); }
  T coeff(size_t i, size_t j) const { return (*this)(i, j); }
  T& coeffRef(size_t i, size_t j) { return (*this)(i, j); }
  void SetValue(size_t i, size_t j, const T& value) { (*this)(i, j) = value; }

  // Nothing when the counts are unchanged (values kept); otherwise the new shape, all zeros.
  void Resize(size_t rows, size_t cols) {
    OV_CHECK(m_MatrixPtr, "this->m_MatrixPtr");
    if (rows == m_row && cols == m_col) return;
    m_MatrixPtr->resize(IndexArg(rows), IndexArg(cols));
    m_row = rows;
    m_col = cols;
    m_MatrixPtr->setZero();
  }

  void clear() { Resize(0, 0); }

  // Eigen's resize to rows() x n: the values are not kept when the entry count changes, and
  // the stored sequence is read with the new shape when it does not.
  void ResizeCols(size_t n) { ReshapeTo(rows(), n); }

  void ResizeLike(const OvDenseMatrixCore& B) {
    const EigenMatrix& b = B.Mat();
    ReshapeTo(static_cast<size_t>(b.rows()), static_cast<size_t>(b.cols()));
  }

  // The block that old and new shape share keeps its values; new entries are not set.
  // Counts beyond the signed index range are refused here: Eigen would answer them with
  // std::bad_alloc rather than its size check.
  void ConservativeResize(size_t rows, size_t cols) {
    OV_CHECK(rows <= static_cast<size_t>(PTRDIFF_MAX) && cols <= static_cast<size_t>(PTRDIFF_MAX),
             "The matrix dimension exceeds the supported range");
    Mat().conservativeResize(IndexArg(rows), IndexArg(cols));
    SyncCounts();
  }

  // ---------------------------------------------------------------- fills

  void SetZeros() { Mat().setZero(); }
  void SetOnes() { Mat().setOnes(); }
  void SetConstant(const T& value) { Mat().setConstant(value); }
  // Ones on the leading diagonal, also for a rectangular matrix.
  void SetIdentity() { Mat().setIdentity(); }

  // Storage order (column by column): each entry is 2 * r / 32767 - 1 for the next 15-bit
  // draw r, computed in T, so the fill is reproducible for a given generator state.
  void SetRandom() {
    EigenMatrix& m = Mat();
    T* p = m.data();
    const Eigen::Index n = m.size();
    for (Eigen::Index k = 0; k < n; ++k) {
      const T x = static_cast<T>(OvRand15());
      p[k] = (x + x) / static_cast<T>(OV_RAND15_MAX) - static_cast<T>(1);
    }
  }

  // ---------------------------------------------------------------- rows and columns

  VectorCore row(size_t i) const {
    OV_CHECK(i < m_row, "The required row index is out of range");
    const EigenMatrix& m = Mat();
    if (!HasRow(m, i)) return VectorCore(EigenVector(0));
    return VectorCore(EigenVector(m.row(IndexArg(i)).transpose()));
  }

  VectorCore col(size_t j) const {
    OV_CHECK(j < m_col, "The required column index is out of range");
    const EigenMatrix& m = Mat();
    if (!HasCol(m, j)) return VectorCore(EigenVector(0));
    return VectorCore(EigenVector(m.col(IndexArg(j))));
  }

  // Column indices of row i whose entries are not below 1e-12 in magnitude (NaN counts).
  std::vector<size_t> nonZerosInRow(size_t i) const {
    OV_CHECK(i < m_row, "The row index is larger than the number of rows");
    const EigenMatrix& m = Mat();
    std::vector<size_t> idx;
    for (Eigen::Index j = 0; j < m.cols(); ++j) {
      if (!IsBelowZeroGuard(m(IndexArg(i), j))) idx.push_back(static_cast<size_t>(j));
    }
    return idx;
  }

  // Row indices of column j whose entries are not below 1e-12 in magnitude (NaN counts).
  std::vector<size_t> nonZerosInCol(size_t j) const {
    OV_CHECK(j < m_col, "The column index is larger than the number of columns");
    const EigenMatrix& m = Mat();
    std::vector<size_t> idx;
    for (Eigen::Index i = 0; i < m.rows(); ++i) {
      if (!IsBelowZeroGuard(m(i, IndexArg(j)))) idx.push_back(static_cast<size_t>(i));
    }
    return idx;
  }

  // M(i, :) = v.
  void SetRowVec(size_t i, const VectorCore& v) {
    OV_CHECK(v.m_size == m_col, "The input vector size does not match");
    EigenMatrix& m = Mat();
    if (HasRow(m, i)) m.row(IndexArg(i)) = VecOf(v).transpose();
  }

  // M(:, j) = v.
  void SetColVec(size_t j, const VectorCore& v) {
    OV_CHECK(v.m_size == m_row, "The input vector size does not match");
    EigenMatrix& m = Mat();
    if (HasCol(m, j)) m.col(IndexArg(j)) = VecOf(v);
  }

  // M(:, j) = v for a standard vector.
  void SetColWithVec(const std::vector<T>& v, size_t j) {
    OV_CHECK(v.size() == m_row, "The input vector size does not match");
    EigenMatrix& m = Mat();
    if (HasCol(m, j)) m.col(IndexArg(j)) = Eigen::Map<const EigenVector>(v.data(), m.rows());
  }

  // M(:, b) = A(:, a) and M(b, :) = A(a, :).
  void SetCol(const OvDenseMatrixCore& A, size_t a, size_t b) {
    EigenMatrix& m = Mat();
    if (SameColumnLength(m, b, A.Mat(), a)) m.col(IndexArg(b)) = A.Mat().col(IndexArg(a));
  }
  void SetRow(const OvDenseMatrixCore& A, size_t a, size_t b) {
    EigenMatrix& m = Mat();
    if (SameRowLength(m, b, A.Mat(), a)) m.row(IndexArg(b)) = A.Mat().row(IndexArg(a));
  }

  // Euclidean norms of one column or row (0 for an empty one).
  T GetColNorm(size_t j) const {
    const EigenMatrix& m = Mat();
    return HasCol(m, j) ? T(m.col(IndexArg(j)).norm()) : T(0);
  }
  T GetRowNorm(size_t i) const {
    const EigenMatrix& m = Mat();
    return HasRow(m, i) ? T(m.row(IndexArg(i)).norm()) : T(0);
  }

  // Dot products of M(:, b) with A(:, a) and of M(b, :) with A(a, :).
  T GetColProduct(const OvDenseMatrixCore& A, size_t a, size_t b) const {
    const EigenMatrix& m = Mat();
    if (!SameColumnLength(m, b, A.Mat(), a)) return T(0);
    return m.col(IndexArg(b)).dot(A.Mat().col(IndexArg(a)));
  }
  T GetRowProduct(const OvDenseMatrixCore& A, size_t a, size_t b) const {
    const EigenMatrix& m = Mat();
    if (!SameRowLength(m, b, A.Mat(), a)) return T(0);
    return m.row(IndexArg(b)).dot(A.Mat().row(IndexArg(a)));
  }

  void ScaleRow(size_t i, T value) {
    EigenMatrix& m = Mat();
    if (HasRow(m, i)) m.row(IndexArg(i)) *= value;
  }
  void ScaleCol(size_t j, T value) {
    EigenMatrix& m = Mat();
    if (HasCol(m, j)) m.col(IndexArg(j)) *= value;
  }

  // M(b, :) = value * A(a, :) and M(:, b) = value * A(:, a). Coefficient-wise, so A may be
  // this core.
  void SetRowWithScale(const OvDenseMatrixCore& A, size_t a, size_t b, T value) {
    EigenMatrix& m = Mat();
    if (SameRowLength(m, b, A.Mat(), a)) m.row(IndexArg(b)) = value * A.Mat().row(IndexArg(a));
  }
  void SetColWithScale(const OvDenseMatrixCore& A, size_t a, size_t b, T value) {
    EigenMatrix& m = Mat();
    if (SameColumnLength(m, b, A.Mat(), a)) m.col(IndexArg(b)) = value * A.Mat().col(IndexArg(a));
  }

  // M(:, b) = M(:, a) + value * A(:, a) and the row counterpart; with a == b an in-place
  // update, otherwise row or column a is left as it was.
  void ColUpdateWithScale(const OvDenseMatrixCore& A, size_t a, T value, size_t b) {
    EigenMatrix& m = Mat();
    HasCol(m, a);
    if (!SameColumnLength(m, b, A.Mat(), a)) return;
    m.col(IndexArg(b)) = m.col(IndexArg(a)) + value * A.Mat().col(IndexArg(a));
  }
  void RowUpdateWithScale(const OvDenseMatrixCore& A, size_t a, T value, size_t b) {
    EigenMatrix& m = Mat();
    HasRow(m, a);
    if (!SameRowLength(m, b, A.Mat(), a)) return;
    m.row(IndexArg(b)) = m.row(IndexArg(a)) + value * A.Mat().row(IndexArg(a));
  }

  // M(i, j) = A(:, a) . B(:, b) and M(i, j) = A(a, :) . B(b, :).
  void SetColProduct(const OvDenseMatrixCore& A, size_t a, const OvDenseMatrixCore& B, size_t b,
                     size_t i, size_t j) {
    EigenMatrix& m = Mat();
    CheckAccess(m, i, j);
    const T value = SameColumnLength(A.Mat(), a, B.Mat(), b)
                        ? T(A.Mat().col(IndexArg(a)).dot(B.Mat().col(IndexArg(b))))
                        : T(0);
    m(IndexArg(i), IndexArg(j)) = value;
  }
  void SetRowProduct(const OvDenseMatrixCore& A, size_t a, const OvDenseMatrixCore& B, size_t b,
                     size_t i, size_t j) {
    EigenMatrix& m = Mat();
    CheckAccess(m, i, j);
    const T value = SameRowLength(A.Mat(), a, B.Mat(), b)
                        ? T(A.Mat().row(IndexArg(a)).dot(B.Mat().row(IndexArg(b))))
                        : T(0);
    m(IndexArg(i), IndexArg(j)) = value;
  }

  // ---------------------------------------------------------------- arithmetic

  // New storage holding the result replaces the old in every in-place form.
  OvDenseMatrixCore& operator*=(T value) {
    Replace(EigenMatrix(Mat() * value));
    return *this;
  }

  // Each entry divided by b; no test of the divisor.
  OvDenseMatrixCore& operator/=(T b) {
    Replace(EigenMatrix(Mat() / b));
    return *this;
  }

  OvDenseMatrixCore& operator+=(const OvDenseMatrixCore& B) {
    CheckSameShape(B);
    Replace(EigenMatrix(Mat() + B.Mat()));
    return *this;
  }

  OvDenseMatrixCore& operator-=(const OvDenseMatrixCore& B) {
    CheckSameShape(B);
    Replace(EigenMatrix(Mat() - B.Mat()));
    return *this;
  }

  // M = M B; the column count becomes B's.
  OvDenseMatrixCore& operator*=(const OvDenseMatrixCore& B) {
    CheckProductShape(B, kSizeMismatch);
    Replace(EigenMatrix(Mat() * B.Mat()));
    return *this;
  }
  OvDenseMatrixCore& MultMatInPlace(const OvDenseMatrixCore& B) {
    CheckProductShape(B, kSizeMismatchMat);
    Replace(EigenMatrix(Mat() * B.Mat()));
    return *this;
  }

  OvDenseMatrixCore operator+(const OvDenseMatrixCore& B) const {
    CheckSameShape(B);
    return OvDenseMatrixCore(EigenMatrix(Mat() + B.Mat()));
  }

  OvDenseMatrixCore operator-(const OvDenseMatrixCore& B) const {
    CheckSameShape(B);
    return OvDenseMatrixCore(EigenMatrix(Mat() - B.Mat()));
  }

  // M B by Eigen's general matrix product; counts m_row and B's column count.
  OvDenseMatrixCore operator*(const OvDenseMatrixCore& B) const {
    CheckProductShape(B, kSizeMismatch);
    return OvDenseMatrixCore(EigenMatrix(Mat() * B.Mat()));
  }
  OvDenseMatrixCore MultMat(const OvDenseMatrixCore& B) const {
    CheckProductShape(B, kSizeMismatchMat);
    return OvDenseMatrixCore(EigenMatrix(Mat() * B.Mat()));
  }

  OvDenseMatrixCore operator*(T value) const { return OvDenseMatrixCore(EigenMatrix(Mat() * value)); }

  // Each entry divided by b; the divisor's magnitude (in double) must exceed 1e-30.
  OvDenseMatrixCore operator/(T b) const {
    OV_CHECK(std::abs(static_cast<double>(b)) > 1e-30, "division by zero");
    return OvDenseMatrixCore(EigenMatrix(Mat() / b));
  }

  // M x, evaluated into a zeroed vector of rows() elements with scale factor 1.
  VectorCore MultVec(const VectorCore& x) const {
    const EigenMatrix& m = Mat();
    EigenVector y = EigenVector::Zero(m.rows());
    y.noalias() += static_cast<T>(1) * (m * VecOf(x));
    return VectorCore(y);
  }

  // ---------------------------------------------------------------- comparison and reductions

  // Eigen's relative rule: |M - B|^2 <= prec^2 * min(|M|^2, |B|^2); prec held in T's real type.
  bool IsApprox(const OvDenseMatrixCore& B, double prec) const {
    return Mat().isApprox(B.Mat(), static_cast<RealScalar>(prec));
  }

  // The precision of == and != and the epsilon of the sparse view: 1e-12 for double, 1e-5
  // held as float for float.
  static RealScalar DefaultPrecision() {
    return std::is_same<RealScalar, float>::value ? static_cast<RealScalar>(1e-5f)
                                                  : static_cast<RealScalar>(1e-12);
  }

  T SquaredNorm() const { return Mat().squaredNorm(); }
  T Norm() const { return Mat().norm(); }
  // Blue's overflow-safe 2-norm over all r x c entries taken as one vector.
  T BlueNorm() const {
    const EigenMatrix& m = Mat();
    return Eigen::Map<const EigenVector>(m.data(), m.size()).blueNorm();
  }
  T InfNorm() const { return Mat().template lpNorm<Eigen::Infinity>(); }
  T Norm1() const { return Mat().template lpNorm<1>(); }
  T Sum() const { return Mat().sum(); }
  T Mean() const { return Mat().mean(); }  // Eigen rejects an empty matrix
  T Trace() const { return Mat().trace(); }
  T Prod() const { return Mat().prod(); }
  T MinCoeff() const { return Mat().minCoeff(); }  // Eigen rejects an empty matrix
  T MaxCoeff() const { return Mat().maxCoeff(); }
  // 1 for a 0 x 0 matrix, otherwise from the partial-pivoting LU (square matrices only).
  T Det() const {
    const EigenMatrix& m = Mat();
    OV_CHECK(m.rows() == m.cols(), "rows() == cols()");
    if (m.rows() == 0) return static_cast<T>(1);
    return m.partialPivLu().determinant();
  }

  // ---------------------------------------------------------------- new matrices, transforms

  OvDenseMatrixCore Transpose() const { return OvDenseMatrixCore(EigenMatrix(Mat().transpose())); }
  OvDenseMatrixCore Reverse() const { return OvDenseMatrixCore(EigenMatrix(Mat().reverse())); }
  OvDenseMatrixCore Abs() const { return OvDenseMatrixCore(EigenMatrix(Mat().cwiseAbs())); }
  // Eigen's partial-pivoting inverse; Eigen rejects a non-square matrix.
  OvDenseMatrixCore inverse() const { return OvDenseMatrixCore(EigenMatrix(Mat().inverse())); }

  // A non-square matrix gets new storage and its counts are exchanged.
  void TransposeInPlace() {
    Mat().transposeInPlace();
    SyncCounts();
  }
  void ReverseInPlace() { Mat().reverseInPlace(); }

  // ---------------------------------------------------------------- solver services

  // Permutes rows (mode 0, new row i = old row seq[i]) or columns (mode 1). The sequence need
  // not be a permutation; every entry must be a valid index. The core changes only after the
  // permuted storage exists.
  void Reorder(const std::vector<size_t>& reorderseq, int mode) {
    const EigenMatrix& m = Mat();
    OV_CHECK(mode == 0 || mode == 1, "Invalid reorder mode.");
    EigenMatrix t(m.rows(), m.cols());
    if (mode == 0) {
      OV_CHECK(reorderseq.size() == static_cast<size_t>(m.rows()), "Invalid input reorder vector size.");
      for (size_t k : reorderseq) HasRow(m, k);
      if (m.cols() > 0)
        for (Eigen::Index i = 0; i < m.rows(); ++i) t.row(i) = m.row(IndexArg(reorderseq[i]));
    } else {
      OV_CHECK(reorderseq.size() == static_cast<size_t>(m.cols()), "Invalid input reorder vector size.");
      for (size_t k : reorderseq) HasCol(m, k);
      if (m.rows() > 0)
        for (Eigen::Index i = 0; i < m.cols(); ++i) t.col(i) = m.col(IndexArg(reorderseq[i]));
    }
    Replace(std::move(t));
  }

  // M(k, dst) = sourceMatrix(k, src) for k < rows; cols is the caller's column count of the
  // source.
  void CopyCol(const OvDenseMatrixCore& sourceMatrix, size_t rows, size_t cols, size_t src, size_t dst) {
    EigenMatrix& m = Mat();
    const EigenMatrix& source = sourceMatrix.Mat();
    OV_CHECK(rows == static_cast<size_t>(m.rows()), "Invalid input size!");
    OV_CHECK(src < cols, "Invalid required source column index!");
    OV_CHECK(src < static_cast<size_t>(source.cols()) && rows <= static_cast<size_t>(source.rows()),
             "Invalid required source column index!");
    if (HasCol(m, dst)) m.col(IndexArg(dst)) = source.col(IndexArg(src)).head(IndexArg(rows));
  }

  // A new core holding M(0 .. rows-1, 0 .. cols-1).
  OvDenseMatrixCore TopLeftBlock(size_t rows, size_t cols) const {
    return OvDenseMatrixCore(EigenMatrix(Mat().topLeftCorner(IndexArg(rows), IndexArg(cols))));
  }

  void SwapCols(size_t col1, size_t col2) {
    EigenMatrix& m = Mat();
    const size_t c = static_cast<size_t>(m.cols());
    OV_CHECK(col1 < c && col2 < c, "The column index is out of range");
    if (col1 == col2) return;
    EigenVector t = m.col(IndexArg(col1));
    m.col(IndexArg(col1)) = m.col(IndexArg(col2));
    m.col(IndexArg(col2)) = t;
  }

  // M(k, j) = scale * x[k] for k < size.
  void SetColVecWithScale(const T& scale, size_t j, const T* x, size_t size) {
    EigenMatrix& m = Mat();
    OV_CHECK(static_cast<size_t>(m.rows()) == size, "Invalid input size!");
    if (!HasCol(m, j)) return;
    OV_CHECK(x != nullptr, "The input data array is null");
    m.col(IndexArg(j)) = scale * Eigen::Map<const EigenVector>(x, IndexArg(size));
  }

  // out[j] = sum over k < width of M(k, j) * in[k] for j < length: the top-left width x length
  // block transposed times in (the projection step of classical Gram-Schmidt).
  void MultTransposeBlockVec(size_t width, size_t length, const T* in, size_t inSize, T* out,
                             size_t outSize) const {
    OV_CHECK(width == inSize && length == outSize, "Invalid input size!");
    const auto block = Mat().topLeftCorner(IndexArg(width), IndexArg(length));
    if (length == 0) return;
    OV_CHECK(out != nullptr && (width == 0 || in != nullptr), "The input data array is null");
    Eigen::Map<EigenVector> y(out, IndexArg(length));
    if (width == 0) {
      y.setZero();
      return;
    }
    y.noalias() = block.transpose() * Eigen::Map<const EigenVector>(in, IndexArg(width));
  }

  // M(i + k, j) = scale * vec[vecStartIndex + k] for k < commonLength. Both ranges are tested:
  // the vector's segment inside the vector, the column segment inside the matrix.
  void SetColSegment(const size_t& i, const size_t& j, const size_t& commonLength, const VectorCore& vec,
                     const size_t& vecStartIndex, const T& scale) {
    EigenMatrix& m = Mat();
    const size_t r = static_cast<size_t>(m.rows());
    const size_t c = static_cast<size_t>(m.cols());
    OV_CHECK(commonLength <= vec.m_size && vecStartIndex <= vec.m_size - commonLength,
             "The input vector size does not match");
    OV_CHECK(commonLength <= r && i <= r - commonLength && j < c,
             "The element coordinates are bigger than the matrix's dimension!");
    if (commonLength == 0) return;
    m.col(IndexArg(j)).segment(IndexArg(i), IndexArg(commonLength)) =
        scale * VecOf(vec).segment(IndexArg(vecStartIndex), IndexArg(commonLength));
  }

  // ---------------------------------------------------------------- conversion

  // Every entry that is not exactly zero, as a compressed row-major Eigen sparse matrix. Eigen's
  // sparseView with reference 0 keeps x unless |x| <= 0 * epsilon, however small x is; the
  // epsilon is the instance's precision.
  template <class StorageIndex>
  Eigen::SparseMatrix<T, Eigen::RowMajor, StorageIndex> SparseView() const {
    const Eigen::SparseMatrix<T, Eigen::ColMajor, StorageIndex> byColumn =
        Mat().sparseView(static_cast<T>(0), DefaultPrecision());
    Eigen::SparseMatrix<T, Eigen::RowMajor, StorageIndex> byRow(byColumn);
    byRow.makeCompressed();
    return byRow;
  }

  // ---------------------------------------------------------------- printing

  // Eigen's default stream format, then a line end (an empty matrix prints only the line end).
  void Print() const { OvPrint() << Mat() << std::endl; }

 private:
  static constexpr const char* kSizeMismatch = "The Matrix size does not match another matrix size!";
  static constexpr const char* kSizeMismatchMat = "The Matrix size doesn't match another Matrix size!";

  // The count constructors hand each count to Eigen as a signed 32-bit integer.
  static Eigen::Index CountArg(size_t n) {
    OV_CHECK(n <= static_cast<size_t>(INT_MAX), "The matrix dimension exceeds the supported range");
    return static_cast<Eigen::Index>(n);
  }

  // Indices and shapes beyond the signed index range become negative and Eigen rejects them.
  static Eigen::Index IndexArg(size_t n) { return static_cast<Eigen::Index>(n); }

  static constexpr const char* kRowIndex = "The row index is out of range";
  static constexpr const char* kColIndex = "The column index is out of range";

  // Tests row index i; true when the row holds entries (only then may it be formed).
  static bool HasRow(const EigenMatrix& m, size_t i) {
    OV_CHECK(i < static_cast<size_t>(m.rows()), kRowIndex);
    return m.cols() > 0;
  }
  static bool HasCol(const EigenMatrix& m, size_t j) {
    OV_CHECK(j < static_cast<size_t>(m.cols()), kColIndex);
    return m.rows() > 0;
  }

  // Both rows exist and are equally long; true when they hold entries.
  static bool SameRowLength(const EigenMatrix& m, size_t i, const EigenMatrix& a, size_t k) {
    HasRow(m, i);
    HasRow(a, k);
    OV_CHECK(m.cols() == a.cols(), "The row lengths of the two matrices do not match");
    return m.cols() > 0;
  }
  static bool SameColumnLength(const EigenMatrix& m, size_t j, const EigenMatrix& a, size_t k) {
    HasCol(m, j);
    HasCol(a, k);
    OV_CHECK(m.rows() == a.rows(), "The column lengths of the two matrices do not match");
    return m.rows() > 0;
  }

  static void CheckAccess(const EigenMatrix& m, size_t i, size_t j) {
    OV_CHECK(i < static_cast<size_t>(m.rows()) && j < static_cast<size_t>(m.cols()), "Access Validation");
  }

  // An entry is skipped only when its magnitude (taken in T, compared in double) is below 1e-12.
  static bool IsBelowZeroGuard(const T& x) {
    using std::abs;
    return static_cast<double>(abs(x)) < 1e-12;
  }

  static const EigenVector& VecOf(const VectorCore& v) {
    OV_CHECK(v.m_VectorPtr, "v.m_VectorPtr");
    return *v.m_VectorPtr;
  }

  void CheckSameShape(const OvDenseMatrixCore& B) const {
    OV_CHECK(m_row == B.m_row && m_col == B.m_col, kSizeMismatch);
  }

  void CheckProductShape(const OvDenseMatrixCore& B, const char* message) const {
    OV_CHECK(m_col == B.m_row, message);
  }

  void SyncCounts() {
    m_row = static_cast<size_t>(m_MatrixPtr->rows());
    m_col = static_cast<size_t>(m_MatrixPtr->cols());
  }

  void ReshapeTo(size_t rows, size_t cols) {
    Mat().resize(IndexArg(rows), IndexArg(cols));
    SyncCounts();
  }

  // Installs a new storage object built before the old one is released.
  void Replace(EigenMatrix&& m) {
    m_MatrixPtr.reset(new EigenMatrix(std::move(m)));
    SyncCounts();
  }
};

// Printing a whole core: the Eigen matrix in Eigen's default stream format.
template <class T>
std::ostream& operator<<(std::ostream& os, const OvDenseMatrixCore<T>& core) {
  return os << core.Mat();
}

// The outer product a b^T (nothing conjugated): entry (i, j) = a[i] * b[j]. Both vectors
// must hold elements.
template <class T>
OvDenseMatrixCore<T> OvOuterProduct(const OvVectorCore<T>& a, const OvVectorCore<T>& b) {
  OV_CHECK(a.m_size > 0 && b.m_size > 0 && a.m_VectorPtr && b.m_VectorPtr,
           "the size doesn't match in the CrossProduct");
  OvDenseMatrixCore<T> m(a.m_size, b.m_size);
  // A plain loop: Eigen's packet broadcast of a std::complex<float> factor reads it as an
  // 8-byte-aligned double, which the factor need not be.
  const T* x = a.m_VectorPtr->data();
  const T* y = b.m_VectorPtr->data();
  T* out = m.m_MatrixPtr->data();
  for (size_t j = 0; j < b.m_size; ++j)
    for (size_t i = 0; i < a.m_size; ++i) out[i + j * a.m_size] = x[i] * y[j];
  return m;
}

}  // namespace Matrix
}  // namespace ORVANE

#endif
