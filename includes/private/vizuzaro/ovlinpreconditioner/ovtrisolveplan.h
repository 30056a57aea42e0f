#ifndef OV_VIZUZARO_OVTRISOLVEPLAN_H
#define OV_VIZUZARO_OVTRISOLVEPLAN_H

// A triangular solve prepared once, when a preconditioner's factors are built, and applied many
// times. It keeps, for each row of the lower or upper triangle of CSR arrays, the entries
// strictly inside the triangle in their stored order (diagonal entries and entries of the other
// triangle dropped, exactly as the MKL layer's mkl_dcsrsv ignores them) and the row's pivot as
// mkl_dcsrsv forms it: the sum of the row's stored diagonal entries, 0 when it stores none.
//
// The rows are grouped by level (a row's level is one more than the highest level of the rows
// it reads, 0 when it reads none), so that the rows of one level are independent, and they are
// stored level after level, each level's rows in sweep order, so that a thread streams
// contiguous memory. The apply runs the levels in order: serially, or on the OpenMP team with the
// rows of each wide level split into contiguous blocks and a barrier between levels; runs of
// narrow levels go to one thread without barriers between them. Every row is computed exactly as
// the serial sweep (and mkl_dcsrsv) computes it, the same products summed in the same order, so
// the result is bit for bit the same at every thread count.

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "vizuzaro/ovlinpreconditioner/ovcsrkernels.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvTriSolvePlan {
 public:
  using View = OvCsrView<T, I>;

  // The team is used only on triangles of at least this many rows whose levels hold this many
  // rows on average; smaller solves run on the calling thread.
  static constexpr I kMinParallelRows = 20000;
  static constexpr I kMinRowsPerLevel = 32;
  // A level is split among the threads when it holds at least this many rows; narrower levels
  // go to one thread.
  static constexpr I kMinSharedRows = 64;

  // Prepares the solve with the lower or upper triangle of a. Arrays with an ill-formed row or
  // an entry outside the a.rows x a.rows matrix (which mkl_dcsrsv refuses) leave the plan
  // unbuilt.
  void Build(const View& a, OvTriangle triangle) {
    Clear();
    const I n = a.rows;
    if (n < 0 || !InsideSquare(a)) return;
    const bool lower = triangle == OvTriangle::Lower;
    std::vector<I> level(static_cast<size_t>(n), I(0));
    std::vector<I> rowEntries(static_cast<size_t>(n), I(0));
    std::vector<T> pivotOfRow(static_cast<size_t>(n), T(0));
    I levels = 0;
    for (I k = 0; k < n; ++k) {
      const I i = lower ? k : n - 1 - k;
      I l = 0, count = 0;
      T pivot = 0.0;
      for (I p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
        const I j = a.colIdx[p];
        if (j == i) {
          pivot += a.val[p];
        } else if (lower ? j < i : j > i) {
          l = std::max(l, static_cast<I>(level[j] + 1));
          ++count;
        }
      }
      level[i] = l;
      rowEntries[i] = count;
      pivotOfRow[i] = pivot;
      levels = std::max(levels, static_cast<I>(l + 1));
    }

    // Positions: level after level, each level's rows in sweep order.
    m_levelStart.assign(static_cast<size_t>(levels) + 1, I(0));
    for (I i = 0; i < n; ++i) ++m_levelStart[level[i] + 1];
    for (I l = 0; l < levels; ++l) m_levelStart[l + 1] += m_levelStart[l];
    std::vector<I> next(m_levelStart.begin(), m_levelStart.end() - 1);
    m_row.resize(static_cast<size_t>(n));
    for (I k = 0; k < n; ++k) {
      const I i = lower ? k : n - 1 - k;
      m_row[next[level[i]]++] = i;
    }

    // The rows' entries and pivots in position order.
    m_start.resize(static_cast<size_t>(n) + 1);
    m_pivot.resize(static_cast<size_t>(n));
    m_start[0] = 0;
    for (I k = 0; k < n; ++k) {
      m_start[k + 1] = m_start[k] + rowEntries[m_row[k]];
      m_pivot[k] = pivotOfRow[m_row[k]];
    }
    m_col.resize(static_cast<size_t>(m_start[n]));
    m_val.resize(static_cast<size_t>(m_start[n]));
    for (I k = 0; k < n; ++k) {
      const I i = m_row[k];
      I q = m_start[k];
      for (I p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
        const I j = a.colIdx[p];
        if (j != i && (lower ? j < i : j > i)) {
          m_col[q] = j;
          m_val[q++] = a.val[p];
        }
      }
    }

    // Stages: a wide level alone (shared by the team), or a run of narrow levels (one thread).
    for (I l = 0; l < levels; ++l) {
      const I begin = m_levelStart[l], end = m_levelStart[l + 1];
      const bool shared = end - begin >= kMinSharedRows;
      if (!shared && !m_stages.empty() && !m_stages.back().shared)
        m_stages.back().end = end;
      else
        m_stages.push_back({begin, end, shared});
    }
    m_rows = n;
    m_parallel = n >= kMinParallelRows && n >= kMinRowsPerLevel * levels;
    m_built = true;
  }

  // Forgets everything (the factors it was built from are gone or about to change).
  void Clear() { *this = OvTriSolvePlan(); }

  bool IsBuilt() const { return m_built; }
  I Rows() const { return m_rows; }
  I Levels() const { return m_levelStart.empty() ? I(0) : static_cast<I>(m_levelStart.size() - 1); }
  // The entries the apply reads (off the diagonal, inside the triangle).
  I Entries() const { return m_start.empty() ? I(0) : m_start.back(); }
  // Whether a team of more than one thread would be used.
  bool RunsParallel() const { return m_parallel; }

  // y = T^-1 x, the diagonal taken as 1 (unit) or the rows' pivots (stored, not tested: a zero
  // pivot yields infinities or NaNs); y may be x itself. The team is the OpenMP team size in
  // force (omp_get_max_threads()).
  void Apply(const T* x, T* y, OvDiagonal diagonal) const { Apply(x, y, diagonal, omp_get_max_threads()); }

  // The same on at most `threads` threads.
  void Apply(const T* x, T* y, OvDiagonal diagonal, int threads) const {
    const bool unit = diagonal == OvDiagonal::Unit;
    if (!m_parallel || threads <= 1 || omp_in_parallel()) {
      SolveRows(0, m_rows, x, y, unit);
      return;
    }
    const size_t stages = m_stages.size();
#pragma omp parallel num_threads(threads)
    {
      const long long team = omp_get_num_threads();
      const long long t = omp_get_thread_num();
      for (size_t s = 0; s < stages; ++s) {
        const Stage& stage = m_stages[s];
        if (stage.shared) {
          const long long rows = stage.end - stage.begin;
          SolveRows(static_cast<I>(stage.begin + rows * t / team), static_cast<I>(stage.begin + rows * (t + 1) / team),
                    x, y, unit);
        } else if (t == 0) {
          SolveRows(stage.begin, stage.end, x, y, unit);
        }
        if (s + 1 < stages) {
#pragma omp barrier
        }
      }
    }
  }

 private:
  static bool InsideSquare(const View& a) {
    if (a.rows == 0) return true;
    if (a.rowPtr[0] < 0) return false;
    bool inside = true;
    for (I i = 0; i < a.rows; ++i) {
      if (a.rowPtr[i + 1] < a.rowPtr[i]) return false;
      for (I p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) inside &= a.colIdx[p] >= 0 && a.colIdx[p] < a.rows;
    }
    return inside;
  }

  struct Stage {
    I begin, end;  // positions
    bool shared;
  };

  // Rows at positions [begin, end): r = x_i - sum of the entries times y in stored order, then
  // y_i = r (unit) or r / pivot.
  void SolveRows(I begin, I end, const T* x, T* y, bool unit) const {
    const I* start = m_start.data();
    const I* col = m_col.data();
    const T* val = m_val.data();
    const I* row = m_row.data();
    if (unit) {
      for (I k = begin; k < end; ++k) y[row[k]] = x[row[k]] - RowSum(start[k], start[k + 1], col, val, y);
    } else {
      const T* pivot = m_pivot.data();
      for (I k = begin; k < end; ++k) y[row[k]] = (x[row[k]] - RowSum(start[k], start[k + 1], col, val, y)) / pivot[k];
    }
  }
  static T RowSum(I begin, I end, const I* col, const T* val, const T* y) {
    T sum = 0.0;
    for (I p = begin; p < end; ++p) sum += val[p] * y[col[p]];
    return sum;
  }

  I m_rows = 0;
  bool m_built = false;
  bool m_parallel = false;
  std::vector<I> m_row;         // the row at each position
  std::vector<I> m_start;       // the entries of position k: [m_start[k], m_start[k + 1])
  std::vector<I> m_col;
  std::vector<T> m_val;
  std::vector<T> m_pivot;       // by position
  std::vector<I> m_levelStart;  // the positions of level l: [m_levelStart[l], m_levelStart[l + 1])
  std::vector<Stage> m_stages;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
