#ifndef OV_MATRIXLIB_OVCOOVECTORCORE_H
#define OV_MATRIXLIB_OVCOOVECTORCORE_H

// OvCOOVectorCore<T, I>: the entries of a triplet list and their conversion into compressed-row
// arrays. The list records the base its entries are numbered in (matBase); the conversion writes
// its arrays in the base the caller asks for.
//
// Also home of the shared-cell helpers of the two coordinate-form handles (triplet list and COO
// matrix): their copies refer to one cell, and the core counts the handles that do.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OvCOOVector.h"
#include "OvTypes.h"
#include "matrixlib/ovindexrange.h"
#include "platform/ovcheck.h"
#include "ovruntime/ovoutput.h"

namespace ORVANE {
namespace Matrix {
namespace detail {

// A new cell owning `core`; the core counts one owner.
template <class Core>
OvHandleCell<Core>* OvNewSharedCell(std::unique_ptr<Core> core) {
  auto* cell = new OvHandleCell<Core>();
  cell->core = core.release();
  cell->core->m_owners = 1;
  return cell;
}

// One more handle refers to `cell`.
template <class Core>
OvHandleCell<Core>* OvShareCell(OvHandleCell<Core>* cell) {
  if (cell && cell->core) ++cell->core->m_owners;
  return cell;
}

// A handle lets go of `cell`; the last one frees core and cell.
template <class Core>
void OvReleaseSharedCell(OvHandleCell<Core>*& cell) {
  if (!cell) return;
  if (cell->core && --cell->core->m_owners > 0) {
    cell = nullptr;
    return;
  }
  delete cell->core;
  delete cell;
  cell = nullptr;
}

// Points `target` at `source`'s cell, releasing the cell target held before.
template <class Core>
void OvAssignSharedCell(OvHandleCell<Core>*& target, OvHandleCell<Core>* source) {
  if (target == source) return;
  OvShareCell(source);
  OvReleaseSharedCell(target);
  target = source;
}

}  // namespace detail

template <class T, class I>
class OvCOOVectorCore {
 public:
  using Entry = COOEntry<T, I>;

  std::vector<Entry> m_cooVec;  // the entries, in appended order until a sort
  I m_rows;                     // row count
  I m_cols;                     // column count
  I nnz;                        // the entry count the conversion reads
  int matBase;                  // the base in which the entries are numbered
  std::size_t m_owners = 1;     // handles that refer to this core's cell

  OvCOOVectorCore(I rows, I cols, int base)
      : m_rows(CheckedCount(rows)), m_cols(CheckedCount(cols)), nnz(0), matBase(base) {}

  // The entry count may not exceed the entries given: the conversion reads that many, and every
  // later PushBack counts one more.
  OvCOOVectorCore(const std::vector<Entry>& entries, I rows, I cols, I count, int base)
      : m_rows(CheckedCount(rows)), m_cols(CheckedCount(cols)), nnz(count), matBase(base) {
    OV_CHECK(count > 0, "Invalid input nnz, nnz should larger than zero!");
    OV_CHECK(static_cast<unsigned long long>(count) <= entries.size(),
             "Invalid input nnz, nnz exceeds the number of coo entries!");
    m_cooVec = entries;
  }

  void PushBack(const Entry& entry) {
    OV_CHECK(static_cast<unsigned long long>(nnz) < static_cast<unsigned long long>(kMaxCount),
             "The coo vector is full: the entry count would exceed the index range");
    m_cooVec.push_back(entry);
    ++nnz;
  }

  // Row-major order: by row, then by column. Not stable: entries at one position end up next to
  // each other in an unspecified order.
  void SortForCsr() {
    OV_CHECK(!m_cooVec.empty(), "The coo vector is empty!");
    std::sort(m_cooVec.begin(), m_cooVec.end(), [](const Entry& a, const Entry& b) {
      return a.row < b.row || (a.row == b.row && a.col < b.col);
    });
  }

