#ifndef OV_MATRIXLIB_OVCSRMATRIXCORE_H
#define OV_MATRIXLIB_OVCSRMATRIXCORE_H

// OvCSRMatrixCore<T, I>: the implementation object behind every compressed-row matrix of the
// library. It records its row and column counts as 32-bit ints (num_rows, num_cols) beside one
// owned Eigen row-major sparse matrix (m_Matrix) whose index arrays have type I.
//
// The solvers, preconditioners, the dense matrix's SparseView and the other sparse cores call it
// directly, so every test and message here is part of the library's internal interface. Checks
// run before anything is changed; rebuilding operations build the new matrix first and only then
// release the old one.
//
// Indices and sizes are taken as 64-bit values and tested against the matrix and the int range
// before they are narrowed to the 32-bit counts the core records.

#include <omp.h>

#include <algorithm>
#include <climits>
#include <complex>
#include <cstddef>
#include <iomanip>
#include <iostream>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "OvTypes.h"
#include "matrixlib/ovindexrange.h"
#include "matrixlib/ovstoragecopy.h"
#include "matrixlib/ovvectorcore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"
#include "ovruntime/ovoutput.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvCSCMatrixCore;

namespace detail {

// y[i] = sum of x[inner[k]] * value[k] over the stored entries of row i, in stored order. The
// row sum is unrolled by four with one accumulator, so it equals the plain sequential sum bit for
// bit; each row is written by exactly one thread, so the result is the same for every team size.
// rowCount, when not null, gives each row's used entries (uncompressed storage): free slots are
// never read.
template <class T, class I>
void OvCsrRowProduct(const I* outer, const I* rowCount, const I* inner, const T* value, const T* x,
                     T* y, OvInt64 rows, bool parallel) {
  using LoopIndex = typename std::conditional<(sizeof(I) > sizeof(int)), OvInt64, int>::type;
  const LoopIndex n = static_cast<LoopIndex>(rows);
#pragma omp parallel for schedule(static) if (parallel)
  for (LoopIndex i = 0; i < n; ++i) {
    const I begin = outer[i];
    const I end = rowCount ? static_cast<I>(begin + rowCount[i]) : outer[i + 1];
    T sum = T(0);
    I k = begin;
    for (; end - k >= 4; k += 4) {
      sum = sum + x[inner[k]] * value[k];
      sum = sum + x[inner[k + 1]] * value[k + 1];
      sum = sum + x[inner[k + 2]] * value[k + 2];
      sum = sum + x[inner[k + 3]] * value[k + 3];
    }
    for (; k < end; ++k) sum = sum + x[inner[k]] * value[k];
    y[i] = sum;
  }
}

// Whether inner index `inner` is stored in outer vector `outer` (a row of a row-major matrix, a
// column of a column-major one), compressed or not: a binary search over the vector's entries.
template <class SparseMatrix>
bool OvIsStored(const SparseMatrix& m, Eigen::Index outer, Eigen::Index inner) {
  using Index = typename SparseMatrix::StorageIndex;
  const Index* starts = m.outerIndexPtr();
  const Index* counts = m.innerNonZeroPtr();
  const Index begin = starts[outer];
  const Index end = counts ? static_cast<Index>(begin + counts[outer]) : starts[outer + 1];
  if (end <= begin) return false;
  const Index* first = m.innerIndexPtr() + begin;
  const Index* last = m.innerIndexPtr() + end;
  const Index* hit = std::lower_bound(first, last, static_cast<Index>(inner));
  return hit != last && static_cast<Eigen::Index>(*hit) == inner;
}

// The lower (entries up to the diagonal) or upper (from the diagonal on) triangle of row-major m,
// compressed or not, as a new compressed matrix of m's size: exactly the entries Eigen's
// triangular view yields (rows in ascending column order: a row's lower part is its entries
// before the first one right of the diagonal, its upper part those from the first one not left
// of it), in stored order, explicit zeros included. Two passes over the rows (counts, then the
// copy), on the OpenMP team when `parallel`; Eigen's assignment of the view inserts entry by
// entry into storage that it grows as it goes, ten times as slow on a large matrix.
template <class SparseMatrix>
std::unique_ptr<SparseMatrix> OvTriangleOf(const SparseMatrix& m, bool lower, bool parallel) {
  using Index = typename SparseMatrix::StorageIndex;
  using LoopIndex = typename std::conditional<(sizeof(Index) > sizeof(int)), OvInt64, int>::type;
  const LoopIndex rows = static_cast<LoopIndex>(m.rows());
  const Index* starts = m.outerIndexPtr();
  const Index* counts = m.innerNonZeroPtr();
  const Index* inner = m.innerIndexPtr();
  const auto* value = m.valuePtr();
  // the part of row i that the triangle keeps: [first[i], first[i] + kept[i])
  std::vector<Index> first(static_cast<size_t>(rows)), kept(static_cast<size_t>(rows));
#pragma omp parallel for schedule(static) if (parallel)
  for (LoopIndex i = 0; i < rows; ++i) {
    const Index begin = starts[i];
    const Index end = counts ? static_cast<Index>(begin + counts[i]) : starts[i + 1];
    Index p = begin;
    if (lower) {
      while (p < end && static_cast<LoopIndex>(inner[p]) <= i) ++p;
      first[static_cast<size_t>(i)] = begin;
      kept[static_cast<size_t>(i)] = static_cast<Index>(p - begin);
    } else {
      while (p < end && static_cast<LoopIndex>(inner[p]) < i) ++p;
      first[static_cast<size_t>(i)] = p;
      kept[static_cast<size_t>(i)] = static_cast<Index>(end - p);
    }
  }
  auto out = std::make_unique<SparseMatrix>(m.rows(), m.cols());
  Index* outer = out->outerIndexPtr();
  outer[0] = 0;
  for (LoopIndex i = 0; i < rows; ++i) outer[i + 1] = static_cast<Index>(outer[i] + kept[static_cast<size_t>(i)]);
  out->resizeNonZeros(static_cast<Eigen::Index>(outer[rows]));
  Index* outInner = out->innerIndexPtr();
  auto* outValue = out->valuePtr();
#pragma omp parallel for schedule(static) if (parallel)
  for (LoopIndex i = 0; i < rows; ++i) {
    const Index from = first[static_cast<size_t>(i)], count = kept[static_cast<size_t>(i)];
    std::copy(inner + from, inner + from + count, outInner + outer[i]);
    std::copy(value + from, value + from + count, outValue + outer[i]);
  }
  return out;
}

// A new matrix holding a copy of `source`. The copy is assigned into a complete object, so a copy
// that fails (Eigen's ordered insertion from uncompressed storage) frees what it had allocated;
// Eigen's copy constructor would not.
template <class Matrix, class Source>
std::unique_ptr<Matrix> OvCopyOf(const Source& source) {
  auto fresh = std::make_unique<Matrix>();
  *fresh = source;
  return fresh;
}

}  // namespace detail

