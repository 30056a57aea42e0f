#ifndef OV_MATRIXLIB_OVCOOMATRIXCORE_H
#define OV_MATRIXLIB_OVCOOMATRIXCORE_H

// OvCOOMatrixCore<T, I>: a sparse matrix in coordinate form: parallel row, column and value
// arrays (nnz entries in use) and the matrix's row and column counts, all 32-bit.
//
// Storage. Arrays the core allocates itself (resize) are its own and are freed when it allocates
// again and when it is destroyed. Arrays handed over with SetFromVectors stay the caller's: the
// core reads and writes them in place and never frees them.
//
// Index base. The matrix does not record one. Every conversion takes the entries as zero-based
// when any stored row or column index is 0 and as one-based otherwise, and then checks every
// index against the matrix size.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <sstream>
#include <string>
#include <type_traits>
#include <iomanip>
#include <iostream>
#include <memory>
#include <vector>

#include "OvTypes.h"
#include "matrixlib/ovcoovectorcore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"
#include "ovruntime/ovoutput.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvCOOMatrixCore {
 public:
  using Triplet = Eigen::Triplet<T, int>;

  I* row = nullptr;          // row indices, one per entry
  I* col = nullptr;          // column indices, one per entry
  T* value = nullptr;        // values, one per entry
  int nnz = 0;               // entries in use
  int m_row = 0;             // row count
  int m_col = 0;             // column count
  int m_allocatedSize = 0;   // length of the arrays the core last allocated
  std::size_t m_owners = 1;  // handles that refer to this core's cell

  OvCOOMatrixCore() = default;
  OvCOOMatrixCore(int rows, int cols) : m_row(rows), m_col(cols) {}
  OvCOOMatrixCore(const OvCOOMatrixCore&) = delete;
  OvCOOMatrixCore& operator=(const OvCOOMatrixCore&) = delete;
  ~OvCOOMatrixCore() = default;

  // ---- storage ------------------------------------------------------------------------------

  // Takes the caller's arrays over in place (no copy); they stay the caller's.
  void SetFromVectors(I* rows, I* cols, T* values, OvUInt64 nrows, OvUInt64 ncols, OvUInt64 count) {
    OV_CHECK(nrows <= static_cast<OvUInt64>(INT_MAX) && ncols <= static_cast<OvUInt64>(INT_MAX),
             "Invalid matrix size");
    OV_CHECK(count <= static_cast<OvUInt64>(INT_MAX), "Invalid entry count");
    OV_CHECK(count == 0 || (rows != nullptr && cols != nullptr && values != nullptr),
             "Invalid COO arrays: the row, column or value array is missing");
    row = rows;
    col = cols;
    value = values;
    m_row = static_cast<int>(nrows);
    m_col = static_cast<int>(ncols);
    nnz = static_cast<int>(count);
  }

  // Makes the arrays n entries long, keeping the first min(nnz, n) entries; new entries are zero.
  // Resizing the core's own arrays to the length they have keeps them.
  void resize(OvUInt64 length) {
    OV_CHECK(length <= static_cast<OvUInt64>(INT_MAX), "Invalid entry count");
    const int n = static_cast<int>(length);
    if (n == m_allocatedSize && OwnsCurrentArrays()) {
      nnz = n;
      return;
    }
    const std::size_t len = static_cast<std::size_t>(n);
    std::unique_ptr<I[]> newRow(new I[len]());
    std::unique_ptr<I[]> newCol(new I[len]());
    std::unique_ptr<T[]> newValue(new T[len]());
    const int keep = std::min(nnz, n);
    if (keep > 0) {
      std::copy(row, row + keep, newRow.get());
      std::copy(col, col + keep, newCol.get());
      std::copy(value, value + keep, newValue.get());
    }
    m_ownRow = std::move(newRow);
    m_ownCol = std::move(newCol);
    m_ownValue = std::move(newValue);
    row = m_ownRow.get();
    col = m_ownCol.get();
    value = m_ownValue.get();
    m_allocatedSize = n;
    nnz = n;
  }

  void push_back(I r, I c, T v) {
    resize(static_cast<OvUInt64>(nnz) + 1);
    row[nnz - 1] = r;
    col[nnz - 1] = c;
    value[nnz - 1] = v;
  }

  void SetValue(OvUInt64 pos, I r, I c, T v) {
    OV_CHECK(pos < static_cast<OvUInt64>(std::max(nnz, 0)), "Invalid entry position");
    row[pos] = r;
    col[pos] = c;
    value[pos] = v;
  }

  // The value of the first entry stored at (r, c). For a position no entry holds, a reference to a
  // zero that belongs to no entry.
  T& operator()(OvUInt64 r, OvUInt64 c) {
    for (int k = 0; k < nnz; ++k) {
      if (static_cast<OvUInt64>(static_cast<long long>(row[k])) == r &&
          static_cast<OvUInt64>(static_cast<long long>(col[k])) == c)
        return value[k];
    }
    m_absent = T(0);
    return m_absent;
  }

  void setIdentity() {
    OV_CHECK(m_row == m_col, "ONLY FOR SQUARED MATRICES ");
    resize(static_cast<OvUInt64>(std::max(m_row, 0)));
    for (int i = 0; i < m_row; ++i) {
      row[i] = static_cast<I>(i);
      col[i] = static_cast<I>(i);
      value[i] = T(1);
    }
  }

  // ---- conversions --------------------------------------------------------------------------

  // 0 when any stored row or column index is 0, otherwise 1.
  int IndexBase() const {
    for (int k = 0; k < nnz; ++k)
      if (row[k] == I(0) || col[k] == I(0)) return 0;
    return 1;
  }

  // The entries as zero-based triplets; with mirror, every off-diagonal entry is also stored at
  // its mirrored position. Every position is checked against the matrix size.
  std::vector<Triplet> Triplets(bool mirror) const {
    const int b = IndexBase();
    std::vector<Triplet> triplets;
    triplets.reserve(static_cast<std::size_t>(std::max(nnz, 0)) * (mirror ? 2 : 1));
    for (int k = 0; k < nnz; ++k) {
      CheckEntry(k, b);
      const int r = static_cast<int>(row[k] - b);
      const int c = static_cast<int>(col[k] - b);
      triplets.emplace_back(r, c, value[k]);
      if (mirror && r != c) {
        OV_CHECK(c < m_row && r < m_col, "The mirrored COO entry is out of the matrix range");
        triplets.emplace_back(c, r, value[k]);
      }
    }
    return triplets;
  }

  // Replaces the content of a CSR or CSC core by this matrix (mirror: the full symmetric matrix
  // of a stored lower triangle). Entries at one position are summed.
  template <class Target>
  void FillCore(Target& target, bool mirror) const {
    const std::vector<Triplet> triplets = Triplets(mirror);
    target.Resize(m_row, m_col);
    target.m_Matrix->setFromTriplets(triplets.begin(), triplets.end());
  }

  // Three new compressed-row arrays (array new; the caller frees them with delete[]): zero-based
  // row starts, and the column indices (in the entries' own base) and values of each row sorted
  // by column. Entries at one position are not merged.
  void COO2CSR(I** rowStarts, I** colIndices, T** values) const {
    const int b = IndexBase();
    for (int k = 0; k < nnz; ++k) CheckEntry(k, b);
    const std::size_t count = static_cast<std::size_t>(std::max(nnz, 0));
    const std::size_t nrows = static_cast<std::size_t>(std::max(m_row, 0));
    std::unique_ptr<T[]> vals(new T[count]());
    std::unique_ptr<I[]> cols(new I[count]());
    std::unique_ptr<I[]> starts(new I[nrows + 1]());

    for (std::size_t k = 0; k < count; ++k) ++starts[static_cast<std::size_t>(row[k] - b)];
    I total = I(0);
    for (std::size_t i = 0; i < nrows; ++i) {
      const I n = starts[i];
      starts[i] = total;
      total += n;
    }
    starts[nrows] = total;

    std::vector<I> next(starts.get(), starts.get() + nrows);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t p = static_cast<std::size_t>(next[static_cast<std::size_t>(row[k] - b)]++);
      cols[p] = col[k];
      vals[p] = value[k];
    }
    for (std::size_t i = 0; i < nrows; ++i)
      BubbleSortRow(cols.get(), vals.get(), static_cast<std::size_t>(starts[i]),
                    static_cast<std::size_t>(starts[i + 1]));

    *rowStarts = starts.release();
    *colIndices = cols.release();
    *values = vals.release();
  }

  // ---- printing -----------------------------------------------------------------------------

  void print() const {
    OvPrint out;
    out << "i vector: " << std::endl;
    for (int k = 0; k < nnz; ++k) out << row[k] << " , ";
    out << std::endl;
    out << "j vector: " << std::endl;
    for (int k = 0; k < nnz; ++k) out << col[k] << " , ";
    out << std::endl;
    out << "value vector: " << std::endl;
    for (int k = 0; k < nnz; ++k) out << value[k] << " , ";
    out << std::endl;
  }

  void printTriplet() const {
    OvPrint out;
    for (int k = 0; k < nnz; ++k)
      out << "(" << row[k] << "," << col[k] << "): " << value[k] << std::endl;
  }

  // The nr x nc block at (r0, c0) as a dense table: fixed, precision 3, left-aligned in 12
  // characters (the format stays set); entries at one position show their sum.
  void printBlock(int r0, int c0, int nr, int nc) const {
    if (nr > 0 && nc > 0) {
      OV_CHECK(r0 >= 0 && c0 >= 0 && static_cast<long long>(r0) + nr <= m_row &&
                   static_cast<long long>(c0) + nc <= m_col,
               "Invalid access index");
    }
    const std::vector<Triplet> triplets = Triplets(false);
    Eigen::SparseMatrix<T, Eigen::RowMajor, I> m(m_row, m_col);
    if constexpr (std::is_integral<T>::value) {
      // Integer values at one position are summed only while the sum fits the value type.
      m.setFromTriplets(triplets.begin(), triplets.end(), [](const T& a, const T& b) {
        T sum = 0;
        OV_CHECK(!__builtin_add_overflow(a, b, &sum), "Integer overflow in addition !");
        return sum;
      });
    } else {
      m.setFromTriplets(triplets.begin(), triplets.end());
    }
    OvPrint out;
    for (int i = 0; i < nr; ++i) {
      out << std::fixed << std::setprecision(3) << std::left;
      for (int j = 0; j < nc; ++j) out << std::setw(12) << m.coeff(r0 + i, c0 + j);
      out << std::endl;
    }
  }

 private:
  std::unique_ptr<I[]> m_ownRow;  // the arrays the core allocated (installed or not)
  std::unique_ptr<I[]> m_ownCol;
  std::unique_ptr<T[]> m_ownValue;
  T m_absent = T(0);  // target of operator() for a position no entry holds

  bool OwnsCurrentArrays() const {
    return row == m_ownRow.get() && col == m_ownCol.get() && value == m_ownValue.get();
  }

  // An entry outside the matrix is named with its position, the index and the count it exceeds.
  void CheckEntry(int k, int b) const {
    OV_CHECK(detail::OvRebasedIndexInRange(row[k], b, m_row), OutOfRange(k, "row", row[k], m_row, b).c_str());
    OV_CHECK(detail::OvRebasedIndexInRange(col[k], b, m_col), OutOfRange(k, "column", col[k], m_col, b).c_str());
  }

  static std::string OutOfRange(int k, const char* what, I index, int count, int base) {
    std::ostringstream os;
    os << "The COO entry " << k << " has " << what << " index " << index << " outside the " << count
       << ' ' << what << "s numbered from " << base;
    return os.str();
  }

  static void BubbleSortRow(I* cols, T* vals, std::size_t begin, std::size_t end) {
    const std::size_t k = end - begin;
    for (std::size_t pass = 0; pass < k; ++pass) {
      for (std::size_t p = begin; p + 1 < end; ++p) {
        if (cols[p] > cols[p + 1]) {
          std::swap(cols[p], cols[p + 1]);
          std::swap(vals[p], vals[p + 1]);
        }
      }
    }
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
