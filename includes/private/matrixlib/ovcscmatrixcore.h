#ifndef OV_MATRIXLIB_OVCSCMATRIXCORE_H
#define OV_MATRIXLIB_OVCSCMATRIXCORE_H

// OvCSCMatrixCore<T, I>: the implementation object behind the compressed-column matrix. It holds
// 32-bit row and column counts (m_m, m_n) beside one owned column-major Eigen sparse matrix
// (m_Matrix). The constraint code and the COO conversion read and write these fields directly.
//
// It is the column-major twin of the CSR core, with two visible differences: Resize keeps the
// entries when the size does not change, and Print(int) has its own layout. The CSR core's
// constructor from a CSC core (the other half of the conversion pair) is complete once this
// header is read.
//
// Value types: float, double, std::complex<double> and OvInt64 (integer arithmetic: integer
// division, a truncated integer norm).

#include <climits>
#include <cmath>
#include <complex>
#include <cstddef>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "OvTypes.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "matrixlib/ovindexrange.h"
#include "matrixlib/ovstoragecopy.h"
#include "matrixlib/ovvectorcore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"
#include "ovruntime/ovoutput.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvCSCMatrixCore {
 public:
  using EigenMatrix = Eigen::SparseMatrix<T, Eigen::ColMajor, I>;
  using EigenVector = Eigen::Matrix<T, Eigen::Dynamic, 1>;
  static constexpr bool kIsInteger = std::is_integral<T>::value;
  static constexpr bool kIsComplex = detail::OvIsComplex<T>::value;

  int m_m;                // row count
  int m_n;                // column count
  std::unique_ptr<EigenMatrix> m_Matrix;  // null only after a move, or copying a core without one

  // ---- construction, copy, destruction -------------------------------------------------------

  OvCSCMatrixCore() : m_m(0), m_n(0), m_Matrix(std::make_unique<EigenMatrix>()) {}
  OvCSCMatrixCore(int rows, int cols)
      : m_m(CheckedSize(rows)), m_n(CheckedSize(cols)), m_Matrix(std::make_unique<EigenMatrix>(rows, cols)) {}
  explicit OvCSCMatrixCore(int n) : OvCSCMatrixCore(n, n) {}

  // A copy of the matrix that the caller's zero-based column-compressed arrays describe: column j
  // holds the entries outer[j] to outer[j+1] - 1. The arrays are read, not kept.
  OvCSCMatrixCore(int rows, int cols, I nnz, const I* outer, const I* inner, const T* values)
      : m_m(rows), m_n(cols), m_Matrix(nullptr) {
    CheckColumnArrays(rows, cols, nnz, outer, inner, values);
    Eigen::Map<const EigenMatrix> map(rows, cols, nnz, outer, inner, values);
    // Assigned into a complete matrix, so a failed ordered insertion frees what it allocated.
    auto fresh = std::make_unique<EigenMatrix>(rows, cols);
    *fresh = map;
    m_Matrix = std::move(fresh);
  }

  // Converts a compressed-row core: the same entries, stored by columns in ascending row order.
  explicit OvCSCMatrixCore(const OvCSRMatrixCore<T, I>& csr)
      : m_m(static_cast<int>(csr.rows())),
        m_n(static_cast<int>(csr.cols())),
        m_Matrix(std::make_unique<EigenMatrix>()) {
    *m_Matrix = *csr.m_Matrix;
  }

  OvCSCMatrixCore(const OvCSCMatrixCore& other) : OvCSCMatrixCore() { *this = other; }

  // Moves hand the matrix over; the source is left without one.
  OvCSCMatrixCore(OvCSCMatrixCore&& other) noexcept
      : m_m(other.m_m), m_n(other.m_n), m_Matrix(std::move(other.m_Matrix)) {
    other.m_m = other.m_n = 0;
  }

  OvCSCMatrixCore& operator=(const OvCSCMatrixCore& other) {
    if (this == &other) return *this;
    detail::OvAssignStorage(m_Matrix, other.m_Matrix);
    m_m = other.m_m;
    m_n = other.m_n;
    return *this;
  }

  ~OvCSCMatrixCore() = default;

  // Drops a heap core: destructor plus freeing the core's memory.
  static void DeleteCore(OvCSCMatrixCore* core) { delete core; }

  // ---- sizes and storage ------------------------------------------------------------------------

  std::size_t rows() const {
    CheckMatrix();
    return static_cast<std::size_t>(m_Matrix->rows());
  }
  std::size_t cols() const {
    CheckMatrix();
    return static_cast<std::size_t>(m_Matrix->cols());
  }
  std::size_t innerSize() const {
    CheckMatrix();
    return static_cast<std::size_t>(m_Matrix->innerSize());
  }
  std::size_t outerSize() const {
    CheckMatrix();
    return static_cast<std::size_t>(m_Matrix->outerSize());
  }
  std::size_t nonZeros() const {
    CheckMatrix();
    return static_cast<std::size_t>(m_Matrix->nonZeros());
  }
  bool isCompressed() const { return m_Matrix->isCompressed(); }
  I* outerIndexPtr() { return m_Matrix->outerIndexPtr(); }
  const I* outerIndexPtr() const { return m_Matrix->outerIndexPtr(); }
  I* innerIndexPtr() { return m_Matrix->innerIndexPtr(); }
  const I* innerIndexPtr() const { return m_Matrix->innerIndexPtr(); }
  T* valuePtr() { return m_Matrix->valuePtr(); }
  const T* valuePtr() const { return m_Matrix->valuePtr(); }

  // A new size drops every entry; the current size keeps them.
  void Resize(int rows, int cols) {
    CheckMatrix();
    CheckedSize(rows);
    CheckedSize(cols);
    if (rows == m_m && cols == m_n) return;
    m_Matrix->resize(rows, cols);
    m_m = rows;
    m_n = cols;
  }

  void Clear() {
    Resize(0, 0);
    m_Matrix->data().squeeze();
  }

  void SetZeros() { m_Matrix->setZero(); }
  void Reserve(int n) {
    CheckMatrix();
    OV_CHECK(n >= 0, "Invalid reserve size");
    m_Matrix->reserve(n);
  }

  // Room for sizes[j] more entries in column j; the matrix becomes uncompressed. A matrix
  // without columns has no column to make room in and stays as it is.
  void Reserve(const std::vector<int>& sizes) {
    const std::size_t n = cols();
    OV_CHECK(sizes.size() >= n, "The reserve size vector is shorter than the column count");
    long long total = 0;
    for (std::size_t j = 0; j < n; ++j) {
      OV_CHECK(sizes[j] >= 0, "Invalid reserve size: a column count is negative");
      total += sizes[j];
    }
    OV_CHECK(total + static_cast<long long>(StoredSlots()) <=
                 static_cast<long long>(std::numeric_limits<I>::max()),
             "Invalid reserve size: the entries would exceed the index range");
    if (m_Matrix->outerSize() == 0) return;
    m_Matrix->reserve(sizes);
    // Eigen 3.4's per-vector reserve leaves the entry storage exactly full (its size counts the
    // reserved gaps). Its insert then takes the "append at the end" path for a trailing column
    // without room, moves the empty leading columns' starts behind the gaps, and the next
    // reservation (which moves columns only to the right) leaves entries behind: a corrupted
    // matrix. One spare slot beyond the reserved storage keeps insert off that path.
    m_Matrix->data().reserve(1);
  }

  // Neither mode change touches a matrix without columns: Eigen's compression reads the second
  // column start, which such a matrix does not have.
  void Uncompressed() {
    CheckMatrix();
    if (m_Matrix->isCompressed() && m_Matrix->outerSize() > 0) m_Matrix->uncompress();
  }
  void makeCompressed() {
    CheckMatrix();
    if (m_Matrix->outerSize() > 0) m_Matrix->makeCompressed();
  }

  // ---- element access
  // -----------------------------------------------------------------------------

  T Coeff(std::size_t row, std::size_t col) const {
    CheckMatrix();
    return m_Matrix->coeff(static_cast<Eigen::Index>(row), static_cast<Eigen::Index>(col));
  }

  T& CoeffReff(std::size_t row, std::size_t col) {
    CheckMatrix();
    return m_Matrix->coeffRef(static_cast<Eigen::Index>(row), static_cast<Eigen::Index>(col));
  }

  T& operator()(std::size_t row, std::size_t col) {
    OV_CHECK(m_Matrix && row < rows() && col < cols(), "Invalid access index");
    return CoeffReff(row, col);
  }

  // A new zero entry; an entry already stored is refused before anything moves.
  T& Insert(std::size_t row, std::size_t col) {
    OV_CHECK(m_Matrix && row < rows() && col < cols(), "Invalid access index");
    OV_CHECK(!detail::OvIsStored(*m_Matrix, static_cast<Eigen::Index>(col),
                                 static_cast<Eigen::Index>(row)),
             "Invalid insert: the entry is already stored");
    return m_Matrix->insert(static_cast<int>(row), static_cast<int>(col));
  }

  // ---- arithmetic: results are new cores
  // ---------------------------------------------------------

  // The integer instance refuses a product that leaves the value range, as it refuses the one
  // overflowing quotient; the same holds for sums, differences and matrix products below.
  OvCSCMatrixCore operator*(T s) const {
    if constexpr (kIsInteger) CheckScaled(s);
    return Evaluated(static_cast<int>(rows()), static_cast<int>(cols()), *m_Matrix * s);
  }

  // Floating values follow IEEE division; the integer instance divides with truncation and
  // refuses a zero divisor and the one quotient that overflows.
  OvCSCMatrixCore operator/(T s) const {
    if constexpr (kIsInteger) {
      OV_CHECK(s != T(0), "Division by zero !");
      if (s == T(-1)) {
        const T* v = m_Matrix->valuePtr();
        for (Eigen::Index k = 0, n = StoredSlots(); k < n; ++k)
          OV_CHECK(v[k] != std::numeric_limits<T>::min(), "Integer overflow in division !");
      }
    }
    return Evaluated(static_cast<int>(rows()), static_cast<int>(cols()), *m_Matrix / s);
  }

  OvCSCMatrixCore Transpose() const {
    return Evaluated(static_cast<int>(cols()), static_cast<int>(rows()), m_Matrix->transpose());
  }
  OvCSCMatrixCore Adjoint() const {
    return Evaluated(static_cast<int>(cols()), static_cast<int>(rows()), m_Matrix->adjoint());
  }
  OvCSCMatrixCore MultMat(const OvCSCMatrixCore& B) const {
    if constexpr (kIsInteger) CheckProduct(B);
    return Evaluated(static_cast<int>(rows()), static_cast<int>(B.cols()), *m_Matrix * *B.m_Matrix);
  }
  OvCSCMatrixCore operator+(const OvCSCMatrixCore& B) const {
    if constexpr (kIsInteger) CheckSum(B, false);
    return Evaluated(static_cast<int>(rows()), static_cast<int>(cols()), *m_Matrix + *B.m_Matrix);
  }
  OvCSCMatrixCore operator-(const OvCSCMatrixCore& B) const {
    if constexpr (kIsInteger) CheckSum(B, true);
    return Evaluated(static_cast<int>(rows()), static_cast<int>(cols()), *m_Matrix - *B.m_Matrix);
  }
  OvCSCMatrixCore& operator+=(const OvCSCMatrixCore& B) {
    if constexpr (kIsInteger) CheckSum(B, false);
    Replace(std::make_unique<EigenMatrix>(*m_Matrix + *B.m_Matrix));
    return *this;
  }
  OvCSCMatrixCore& operator-=(const OvCSCMatrixCore& B) {
    if constexpr (kIsInteger) CheckSum(B, true);
    Replace(std::make_unique<EigenMatrix>(*m_Matrix - *B.m_Matrix));
    return *this;
  }

  void SetIdentity() {
    CheckMatrix();
    OV_CHECK(m_m == m_n, "The Matrix size is not squared matrix!");
    m_Matrix->setIdentity();
  }

  T Sum() const {
    CheckMatrix();
    if constexpr (kIsInteger) {
      T total = 0;
      ForEachEntry([&](Eigen::Index, Eigen::Index, T v) {
        OV_CHECK(!__builtin_add_overflow(total, v, &total), "Integer overflow in the sum !");
      });
      return total;
    } else {
      return m_Matrix->sum();
    }
  }

  // The Frobenius norm of the stored values: complex (norm, 0); for the integer instance the
  // square root of the integer sum of squares, truncated.
  T Norm() const {
    CheckMatrix();
    if constexpr (kIsInteger) {
      eigen_assert(m_Matrix->rows() > 0 && m_Matrix->cols() > 0 &&
                   "you are using a non initialized matrix");
      T squares = 0;
      ForEachEntry([&](Eigen::Index, Eigen::Index, T v) {
        T square = 0;
        OV_CHECK(!__builtin_mul_overflow(v, v, &square) &&
                     !__builtin_add_overflow(squares, square, &squares),
                 "Integer overflow in the norm !");
      });
      return static_cast<T>(std::sqrt(static_cast<double>(squares)));
    } else {
      return T(m_Matrix->norm());
    }
  }

  // ---- products, assembly, printing
  // ---------------------------------------------------------------

  // A x, column by column in storage order, on the calling thread.
  OvVectorCore<T> MultVec(const OvVectorCore<T>& x) const {
    OV_CHECK(cols() == x.m_size, "The Matrix size does not match the vector size!");
    EigenVector result = EigenVector::Zero(static_cast<Eigen::Index>(rows()));
    const EigenVector& xv = *x.m_VectorPtr;
    for (Eigen::Index j = 0; j < m_Matrix->outerSize(); ++j) {
      for (typename EigenMatrix::InnerIterator it(*m_Matrix, j); it; ++it) {
        if constexpr (kIsInteger) {
          T term = 0;
          OV_CHECK(!__builtin_mul_overflow(xv[j], it.value(), &term) &&
                       !__builtin_add_overflow(result[it.row()], term, &result[it.row()]),
                   "Integer overflow in multiplication !");
        } else {
          result[it.row()] += xv[j] * it.value();
        }
      }
    }
    return OvVectorCore<T>(std::move(result));
  }

  // The symmetric matrix whose entries are listed (index base `start`): every off-diagonal entry is
  // also stored mirrored; entries at one position are summed.
  void SetFromUpperTriangleCOO(std::vector<T>& values, std::vector<I>& rowIdx,
                               std::vector<I>& colIdx, std::size_t rows, std::size_t cols,
                               I start) {
    CheckMatrix();
    OV_CHECK(start == I(0) || start == I(1), "The input start value should be 0 or 1");
    OV_CHECK(rows <= static_cast<std::size_t>(INT_MAX) && cols <= static_cast<std::size_t>(INT_MAX),
             "Invalid matrix size");
    const std::size_t n = values.size();
    OV_CHECK(rowIdx.size() >= n && colIdx.size() >= n,
             "The index vectors are shorter than the value vector");
    for (std::size_t k = 0; k < n; ++k) {
      const bool inside =
          detail::OvRebasedIndexInRange(rowIdx[k], static_cast<long long>(start), rows) &&
          detail::OvRebasedIndexInRange(colIdx[k], static_cast<long long>(start), cols);
      const bool mirrorInside =
          rowIdx[k] == colIdx[k] ||
          (detail::OvRebasedIndexInRange(colIdx[k], static_cast<long long>(start), rows) &&
           detail::OvRebasedIndexInRange(rowIdx[k], static_cast<long long>(start), cols));
      OV_CHECK(inside && mirrorInside, "The input index is out of the matrix range");
    }
    m_m = static_cast<int>(rows);
    m_n = static_cast<int>(cols);
    std::vector<Eigen::Triplet<T, int>> triplets;
    const long long wanted = 2 * static_cast<long long>(n) - static_cast<long long>(rows);
    if (wanted > 0) triplets.reserve(static_cast<std::size_t>(wanted));
    for (std::size_t k = 0; k < n; ++k) {
      const int r = static_cast<int>(rowIdx[k] - start);
      const int c = static_cast<int>(colIdx[k] - start);
      triplets.emplace_back(r, c, values[k]);
      if (rowIdx[k] != colIdx[k]) triplets.emplace_back(c, r, values[k]);
    }
    m_Matrix->resize(m_m, m_n);
    m_Matrix->setFromTriplets(triplets.begin(), triplets.end());
  }

  // Column starts, row indices and values as stored, then the dense picture; every number is
  // left-aligned in a field of width w.
  void Print(int w) const {
    CheckMatrix();
    OvPrint print;
    std::ostream& os = print.stream();
    const std::size_t stored = nonZeros();
    os << std::endl << "column index vector: " << std::endl;
    for (std::size_t j = 0; j <= cols(); ++j)
      os << std::setw(w) << std::left << m_Matrix->outerIndexPtr()[j];
    os << std::endl << "row index vector: " << std::endl;
    for (std::size_t k = 0; k < stored; ++k)
      os << std::setw(w) << std::left << m_Matrix->innerIndexPtr()[k];
    os << std::endl << "nonZero entries vector: " << std::endl;
    for (std::size_t k = 0; k < stored; ++k)
      os << std::setw(w) << std::left << m_Matrix->valuePtr()[k];
    os << std::endl << std::endl << "total matrix info:" << std::endl;
    for (std::size_t r = 0; r < rows(); ++r) {
      for (std::size_t c = 0; c < cols(); ++c) os << std::setw(w) << std::left << Coeff(r, c);
      os << std::endl;
    }
    os << std::endl << std::endl;
  }

  // Eigen's stream output: the storage listing (checks are on), then the dense picture.
  void PrintEigen() const {
    CheckMatrix();
    OvPrint() << *m_Matrix << std::endl;
  }

 private:
  void CheckMatrix() const { OV_CHECK(m_Matrix != nullptr, "this->m_Matrix"); }

  static int CheckedSize(int n) {
    OV_CHECK(n >= 0, "Invalid matrix size");
    return n;
  }

  // f(row, col, value) for every stored entry, column by column.
  template <class F>
  void ForEachEntry(F f) const {
    for (Eigen::Index j = 0; j < m_Matrix->outerSize(); ++j)
      for (typename EigenMatrix::InnerIterator it(*m_Matrix, j); it; ++it) f(it.row(), j, it.value());
  }

  // Integer instance: every stored value times s fits the value type.
  void CheckScaled(T s) const {
    CheckMatrix();
    ForEachEntry([&](Eigen::Index, Eigen::Index, T v) {
      T product = 0;
      OV_CHECK(!__builtin_mul_overflow(v, s, &product), "Integer overflow in multiplication !");
    });
  }

  // Integer instance: every entry of this +/- B fits the value type (sizes are Eigen's test).
  void CheckSum(const OvCSCMatrixCore& B, bool subtract) const {
    CheckMatrix();
    B.CheckMatrix();
    if (m_Matrix->rows() != B.m_Matrix->rows() || m_Matrix->cols() != B.m_Matrix->cols()) return;
    for (Eigen::Index j = 0; j < m_Matrix->outerSize(); ++j) {
      typename EigenMatrix::InnerIterator a(*m_Matrix, j), b(*B.m_Matrix, j);
      while (a && b) {
        if (a.row() < b.row()) {
          ++a;
        } else if (b.row() < a.row()) {
          T negated = 0;
          OV_CHECK(!subtract || !__builtin_sub_overflow(T(0), b.value(), &negated),
                   "Integer overflow in subtraction !");
          ++b;
        } else {
          T r = 0;
          const bool overflow = subtract ? __builtin_sub_overflow(a.value(), b.value(), &r)
                                         : __builtin_add_overflow(a.value(), b.value(), &r);
          OV_CHECK(!overflow, subtract ? "Integer overflow in subtraction !"
                                       : "Integer overflow in addition !");
          ++a;
          ++b;
        }
      }
      for (; subtract && b; ++b) {
        T negated = 0;
        OV_CHECK(!__builtin_sub_overflow(T(0), b.value(), &negated),
                 "Integer overflow in subtraction !");
      }
    }
  }

  // Integer instance: every product and partial sum of this * B, column by column in B's storage
  // order, fits the value type (sizes are Eigen's test).
  void CheckProduct(const OvCSCMatrixCore& B) const {
    CheckMatrix();
    B.CheckMatrix();
    if (m_Matrix->cols() != B.m_Matrix->rows()) return;
    std::vector<T> column(static_cast<std::size_t>(m_Matrix->rows()), T(0));
    std::vector<Eigen::Index> touched;
    for (Eigen::Index j = 0; j < B.m_Matrix->outerSize(); ++j) {
      for (typename EigenMatrix::InnerIterator b(*B.m_Matrix, j); b; ++b) {
        for (typename EigenMatrix::InnerIterator a(*m_Matrix, b.row()); a; ++a) {
          T term = 0;
          T& sum = column[static_cast<std::size_t>(a.row())];
          OV_CHECK(!__builtin_mul_overflow(a.value(), b.value(), &term) &&
                       !__builtin_add_overflow(sum, term, &sum),
                   "Integer overflow in the matrix product !");
          touched.push_back(a.row());
        }
      }
      for (Eigen::Index i : touched) column[static_cast<std::size_t>(i)] = T(0);
      touched.clear();
    }
  }

  // Value slots the entries may occupy: all of them in uncompressed mode, gaps included.
  Eigen::Index StoredSlots() const {
    return m_Matrix->isCompressed()
               ? m_Matrix->nonZeros()
               : static_cast<Eigen::Index>(m_Matrix->outerIndexPtr()[m_Matrix->outerSize()]);
  }

  template <class Expr>
  static OvCSCMatrixCore Evaluated(int rows, int cols, const Expr& expr) {
    OvCSCMatrixCore result(rows, cols);
    *result.m_Matrix = expr;
    return result;
  }

  void Replace(std::unique_ptr<EigenMatrix> fresh) {
    m_Matrix = std::move(fresh);
  }

  // Column starts non-decreasing and within the nnz entries the arrays hold, the row index and
  // value arrays present wherever a column spans entries, and every referenced row index inside
  // the matrix; Eigen's ordered insertion then checks that rows ascend within each column.
  // Nothing is read beyond what the column starts admit.
  static void CheckColumnArrays(int rows, int cols, I nnz, const I* outer, const I* inner,
                                const T* values) {
    CheckedSize(rows);
    CheckedSize(cols);
    OV_CHECK(outer != nullptr && outer[0] >= I(0), "Invalid input column start array");
    for (int j = 0; j < cols; ++j)
      OV_CHECK(outer[j] <= outer[j + 1], "Invalid input column start array");
    OV_CHECK(outer[cols] <= nnz,
             "Invalid input column start array: the column starts exceed the number of entries");
    OV_CHECK(outer[cols] == outer[0] || (inner != nullptr && values != nullptr),
             "Invalid input arrays: the row index or value array is missing");
    for (I k = outer[0]; k < outer[cols]; ++k)
      OV_CHECK(inner[k] >= I(0) && inner[k] < static_cast<I>(rows), "Invalid input row index");
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