template <class T, class I>
class OvCSRMatrixCore {
 public:
  using Scalar = T;
  using StorageIndex = I;
  using RealScalar = typename Eigen::NumTraits<T>::Real;
  using EigenSparse = Eigen::SparseMatrix<T, Eigen::RowMajor, I>;
  using VectorCore = OvVectorCore<T>;
  using EigenVector = typename VectorCore::EigenVector;
  using Triplet = Eigen::Triplet<T, I>;
  static constexpr bool kIsComplex = detail::OvIsComplex<T>::value;

  // Above this many stored entries the row-parallel product runs on the OpenMP team.
  static constexpr OvInt64 kParallelNonZeros = 20000;

  int num_rows;          // row count; always equals m_Matrix->rows()
  int num_cols;          // column count; always equals m_Matrix->cols()
  std::unique_ptr<EigenSparse> m_Matrix; // null only after a move, or copying a core without one

  // ---- construction, copy, destruction -------------------------------------------------------

  OvCSRMatrixCore() : num_rows(0), num_cols(0), m_Matrix(std::make_unique<EigenSparse>(0, 0)) {}

  OvCSRMatrixCore(OvInt64 rows, OvInt64 cols)
      : num_rows(CheckedSize(rows)), num_cols(CheckedSize(cols)),
        m_Matrix(std::make_unique<EigenSparse>(num_rows, num_cols)) {}

  explicit OvCSRMatrixCore(OvInt64 n) : OvCSRMatrixCore(n, n) {}

  // A copy of the caller's zero-based CSR arrays (validated first; see ValidateCsr). nnz is the
  // length of the column index and value arrays; the copy takes outer[rows] - outer[0] entries.
  OvCSRMatrixCore(OvInt64 rows, OvInt64 cols, OvInt64 nnz, const I* outer, const I* inner,
                  const T* values)
      : num_rows(0), num_cols(0), m_Matrix(nullptr) {
    m_Matrix = BuildFromCsr(rows, cols, nnz, outer, inner, values);
    num_rows = static_cast<int>(rows);
    num_cols = static_cast<int>(cols);
  }

  OvCSRMatrixCore(const OvCSRMatrixCore& other)
      : num_rows(other.num_rows), num_cols(other.num_cols), m_Matrix(nullptr) {
    OV_CHECK(other.m_Matrix, "other.m_Matrix");
    m_Matrix = detail::OvCopyOf<EigenSparse>(*other.m_Matrix);
  }

  // The same entries, stored row by row with increasing columns (Eigen's storage-order
  // conversion). Defined here, instantiated only where the CSC core is complete.
  explicit OvCSRMatrixCore(const OvCSCMatrixCore<T, I>& csc)
      : num_rows(static_cast<int>(csc.rows())), num_cols(static_cast<int>(csc.cols())),
        m_Matrix(detail::OvCopyOf<EigenSparse>(*csc.m_Matrix)) {}

  // Moves hand the matrix over; the source is left without one.
  OvCSRMatrixCore(OvCSRMatrixCore&& other) noexcept
      : num_rows(other.num_rows), num_cols(other.num_cols), m_Matrix(std::move(other.m_Matrix)) {
    other.num_rows = other.num_cols = 0;
  }

  // By which side holds a matrix: both: Eigen's assignment (an uncompressed source arrives
  // compressed); only this: released; only other: a new copy; neither: nothing. Then the counts.
  OvCSRMatrixCore& operator=(const OvCSRMatrixCore& other) {
    if (this == &other) return *this;
    detail::OvAssignStorage(m_Matrix, other.m_Matrix);
    num_rows = other.num_rows;
    num_cols = other.num_cols;
    return *this;
  }