  void COO2CSR(int base, std::vector<I>& rowStart, std::vector<I>& colIndex,
               std::vector<T>& values) {
    const std::size_t count = static_cast<std::size_t>(nnz);
    OV_CHECK(count <= m_cooVec.size(), "Invalid input nnz, nnz exceeds the number of coo entries!");
    // Every index written (column + base, row start up to base + count) fits the index type.
    const __int128 largest = static_cast<__int128>(base) +
                             std::max(static_cast<__int128>(m_cols), static_cast<__int128>(count));
    OV_CHECK(static_cast<__int128>(base) >= static_cast<__int128>(std::numeric_limits<I>::min()) &&
                 largest <= static_cast<__int128>(std::numeric_limits<I>::max()),
             "Invalid output index base: the indices would leave the index range");
    for (std::size_t k = 0; k < m_cooVec.size(); ++k) {
      const Entry& e = m_cooVec[k];
      OV_CHECK(detail::OvRebasedIndexInRange(e.row, matBase, m_rows),
               OutOfRange(k, "row", e.row, m_rows).c_str());
      OV_CHECK(detail::OvRebasedIndexInRange(e.col, matBase, m_cols),
               OutOfRange(k, "column", e.col, m_cols).c_str());
    }
    OV_CHECK(static_cast<unsigned long long>(m_rows) < rowStart.max_size(), "Invalid matrix size");

    const std::size_t nrows = static_cast<std::size_t>(m_rows);
    rowStart.assign(nrows + 1, I(0));
    if (colIndex.size() != count) colIndex.resize(count);
    if (values.size() != count) values.resize(count);

    std::size_t m = 0;  // distinct positions written
    if (count > 0) {
      SortForCsr();
      const Entry* prev = &m_cooVec[0];
      colIndex[0] = Rebase(prev->col, base);
      values[0] = prev->value;
      rowStart[RowOf(*prev)] = I(1);
      m = 1;
      for (std::size_t k = 1; k < count; ++k) {
        const Entry& e = m_cooVec[k];
        if (e.row == prev->row && e.col == prev->col) {
          values[m - 1] += e.value;
        } else {
          colIndex[m] = Rebase(e.col, base);
          values[m] = e.value;
          ++m;
          ++rowStart[RowOf(e)];
        }
        prev = &e;
      }
    }

    // Exclusive prefix sum of the row counters, starting from the output base.
    I total = static_cast<I>(base);
    for (std::size_t k = 0; k < nrows; ++k) {
      const I rowCount = rowStart[k];
      rowStart[k] = total;
      total += rowCount;
    }
    rowStart[nrows] = total;

    if (m < count) {
      colIndex.resize(m);
      values.resize(m);
    }
  }

  void Print() const {
    OvPrint out;
    out << std::endl;
    for (const Entry& e : m_cooVec) out << "(" << e.row << "," << e.col << "): " << e.value << std::endl;
    out << std::endl;
  }

 private:
  // Counts stay inside the signed range of the index type: for the unsigned instances a count
  // above it is a negative number the host converted.
  static constexpr long long kMaxCount = std::numeric_limits<I>::digits >= 63
                                             ? LLONG_MAX
                                             : static_cast<long long>(std::numeric_limits<I>::max());

  static I CheckedCount(I n) {
    OV_CHECK(static_cast<__int128>(n) >= 0 && static_cast<__int128>(n) <= kMaxCount,
             "Invalid matrix size: the row and column counts must not be negative");
    return n;
  }

  // "The coo entry 3 has row index 7 outside the 4 rows numbered from 0".
  std::string OutOfRange(std::size_t k, const char* what, I index, I count) const {
    std::ostringstream os;
    os << "The coo entry " << k << " has " << what << " index " << index << " outside the "
       << count << ' ' << what << "s numbered from " << matBase;
    return os.str();
  }

  std::size_t RowOf(const Entry& e) const {
    return static_cast<std::size_t>(static_cast<long long>(e.row) - matBase);
  }
  I Rebase(I index, int base) const {
    return static_cast<I>(static_cast<__int128>(index) - matBase + base);
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
