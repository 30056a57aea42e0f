#ifndef OV_MATRIXLIB_OVDOKMATRIXCORE_H
#define OV_MATRIXLIB_OVDOKMATRIXCORE_H

// OvDOKMatrixCore<T, I>: a sparse matrix held as a dictionary of keys (row -> column -> value),
// with, for every column, the rows that hold an entry in it and, for every row, the columns that
// hold an entry in it. The constraint elimination fills it once from compressed arrays and runs
// Gauss-Jordan steps on it row by row; it reads and writes the fields directly, so they are public.
//
// Invariant (kept by EliminateRow and RemoveEntry): column c is a key of m_dok[r] exactly when r
// is an item of m_rows_of_col[c] and c an item of m_cols_of_row[r]. List items keep their order:
// new items are appended, a removed item closes its gap.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvDOKMatrixCore {
 public:
  using RowMap = std::unordered_map<int, T>;

  std::unordered_map<int, RowMap> m_dok;        // m_dok[r][c]: the value at (r, c)
  std::vector<std::vector<int>> m_rows_of_col;  // per column: the rows holding an entry
  std::vector<std::vector<int>> m_cols_of_row;  // per row: the columns holding an entry
  std::size_t m_num_rows = 0;
  std::size_t m_num_cols = 0;
  std::size_t m_nnz = 0;  // as given to SetFromCSRCSC

  OvDOKMatrixCore() = default;

  ~OvDOKMatrixCore() {
    // Released in the order cols-of-row, rows-of-col, map.
    std::vector<std::vector<int>>().swap(m_cols_of_row);
    std::vector<std::vector<int>>().swap(m_rows_of_col);
    std::unordered_map<int, RowMap>().swap(m_dok);
  }

  bool ifInitialized() const {
    return !m_dok.empty() && !m_rows_of_col.empty() && !m_cols_of_row.empty();
  }

  std::size_t rows() const { return m_num_rows; }

  // Fills the core from the zero-based compressed-row arrays (row starts, column indices, values)
  // and the compressed-column arrays (row indices, column starts) of one matrix.
  void SetFromCSRCSC(const int* csrRowStart, const int* csrColIdx, const int* cscRowIdx,
                     const int* cscColStart, const T* csrValues, std::size_t rows, std::size_t cols,
                     std::size_t nnz) {
    CheckCompressed(csrRowStart, csrColIdx, csrValues, rows, cols, nnz, "compressed-row");
    CheckCompressed(cscColStart, cscRowIdx, csrValues, cols, rows, nnz, "compressed-column");
    m_num_rows = rows;
    m_num_cols = cols;
    m_nnz = nnz;
    for (std::size_t i = 0; i < rows; ++i) {
      RowMap& row = m_dok[static_cast<int>(i)];
      for (int j = csrRowStart[i]; j < csrRowStart[i + 1]; ++j)
        row.emplace(csrColIdx[j], csrValues[j]);
    }
    m_rows_of_col.resize(cols);
    for (std::size_t k = 0; k < cols; ++k)
      AssignSlice(m_rows_of_col[k], cscRowIdx, cscColStart[k], cscColStart[k + 1]);
    m_cols_of_row.resize(rows);
    for (std::size_t l = 0; l < rows; ++l)
      AssignSlice(m_cols_of_row[l], csrColIdx, csrRowStart[l], csrRowStart[l + 1]);
  }

  // Row des += f * row src with f = -(a[des][col] / a[src][col]), and the same on rhs (empty, or
  // one element per row). Results smaller than tol in magnitude are dropped, fill-ins not above tol
  // are not stored, and the entry of row des in column col is always removed.
  void EliminateRow(std::size_t col_idx, std::size_t row_idx_src, std::size_t row_idx_des, T tol,
                    std::vector<T>& rhs) {
    OV_CHECK(col_idx < m_num_cols && row_idx_src < m_num_rows && row_idx_des < m_num_rows,
             "The input index are out of the matrix range");
    OV_CHECK(row_idx_src != row_idx_des, "The source row and the destination row must differ");
    OV_CHECK(rhs.empty() || rhs.size() == m_num_rows,
             "The right hand side vector must be empty or hold one entry per row");

    const int col = static_cast<int>(col_idx);
    const int src = static_cast<int>(row_idx_src);
    const int des = static_cast<int>(row_idx_des);
    auto srcIt = m_dok.find(src);
    auto desIt = m_dok.find(des);
    if (srcIt == m_dok.end() || desIt == m_dok.end()) return;
    RowMap& srcRow = srcIt->second;
    RowMap& desRow = desIt->second;
    auto srcPivot = srcRow.find(col);
    auto desPivot = desRow.find(col);
    if (srcPivot == srcRow.end() || desPivot == desRow.end()) return;

    const T f = -(desPivot->second / srcPivot->second);
    if (!rhs.empty()) rhs[row_idx_des] = f * rhs[row_idx_src] + rhs[row_idx_des];

    for (const auto& [c, w] : srcRow) {
      const T update = w * f;
      auto hit = desRow.find(c);
      if (hit != desRow.end()) {
        hit->second = update + hit->second;
        if (std::abs(static_cast<double>(hit->second)) < static_cast<double>(tol) || c == col) {
          desRow.erase(hit);
          EraseFirst(m_rows_of_col[static_cast<std::size_t>(c)], des);
          EraseFirst(m_cols_of_row[row_idx_des], c);
        }
      } else if (std::abs(static_cast<double>(update)) > static_cast<double>(tol)) {
        desRow.emplace(c, update);
        m_rows_of_col[static_cast<std::size_t>(c)].push_back(des);
        m_cols_of_row[row_idx_des].push_back(c);
      }
    }
  }

  // Removes the entry (row_idx_des, col_idx_src_row) and its list items; an absent entry is no
  // failure.
  void RemoveEntry(int row_idx_des, int col_idx_src_row) {
    OV_CHECK(row_idx_des >= 0 && col_idx_src_row >= 0,
             "The input index should be larger or equal to 0!");
    OV_CHECK(static_cast<std::size_t>(row_idx_des) < m_num_rows &&
                 static_cast<std::size_t>(col_idx_src_row) < m_num_cols,
             "The input index are out of the matrix range");
    auto rowIt = m_dok.find(row_idx_des);
    if (rowIt != m_dok.end()) rowIt->second.erase(col_idx_src_row);
    if (static_cast<std::size_t>(col_idx_src_row) < m_rows_of_col.size())
      EraseFirst(m_rows_of_col[static_cast<std::size_t>(col_idx_src_row)], row_idx_des);
    if (static_cast<std::size_t>(row_idx_des) < m_cols_of_row.size())
      EraseFirst(m_cols_of_row[static_cast<std::size_t>(row_idx_des)], col_idx_src_row);
  }

 private:
  // list = items[begin .. end); an empty slice forms no address (items may be null then).
  static void AssignSlice(std::vector<int>& list, const int* items, int begin, int end) {
    if (end > begin) {
      list.assign(items + begin, items + end);
    } else {
      list.clear();
    }
  }

  // The arrays of one compressed form, tested before anything is read beyond what they admit:
  // `outer` holds count + 1 starts, not negative, never decreasing and at most nnz; `inner`
  // (and the values) are present wherever a vector spans entries, and every inner index lies in
  // [0, innerCount). Repeated indices are allowed.
  static void CheckCompressed(const int* outer, const int* inner, const T* values,
                              std::size_t count, std::size_t innerCount, std::size_t nnz,
                              const char* form) {
    const std::string prefix = std::string("Invalid ") + form + " arrays: ";
    OV_CHECK(count <= static_cast<std::size_t>(INT_MAX) && innerCount <= static_cast<std::size_t>(INT_MAX),
             "Invalid matrix size");
    OV_CHECK(outer != nullptr, (prefix + "the start array is missing").c_str());
    OV_CHECK(outer[0] >= 0, (prefix + "a start is negative").c_str());
    for (std::size_t i = 0; i < count; ++i) {
      const long long begin = outer[i];
      const long long end = outer[i + 1];
      OV_CHECK(end >= begin, (prefix + "the starts must not decrease").c_str());
      OV_CHECK(static_cast<unsigned long long>(end) <= nnz,
               (prefix + "the starts exceed the number of entries").c_str());
      if (end == begin) continue;
      OV_CHECK(inner != nullptr && values != nullptr,
               (prefix + "the index or value array is missing").c_str());
      for (long long k = begin; k < end; ++k)
        OV_CHECK(inner[k] >= 0 && static_cast<std::size_t>(inner[k]) < innerCount,
                 (prefix + "an index is out of range").c_str());
    }
  }

  static void EraseFirst(std::vector<int>& list, int item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