  OvCSRMatrixCore& operator=(OvCSRMatrixCore&& other) noexcept {
    std::swap(num_rows, other.num_rows);
    std::swap(num_cols, other.num_cols);
    std::swap(m_Matrix, other.m_Matrix);
    return *this;
  }

  ~OvCSRMatrixCore() = default;

  // Destructor, then the core object itself.
  static void DeleteCore(OvCSRMatrixCore* core) { delete core; }

  // ---- sizes and storage -----------------------------------------------------------------------

  int rows() const {
    CheckMatrix();
    return num_rows;
  }
  int cols() const {
    CheckMatrix();
    return num_cols;
  }
  Eigen::Index nonZeros() const {
    CheckMatrix();
    return m_Matrix->nonZeros();
  }
  Eigen::Index outerSize() const {
    CheckMatrix();
    return m_Matrix->outerSize();
  }
  Eigen::Index innerSize() const {
    CheckMatrix();
    return m_Matrix->innerSize();
  }
  I* outerIndexPtr() {
    CheckMatrix();
    return m_Matrix->outerIndexPtr();
  }
  const I* outerIndexPtr() const {
    CheckMatrix();
    return m_Matrix->outerIndexPtr();
  }
  I* innerIndexPtr() {
    CheckMatrix();
    return m_Matrix->innerIndexPtr();
  }
  const I* innerIndexPtr() const {
    CheckMatrix();
    return m_Matrix->innerIndexPtr();
  }
  T* valuePtr() {
    CheckMatrix();
    return m_Matrix->valuePtr();
  }
  const T* valuePtr() const {
    CheckMatrix();
    return m_Matrix->valuePtr();
  }
  bool isCompressed() const {
    CheckMatrix();
    return m_Matrix->isCompressed();
  }
  void makeCompressed() {
    CheckMatrix();
    m_Matrix->makeCompressed();
  }

  // ---- element access ----------------------------------------------------------------------------

  // The stored value, or 0; binary search within the row, never inserts.
  T coeff(OvInt64 row, OvInt64 col) const {
    CheckMatrix();
    OV_CHECK(InRange(row, num_rows) && InRange(col, num_cols), "Invalid access indexs");
    return m_Matrix->coeff(static_cast<int>(row), static_cast<int>(col));
  }

  // Reference to the entry; an absent entry is inserted as 0 (uncompressed mode afterwards).
  T& coeffRef(OvInt64 row, OvInt64 col) {
    CheckMatrix();
    OV_CHECK(InRange(row, num_rows) && InRange(col, num_cols), "Invalid access indexs");
    return m_Matrix->coeffRef(static_cast<int>(row), static_cast<int>(col));
  }

  // Compresses first, then as coeffRef.
  T& operator()(OvInt64 row, OvInt64 col) {
    CheckMatrix();
    OV_CHECK(InRange(row, num_rows) && InRange(col, num_cols), "Invalid access index");
    m_Matrix->makeCompressed();
    return m_Matrix->coeffRef(static_cast<int>(row), static_cast<int>(col));
  }

  // A new zero entry. An entry that is already stored is refused before anything moves (Eigen
  // would shift the row's entries first and only then reject it, leaving a duplicate behind).
  T& Insert(OvInt64 row, OvInt64 col) {
    CheckMatrix();
    OV_CHECK(InRange(row, num_rows) && InRange(col, num_cols), "Invalid access index");
    OV_CHECK(!detail::OvIsStored(*m_Matrix, row, col), "Invalid insert: the entry is already stored");
    return m_Matrix->insert(static_cast<int>(row), static_cast<int>(col));
  }

  // ---- whole-matrix resets ---------------------------------------------------------------------

  // rows x cols without entries, compressed (also when the size does not change).
  void Resize(OvInt64 rows, OvInt64 cols) {
    CheckMatrix();
    const int r = CheckedSize(rows);
    const int c = CheckedSize(cols);
    m_Matrix->resize(r, c);
    num_rows = r;
    num_cols = c;
  }

  // Room for nonZeros() + n entries; compressed mode required (Eigen's check).
  void Reserve(OvInt64 n) {
    CheckMatrix();
    OV_CHECK(n >= 0 && n <= INT_MAX, "Invalid reserve size");
    m_Matrix->reserve(static_cast<int>(n));
  }

  void SetZero() {
    CheckMatrix();
    m_Matrix->setZero();
  }

  void clear() {
    CheckMatrix();
    m_Matrix->resize(0, 0);
    m_Matrix->data().squeeze();
    num_rows = 0;
    num_cols = 0;
  }

  void SetIdentity() {
    CheckMatrix();
    OV_CHECK(num_rows == num_cols, "ONLY FOR SQUARED MATRICES");
    m_Matrix->setIdentity();
  }

  // ---- rebuilding from caller arrays -------------------------------------------------------------

  // Square: rows = cols = outer.size() - 1.
  void SetFromVector(const OvVectorCore<I>& outer, const OvVectorCore<I>& inner,
                     const VectorCore& values) {
    SetFromVector(outer, inner, values, RowsOf(outer.size()));
  }

  void SetFromVector(const OvVectorCore<I>& outer, const OvVectorCore<I>& inner,
                     const VectorCore& values, OvInt64 ncols) {
    const OvInt64 rows = RowsOf(outer.size());
    Replace(BuildFromCsr(rows, ncols, EntriesHeld(inner.size(), values.size()), outer.data(),
                         inner.data(), values.data()),
            rows, ncols);
  }

  void SetFromVector(const std::vector<I>& outer, const std::vector<I>& inner,
                     const std::vector<T>& values) {
    SetFromVector(outer, inner, values, RowsOf(outer.size()));
  }

  void SetFromVector(const std::vector<I>& outer, const std::vector<I>& inner,
                     const std::vector<T>& values, OvInt64 ncols) {
    const OvInt64 rows = RowsOf(outer.size());
    Replace(BuildFromCsr(rows, ncols, EntriesHeld(inner.size(), values.size()), outer.data(),
                         inner.data(), values.data()),
            rows, ncols);
  }

  void SetFromVecPtr(const I* outer, const I* inner, const T* values, OvInt64 rows, OvInt64 cols,
                     OvInt64 nnz) {
    Replace(BuildFromCsr(rows, cols, nnz, outer, inner, values), rows, cols);
  }

  // ---- arithmetic --------------------------------------------------------------------------------

  OvCSRMatrixCore operator*(const T& s) const {
    CheckMatrix();
    return Result(num_rows, num_cols, *m_Matrix * s);
  }

  // No test of the divisor: IEEE division (complex division for complex values).
  OvCSRMatrixCore operator/(const T& s) const {
    CheckMatrix();
    return Result(num_rows, num_cols, *m_Matrix / s);
  }

  // Union of both patterns; every structurally present entry is kept, also a zero sum.
  OvCSRMatrixCore operator+(const OvCSRMatrixCore& B) const {
    CheckMatrix();
    B.CheckMatrix();
    return Result(num_rows, num_cols, *m_Matrix + *B.m_Matrix);
  }

  OvCSRMatrixCore operator-(const OvCSRMatrixCore& B) const {
    CheckMatrix();
    B.CheckMatrix();
    return Result(num_rows, num_cols, *m_Matrix - *B.m_Matrix);
  }

  OvCSRMatrixCore& operator+=(const OvCSRMatrixCore& B) {
    CheckMatrix();
    B.CheckMatrix();
    ReplaceMatrix(std::make_unique<EigenSparse>(*m_Matrix + *B.m_Matrix));
    return *this;
  }

  OvCSRMatrixCore& operator-=(const OvCSRMatrixCore& B) {
    CheckMatrix();
    B.CheckMatrix();
    ReplaceMatrix(std::make_unique<EigenSparse>(*m_Matrix - *B.m_Matrix));
    return *this;
  }

  // Sparse product this * B (Eigen checks cols() == B.rows()).
  OvCSRMatrixCore MultMat(const OvCSRMatrixCore& B) const {
    CheckMatrix();
    B.CheckMatrix();
    return Result(num_rows, B.num_cols, *m_Matrix * *B.m_Matrix);
  }

  // ---- products with vectors -------------------------------------------------------------------

  // resVec = this * rX by Eigen's sparse-dense product. When resVec is rX the product goes
  // through a temporary, so the result is the true product.
  VectorCore& MultVec(const VectorCore& rX, VectorCore& resVec) const {
    CheckMatrix();
    OV_CHECK(static_cast<size_t>(num_cols) == rX.size(),
             "The Matrix size does not match the vector size!");
    OV_CHECK(static_cast<size_t>(num_rows) == resVec.size(), "The two vector size does not match!");
    OV_CHECK(static_cast<size_t>(m_Matrix->cols()) == rX.size(),
             "The Matrix size does not match the vector size!");
    if (SameStorage(rX, resVec)) {
      EigenVector product(m_Matrix->rows());
      product.setZero();
      product.noalias() += *m_Matrix * rX.vec();
      resVec.vec().swap(product);
    } else {
      resVec.vec().resize(m_Matrix->rows());
      resVec.vec().setZero();
      resVec.vec().noalias() += *m_Matrix * rX.vec();
    }
    return resVec;
  }

  VectorCore MultVec(const VectorCore& rX) const {
    CheckMatrix();
    OV_CHECK(static_cast<size_t>(num_cols) == rX.size(),
             "The Matrix size does not match the vector size!");
    OV_CHECK(static_cast<size_t>(m_Matrix->cols()) == rX.size(),
             "The Matrix size does not match the vector size!");
    VectorCore result(static_cast<size_t>(num_rows));
    result.vec().setZero();
    result.vec().noalias() += *m_Matrix * rX.vec();
    return result;
  }

  // resVec[i] = sum over row i of rX[column] * value, by the library's own row loop (static
  // schedule, on the current OpenMP team when the matrix stores more than kParallelNonZeros
  // entries). Uncompressed storage is read through each row's count; resVec being rX goes
  // through a temporary.
  VectorCore& MultVecSpstd(const VectorCore& rX, VectorCore& resVec) const {
    CheckMatrix();
    OV_CHECK(static_cast<size_t>(num_cols) == rX.size(),
             "The Matrix size does not match the vector size!");
    OV_CHECK(static_cast<size_t>(num_rows) == resVec.size(), "The two vector size does not match!");
    const bool parallel = m_Matrix->nonZeros() > kParallelNonZeros;
    const I* rowCount = m_Matrix->isCompressed() ? nullptr : m_Matrix->innerNonZeroPtr();
    if (SameStorage(rX, resVec)) {
      EigenVector product(static_cast<Eigen::Index>(num_rows));
      detail::OvCsrRowProduct<T, I>(m_Matrix->outerIndexPtr(), rowCount, m_Matrix->innerIndexPtr(),
                                    m_Matrix->valuePtr(), rX.data(), product.data(), num_rows,
                                    parallel);
      resVec.vec().swap(product);
    } else {
      detail::OvCsrRowProduct<T, I>(m_Matrix->outerIndexPtr(), rowCount, m_Matrix->innerIndexPtr(),
                                    m_Matrix->valuePtr(), rX.data(), resVec.data(), num_rows,
                                    parallel);
    }
    return resVec;
  }

  // ---- transpose and adjoint --------------------------------------------------------------------

  OvCSRMatrixCore Transpose() const {
    CheckMatrix();
    return Result(num_cols, num_rows, m_Matrix->transpose());
  }

  OvCSRMatrixCore Adjoint() const {
    CheckMatrix();
    return Result(num_cols, num_rows, m_Matrix->adjoint());
  }

  // ---- conversions from and to coordinate lists ----------------------------------------------------

  // The symmetric matrix given by one triangle in coordinate form with index base start: every
  // off-diagonal entry is also stored mirrored (never conjugated); coinciding entries are summed.
  void SetFromUpperTriangleCOO(const std::vector<T>& values, const std::vector<I>& rowIdx,
                               const std::vector<I>& colIdx, size_t rows, size_t cols, I start) {
    CheckMatrix();
    OV_CHECK(start == 0 || start == 1, "The input start value should be 0 or 1");
    const int r = CheckedSize(SizeToInt64(rows));
    const int c = CheckedSize(SizeToInt64(cols));
    OV_CHECK(rowIdx.size() >= values.size() && colIdx.size() >= values.size(),
             "The index vectors are shorter than the value vector");
    // The base is taken off in a wider type, after the test: an index near the type's limit is
    // refused, not wrapped.
    for (size_t k = 0; k < values.size(); ++k) {
      const bool inside = detail::OvRebasedIndexInRange(rowIdx[k], start, r) &&
                          detail::OvRebasedIndexInRange(colIdx[k], start, c);
      const bool mirrorInside = rowIdx[k] == colIdx[k] ||
                                (detail::OvRebasedIndexInRange(colIdx[k], start, r) &&
                                 detail::OvRebasedIndexInRange(rowIdx[k], start, c));
      OV_CHECK(inside && mirrorInside, "The input index is out of the matrix range");
    }
    std::vector<Triplet> triplets;
    const OvInt64 expected = 2 * static_cast<OvInt64>(values.size()) - static_cast<OvInt64>(r);
    if (expected > 0) triplets.reserve(static_cast<size_t>(expected));
    for (size_t k = 0; k < values.size(); ++k) {
      const I ri = static_cast<I>(static_cast<OvInt64>(rowIdx[k]) - start);
      const I ci = static_cast<I>(static_cast<OvInt64>(colIdx[k]) - start);
      triplets.emplace_back(ri, ci, values[k]);
      if (ri != ci) triplets.emplace_back(ci, ri, values[k]);
    }
    auto fresh = std::make_unique<EigenSparse>(r, c);
    fresh->setFromTriplets(triplets.begin(), triplets.end());
    fresh->makeCompressed();
    ReplaceMatrix(std::move(fresh));
    num_rows = r;
    num_cols = c;
  }

  // Coordinate lists of all stored entries, row by row with increasing columns, zero-based.
  // Compresses the matrix first (a change of storage mode only).
  void CSR2COO(std::vector<I>& rowIdx, std::vector<I>& colIdx, std::vector<T>& values,
               size_t& nnz) const {
    CheckMatrix();
    m_Matrix->makeCompressed();
    nnz = static_cast<size_t>(m_Matrix->nonZeros());
    rowIdx.resize(nnz);
    colIdx.resize(nnz);
    values.resize(nnz);
    if (nnz == 0) return;
    const I* outer = m_Matrix->outerIndexPtr();
    std::copy(m_Matrix->innerIndexPtr(), m_Matrix->innerIndexPtr() + nnz, colIdx.begin());
    std::copy(m_Matrix->valuePtr(), m_Matrix->valuePtr() + nnz, values.begin());
    for (int r = 0; r < num_rows; ++r) {
      for (I k = outer[r]; k < outer[r + 1]; ++k) rowIdx[static_cast<size_t>(k)] = static_cast<I>(r);
    }
  }

  // ---- reductions (Eigen rejects a matrix without rows or columns for the first three) -------------

  RealScalar SquaredNorm() const {
    CheckMatrix();
    return m_Matrix->squaredNorm();
  }
  RealScalar Norm() const {
    CheckMatrix();
    return m_Matrix->norm();
  }
  // Blue's scaled sum over every stored value: safe against overflow and underflow.
  RealScalar BlueNorm() const {
    CheckMatrix();
    return m_Matrix->blueNorm();
  }
  T Sum() const {
    CheckMatrix();
    return m_Matrix->sum();
  }

  // ---- triangles ---------------------------------------------------------------------------------

  OvCSRMatrixCore LowerTriangular() const {
    CheckMatrix();
    return OvCSRMatrixCore(num_rows, num_cols, Triangle(true), AdoptTag{});
  }

  OvCSRMatrixCore UpperTriangular() const {
    CheckMatrix();
    return OvCSRMatrixCore(num_rows, num_cols, Triangle(false), AdoptTag{});
  }

  // out receives the triangle (diagonal included) and this matrix's counts; out may be this core.
  OvCSRMatrixCore& LowerTriangular(OvCSRMatrixCore& out) const {
    CheckMatrix();
    out.Install(Triangle(true), num_rows, num_cols);
    return out;
  }

  OvCSRMatrixCore& UpperTriangular(OvCSRMatrixCore& out) const {
    CheckMatrix();
    out.Install(Triangle(false), num_rows, num_cols);
    return out;
  }

  // The full self-adjoint matrix of the upper (lower) triangle; entries of the other triangle are
  // ignored, mirrored complex values are conjugated. Eigen checks that the matrix is square.
  OvCSRMatrixCore UpperTri2Full() const {
    CheckMatrix();
    return Result(num_rows, num_cols, m_Matrix->template selfadjointView<Eigen::Upper>());
  }

  OvCSRMatrixCore LowerTri2Full() const {
    CheckMatrix();
    return Result(num_rows, num_cols, m_Matrix->template selfadjointView<Eigen::Lower>());
  }

  // ---- blocks ------------------------------------------------------------------------------------

  // The blockRows x blockCols sub-matrix at (startRow, startCol), re-indexed from there.
  OvCSRMatrixCore block(size_t startRow, size_t startCol, size_t blockRows, size_t blockCols) const {
    CheckMatrix();
    OV_CHECK(FitsIn(startRow, blockRows, num_rows) && FitsIn(startCol, blockCols, num_cols),
             "The input range is invalid!");
    const int r0 = static_cast<int>(startRow), c0 = static_cast<int>(startCol);
    const int br = static_cast<int>(blockRows), bc = static_cast<int>(blockCols);
    return Result(br, bc, m_Matrix->block(r0, c0, br, bc));
  }

  // Every stored value outside rows [i, i + p) x columns [j, j + q) becomes 0; the pattern stays.
  void blockKeep(size_t i, size_t j, size_t p, size_t q) {
    CheckMatrix();
    OV_CHECK(FitsIn(i, p, num_rows) && FitsIn(j, q, num_cols), "The input range is invalid!");
    m_Matrix->makeCompressed();
    const I* outer = m_Matrix->outerIndexPtr();
    const I* inner = m_Matrix->innerIndexPtr();
    T* value = m_Matrix->valuePtr();
    const OvInt64 rowEnd = static_cast<OvInt64>(i + p), colEnd = static_cast<OvInt64>(j + q);
    for (OvInt64 r = 0; r < num_rows; ++r) {
      const bool rowInside = r >= static_cast<OvInt64>(i) && r < rowEnd;
      for (I k = outer[r]; k < outer[r + 1]; ++k) {
        const OvInt64 c = static_cast<OvInt64>(inner[k]);
        if (!rowInside || c < static_cast<OvInt64>(j) || c >= colEnd) value[k] = T(0);
      }
    }
  }

  // Adds the p x q matrix block_spM at offset (i, j), summing where both store an entry, and
  // grows this matrix to cover the block. An empty block changes nothing. block_spM is compressed.
  void blockfill(size_t i, size_t j, size_t p, size_t q, const OvCSRMatrixCore& block_spM) {
    CheckMatrix();
    block_spM.CheckMatrix();
    OV_CHECK(static_cast<OvUInt64>(block_spM.num_rows) == p &&
                 static_cast<OvUInt64>(block_spM.num_cols) == q,
             "The size of block is mismatch with the size to be filled.");
    if (block_spM.m_Matrix->nonZeros() == 0) return;
    OV_CHECK(FitsIn(i, p, INT_MAX) && FitsIn(j, q, INT_MAX), "The input range is invalid!");
    const int newRows = static_cast<int>(std::max<OvUInt64>(i + p, static_cast<OvUInt64>(num_rows)));
    const int newCols = static_cast<int>(std::max<OvUInt64>(j + q, static_cast<OvUInt64>(num_cols)));

    m_Matrix->makeCompressed();
    block_spM.m_Matrix->makeCompressed();
    std::vector<Triplet> triplets;
    triplets.reserve(static_cast<size_t>(m_Matrix->nonZeros() + block_spM.m_Matrix->nonZeros()));
    AppendTriplets(*m_Matrix, 0, 0, triplets);
    AppendTriplets(*block_spM.m_Matrix, static_cast<I>(i), static_cast<I>(j), triplets);
    auto fresh = std::make_unique<EigenSparse>(newRows, newCols);
    fresh->setFromTriplets(triplets.begin(), triplets.end());
    fresh->makeCompressed();
    ReplaceMatrix(std::move(fresh));
    num_rows = newRows;
    num_cols = newCols;
  }

  // ---- diagonals ---------------------------------------------------------------------------------

  // out holds rows() values: entry i = coeff(i, i) for i < min(rows, cols), 0 elsewhere and
  // where no diagonal entry is stored.
  void Diagonal2Vec(VectorCore& out) const {
    CheckMatrix();
    out.Resize(static_cast<size_t>(num_rows));
    EigenVector& d = out.vec();
    d.setZero();
    const int n = std::min(num_rows, num_cols);
    for (int k = 0; k < n; ++k) d(k) = m_Matrix->coeff(k, k);
  }

  // out becomes the n x n diagonal matrix of this square matrix: exactly n stored entries, zeros
  // included. The diagonal is read before out changes, so out may be this core.
  void DiagonalMat(OvCSRMatrixCore& out) const {
    CheckMatrix();
    OV_CHECK(num_rows == num_cols, "the input matrix size doesn't match");
    OV_CHECK(out.m_Matrix, "this->m_Matrix");
    const int n = num_rows;
    auto fresh = std::make_unique<EigenSparse>(n, n);
    fresh->resizeNonZeros(n);
    I* outer = fresh->outerIndexPtr();
    I* inner = fresh->innerIndexPtr();
    T* value = fresh->valuePtr();
    for (int k = 0; k < n; ++k) {
      outer[k] = static_cast<I>(k);
      inner[k] = static_cast<I>(k);
      value[k] = m_Matrix->coeff(k, k);
    }
    outer[n] = static_cast<I>(n);
    out.Install(std::move(fresh), n, n);
  }

  // ---- printing ----------------------------------------------------------------------------------

  // The storage arrays and the dense picture, every item left-aligned in width characters and
  // followed by one blank. An uncompressed matrix is listed in its compressed form, so no free
  // slot is printed. The left-adjust flag stays set on std::cout.
  void Print(int width) const {
    CheckMatrix();
    std::unique_ptr<EigenSparse> packed;
    const EigenSparse* m = m_Matrix.get();
    if (!m->isCompressed()) {
      packed = detail::OvCopyOf<EigenSparse>(*m_Matrix);
      m = packed.get();
    }
    OvPrint print;
    std::ostream& os = print.stream();
    os.setf(std::ios::left, std::ios::adjustfield);
    const Eigen::Index nnz = m->nonZeros();
    os << std::endl << "row index vector::" << std::endl;
    for (int r = 0; r <= num_rows; ++r) os << std::setw(width) << m->outerIndexPtr()[r] << " ";
    os << std::endl << "column index vector::" << std::endl;
    for (Eigen::Index k = 0; k < nnz; ++k) os << std::setw(width) << m->innerIndexPtr()[k] << " ";
    os << std::endl << std::endl << "nonZero entries vector::" << std::endl;
    for (Eigen::Index k = 0; k < nnz; ++k) os << std::setw(width) << m->valuePtr()[k] << " ";
    os << std::endl << std::endl << "total matrix info:" << std::endl;
    for (int r = 0; r < num_rows; ++r) {
      for (int c = 0; c < num_cols; ++c) os << std::setw(width) << m->coeff(r, c) << " ";
      os << std::endl;
    }
    os << std::endl << std::endl;
  }

  // Eigen's stream output of the sparse matrix (its storage listing, then the dense picture),
  // then a line end.
  void Print() const {
    CheckMatrix();
    OvPrint() << *m_Matrix << std::endl;
  }

  // ---- array validation --------------------------------------------------------------------------

  // One pass over caller CSR arrays of rows + 1 row starts whose column index and value arrays
  // hold `available` entries: row starts not negative and never decreasing, the last one within
  // `available`, column indices inside [0, cols) and strictly increasing within each row. Nothing
  // is read beyond what the row starts admit, and no entry is read before the row starts that
  // admit it have been tested.
  //
  // A first row start above 0 only skips leading array entries; but when such arrays fail a
  // test, the likely cause is arrays numbered from 1, and the message says so.
  static void ValidateCsr(OvInt64 rows, OvInt64 cols, OvInt64 available, const I* outer,
                          const I* inner, const T* values) {
    CheckedSize(rows);
    CheckedSize(cols);
    OV_CHECK(outer != nullptr, "Invalid CSR arrays: the row start array is missing");
    OV_CHECK(outer[0] >= 0, "Invalid CSR arrays: a row start is negative");
    const bool offset = outer[0] != 0;
    const char* notAtBase = "Invalid CSR arrays: the row starts do not begin at the index base 0";
    for (OvInt64 r = 0; r < rows; ++r) {
      const OvInt64 begin = static_cast<OvInt64>(outer[r]);
      const OvInt64 end = static_cast<OvInt64>(outer[r + 1]);
      OV_CHECK(end >= begin, offset ? notAtBase : "Invalid CSR arrays: the row starts must not decrease");
      OV_CHECK(end <= available,
               offset ? notAtBase : "Invalid CSR arrays: the row starts exceed the number of entries");
      if (end == begin) continue;
      OV_CHECK(inner != nullptr && values != nullptr,
               "Invalid CSR arrays: the column index or value array is missing");
      OvInt64 previous = -1;
      for (OvInt64 k = begin; k < end; ++k) {
        const OvInt64 c = static_cast<OvInt64>(inner[k]);
        OV_CHECK(c >= 0 && c < cols,
                 offset ? notAtBase : "Invalid CSR arrays: a column index is out of range");
        OV_CHECK(c > previous, offset ? notAtBase
                                      : "Invalid CSR arrays: the column indices of a row must strictly increase");
        previous = c;
      }
    }
  }

 private:
  struct AdoptTag {};
  OvCSRMatrixCore(int rows, int cols, std::unique_ptr<EigenSparse> adopted, AdoptTag)
      : num_rows(rows), num_cols(cols), m_Matrix(std::move(adopted)) {}

  void CheckMatrix() const { OV_CHECK(m_Matrix, "this->m_Matrix"); }

  // A by-value result: a new core owning the matrix that expr evaluates to, built in place
  // (Eigen's sparse matrix has no move constructor), compressed.
  template <class Expr>
  static OvCSRMatrixCore Result(int rows, int cols, const Expr& expr) {
    auto m = std::make_unique<EigenSparse>(expr);
    m->makeCompressed();
    return OvCSRMatrixCore(rows, cols, std::move(m), AdoptTag{});
  }

  // The lower or upper triangle (diagonal included) as a new compressed matrix.
  std::unique_ptr<EigenSparse> Triangle(bool lower) const {
    const bool parallel = static_cast<OvInt64>(m_Matrix->nonZeros()) > kParallelNonZeros && !omp_in_parallel();
    return detail::OvTriangleOf(*m_Matrix, lower, parallel);
  }

  // Installs a new matrix and counts in place of the old matrix.
  void Install(std::unique_ptr<EigenSparse> fresh, int rows, int cols) {
    fresh->makeCompressed();
    ReplaceMatrix(std::move(fresh));
    num_rows = rows;
    num_cols = cols;
  }

  void ReplaceMatrix(std::unique_ptr<EigenSparse> fresh) {
    fresh->makeCompressed();
    m_Matrix = std::move(fresh);
  }

  void Replace(std::unique_ptr<EigenSparse> fresh, OvInt64 rows, OvInt64 cols) {
    ReplaceMatrix(std::move(fresh));
    num_rows = static_cast<int>(rows);
    num_cols = static_cast<int>(cols);
  }

  // Validates the caller's arrays, then copies them into a new compressed matrix.
  static std::unique_ptr<EigenSparse> BuildFromCsr(OvInt64 rows, OvInt64 cols, OvInt64 available,
                                                   const I* outer, const I* inner, const T* values) {
    ValidateCsr(rows, cols, available, outer, inner, values);
    auto fresh = std::make_unique<EigenSparse>(static_cast<int>(rows), static_cast<int>(cols));
    const OvInt64 base = static_cast<OvInt64>(outer[0]);
    const OvInt64 count = rows > 0 ? static_cast<OvInt64>(outer[rows]) - base : 0;
    fresh->resizeNonZeros(static_cast<Eigen::Index>(count));
    I* dstOuter = fresh->outerIndexPtr();
    for (OvInt64 r = 0; r <= rows; ++r) {
      dstOuter[r] = rows > 0 ? static_cast<I>(static_cast<OvInt64>(outer[r]) - base) : I(0);
    }
    if (count > 0) {
      std::copy(inner + base, inner + base + count, fresh->innerIndexPtr());
      std::copy(values + base, values + base + count, fresh->valuePtr());
    }
    return fresh;
  }

  static void AppendTriplets(const EigenSparse& m, I rowShift, I colShift, std::vector<Triplet>& out) {
    for (Eigen::Index r = 0; r < m.outerSize(); ++r) {
      for (typename EigenSparse::InnerIterator it(m, r); it; ++it) {
        out.emplace_back(static_cast<I>(it.row() + rowShift), static_cast<I>(it.col() + colShift),
                         it.value());
      }
    }
  }

  // The row count of a row-start vector of `size` entries; an empty vector is rejected.
  static OvInt64 RowsOf(size_t size) {
    OV_CHECK(size > 0, "Invalid CSR arrays: the row start vector is empty");
    OV_CHECK(size - 1 <= static_cast<size_t>(INT_MAX), "Invalid matrix size");
    return static_cast<OvInt64>(size - 1);
  }

  static OvInt64 EntriesHeld(size_t innerSize, size_t valueSize) {
    return SizeToInt64(std::min(innerSize, valueSize));
  }

  static OvInt64 SizeToInt64(size_t n) {
    return n > static_cast<size_t>(LLONG_MAX) ? LLONG_MAX : static_cast<OvInt64>(n);
  }

  // A row or column count inside [0, INT_MAX].
  static int CheckedSize(OvInt64 n) {
    OV_CHECK(n >= 0 && n <= INT_MAX, "Invalid matrix size");
    return static_cast<int>(n);
  }

  static bool InRange(OvInt64 index, int count) { return index >= 0 && index < count; }

  // start + length <= count without wrap-around.
  static bool FitsIn(size_t start, size_t length, OvInt64 count) {
    const OvUInt64 n = static_cast<OvUInt64>(count);
    return start <= n && length <= n - start;
  }

  static bool SameStorage(const VectorCore& a, const VectorCore& b) {
    return &a == &b || a.m_VectorPtr == b.m_VectorPtr;
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
