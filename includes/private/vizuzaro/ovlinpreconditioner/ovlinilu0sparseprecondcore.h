#ifndef OV_VIZUZARO_OVLINILU0SPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINILU0SPARSEPRECONDCORE_H

// The incomplete LU factorisation without fill (type code 23): L (unit lower) and U keep
// exactly the patterns of the lower and upper triangles of the matrix, and L U equals A on A's
// pattern. The factors are built from a matrix core (held in two cores, which GetLowerFactor and
// GetUpperFactor export) or from the SetPreCond arrays (held in owned arrays).

#include <omp.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparsetriangles.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinILU0SparsePrecondCore : public OvLinSparsePrecondCore<T, I> {
  using Base = OvLinSparsePrecondCore<T, I>;

 public:
  using typename Base::MatrixCore;
  using typename Base::VectorCore;
  using typename Base::View;

  OvLinILU0SparsePrecondCore& analyzePattern(const MatrixCore& /*A*/) override { return *this; }

  OvLinILU0SparsePrecondCore& factorize(const MatrixCore& A) override {
    OV_CHECK(A.rows() > 0, "Invalid input matrix A!");
    this->RunFactorization([&] {
      m_parts.FromMatrix(A);
      return EliminatedAndPlanned(A.rows(), A.cols());
    });
    return *this;
  }

  OvLinILU0SparsePrecondCore& FactorizeFromArrays() override {
    OV_CHECK(this->m_rowPtr && this->m_colPtr && this->m_valPtr, "Invalid nullptr of input matrix!");
    OV_CHECK(this->m_rows > 0 && this->m_cols > 0 && this->m_nnz > 0, "Invalid params of input matrix!");
    this->RunFactorization([&] {
      const int half = this->HalfCount();
      OvLinSparseTriangles<T, I>& p = m_parts;
      p.ClearPlans();
      p.m_lowerRowPtr.reset(new I[this->m_rows + 1]);
      p.m_lowerColIdx.reset(new I[half]);
      p.m_lowerVal.reset(new T[half]);
      p.m_upperRowPtr.reset(new I[this->m_rows + 1]);
      p.m_upperColIdx.reset(new I[half]);
      p.m_upperVal.reset(new T[half]);
      try {
        this->SplitLower(p.m_lowerRowPtr.get(), p.m_lowerColIdx.get(), p.m_lowerVal.get(), p.m_lowerRows,
                         p.m_lowerCols, p.m_lowerNnz, 1.0);
        this->SplitUpper(p.m_upperRowPtr.get(), p.m_upperColIdx.get(), p.m_upperVal.get(), p.m_upperRows,
                         p.m_upperCols, p.m_upperNnz, 1.0);
      } catch (...) {
        p = OvLinSparseTriangles<T, I>();  // no half-built factors stay behind
        throw;
      }
      return EliminatedAndPlanned(this->m_rows, this->m_cols);
    });
    return *this;
  }

  OvLinILU0SparsePrecondCore& compute() override {
    this->ComputeFromArrays();
    return *this;
  }
  OvLinILU0SparsePrecondCore& compute(const MatrixCore& A) override {
    this->ComputeFromMatrix(A);
    return *this;
  }

  // res = U^-1 L^-1 rhs; with the equations normalised the diagonal of U is taken as 1.
  int solve(const T* rhs, T* res, int size) override {
    OV_CHECK(rhs && res && size > 0, "input invalid nullptr or size");
    if (!this->IsFactorized()) return this->NotComputed();
    return this->LowerUpperSolve(m_parts.m_lowerPlan, m_parts.Lower(), m_parts.m_upperPlan, m_parts.Upper(),
                                 this->m_equNormalized, rhs, res, size);
  }
  int solve(const VectorCore& rhs, VectorCore& res) override {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    return this->SetErrFlag(solve(rhs.data(), res.data(), static_cast<int>(rhs.size())));
  }

  OvPreCondType GetPrecondType() const override { return OvPreCondType::ILU0; }

  // The factors built from a matrix: L with 1 on its diagonal, U with the eliminated pivots.
  // Both are 0 x 0 before a factorisation and after one from the SetPreCond arrays.
  const MatrixCore& GetLowerFactor() const { return m_parts.m_lowerCore; }
  const MatrixCore& GetUpperFactor() const { return m_parts.m_upperCore; }

 private:
  // The elimination, then the solves with the final factors prepared.
  int EliminatedAndPlanned(int n, int cols) {
    const int status = EliminateILU0(n, cols);
    m_parts.BuildPlans();
    return status;
  }

  // Row-by-row (IKJ) elimination in place on the two triangles of n rows: for each row i and
  // each lower entry (i, k), k ascending, l_ik = a_ik / u_kk with the pivot u_kk of the already
  // eliminated row k, then row i -= l_ik * (row k of U) on row i's own pattern (fill outside it
  // is dropped). Diagonals are found by their column; a missing or tiny pivot leaves its entry
  // unscaled and gives 3. Finally every stored diagonal of L becomes 1.
  // Row i reads only the rows k of its lower entries, and only once they are final: a large
  // matrix is eliminated level by level on the OpenMP team (a row's level is one more than the
  // highest level of those rows), each row exactly as in the sweep from the first row to the
  // last, so that the factors are the same bit for bit at every thread count.
  int EliminateILU0(int n, int cols) {
    const View L = m_parts.Lower();
    const View U = m_parts.Upper();
    Elimination e{L, U, m_parts.LowerValues(), m_parts.UpperValues(), OvCsrDiagonalPositions(U),
                  RightOfDiagonalStarts(U), static_cast<size_t>(std::max(n, cols)), this->m_tiny};
    const int team = EliminationTeam(L, U, e.width);
    const I widest = WidestLowerRow(L);
    bool small = false;
    if (team <= 1) {
      RowScratch scratch(e.width, widest);
      for (int i = 1; i < n; ++i) EliminateRow(i, e, scratch);
      small = scratch.small;
    } else {
      // the rows by level, each level's rows in ascending order
      std::vector<I> level(static_cast<size_t>(n), I(0));
      I levels = n > 0 ? 1 : 0;
      for (I i = 0; i < n; ++i) {
        I l = 0;
        for (I p = L.rowPtr[i]; p < L.rowPtr[i + 1]; ++p)
          if (L.colIdx[p] < i) l = std::max(l, static_cast<I>(level[L.colIdx[p]] + 1));
        level[i] = l;
        levels = std::max(levels, static_cast<I>(l + 1));
      }
      const OvRowsByLevel<I> byLevel(level, levels, false);
      const std::vector<I>& levelStart = byLevel.start;
      const std::vector<I>& rows = byLevel.rows;
      // each thread's scratch made before the team starts: nothing is allocated inside it
      std::vector<RowScratch> scratch;
      scratch.reserve(static_cast<size_t>(team));
      for (int t = 0; t < team; ++t) scratch.emplace_back(e.width, widest);
#pragma omp parallel num_threads(team)
      {
        RowScratch& mine = scratch[static_cast<size_t>(omp_get_thread_num())];
        for (I l = 0; l < levels; ++l) {
#pragma omp for schedule(dynamic, 4)
          for (I r = levelStart[l]; r < levelStart[l + 1]; ++r)
            if (rows[r] > 0) EliminateRow(static_cast<int>(rows[r]), e, mine);
        }
      }
      for (const RowScratch& s : scratch) small = small || s.small;
    }
    for (const I p : OvCsrDiagonalPositions(L))
      if (p >= 0) e.lval[p] = T(1);
    if (!small) return OvStatus::Success;
    this->RaiseStatus(OvStatus::SmallPivot);
    return OvStatus::SmallPivot;
  }

  // What every row's elimination reads: the triangles, their values, U's diagonal positions and
  // where each U row's entries right of the diagonal start, the dense row's width, the guard.
  struct Elimination {
    View L, U;
    T* lval;
    T* uval;
    std::vector<I> upperDiag, rightStart;
    size_t width;
    double tiny;
  };
  // A thread's working row: row i in dense form (entries scattered, updates subtracted, entries
  // gathered back), the marks of the columns row i stores, its lower entries, the positions
  // for a row that stores a column twice, and whether a pivot was too small.
  struct RowScratch {
    RowScratch(size_t width, I widestLower) : dense(width, T(0)), mark(width, -1) {
      row.reserve(static_cast<size_t>(widestLower));
    }
    std::vector<T> dense;
    std::vector<int> mark;
    std::vector<std::pair<I, I>> row;  // (column, position) of the entries left of the diagonal
    std::vector<I> lowerAt, upperAt;
    bool small = false;
  };

  // The team for the elimination: one thread for a small matrix, inside a parallel region, or
  // for rows that are not in strictly ascending column order (a repeated column's row is
  // eliminated by lookups into storage made on demand); otherwise the OpenMP team, at most as
  // many threads as keep their dense rows within the size of the factors.
  static int EliminationTeam(const View& L, const View& U, size_t width) {
    if (L.rows < OvTriSolvePlan<T, I>::kMinParallelRows || omp_in_parallel()) return 1;
    const auto ascending = [](const View& v) {
      for (I i = 0; i < v.rows; ++i)
        for (I p = v.rowPtr[i] + 1; p < v.rowPtr[i + 1]; ++p)
          if (v.colIdx[p] <= v.colIdx[p - 1]) return false;
      return true;
    };
    if (!ascending(L) || !ascending(U)) return 1;
    const size_t entries = static_cast<size_t>(L.rowPtr[L.rows] - L.rowPtr[0]) +
                           static_cast<size_t>(U.rowPtr[U.rows] - U.rowPtr[0]);
    const size_t bySize = std::max<size_t>(1, entries / std::max<size_t>(width, 1));
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(omp_get_max_threads()), bySize));
  }
  static I WidestLowerRow(const View& L) {
    I widest = 0;
    for (I i = 0; i < L.rows; ++i) widest = std::max(widest, static_cast<I>(L.rowPtr[i + 1] - L.rowPtr[i]));
    return widest;
  }

  // Row i, worked on in the dense row: its entries are scattered there (left of the diagonal
  // from L, the rest from U), every update of row k of U is subtracted there without a test,
  // and the entries of the pattern are gathered back; updates outside the pattern land in
  // places nothing reads (their values are never used: each row scatters its own pattern
  // first). The same operations on each entry in the same order as one that looks every update
  // up, so the same factors bit for bit. A row that stores a column twice is eliminated by that
  // lookup instead.
  static void EliminateRow(int i, const Elimination& e, RowScratch& s) {
    const View& L = e.L;
    const View& U = e.U;
    const auto pivotOf = [&](I k, T& pivot) {
      pivot = e.upperDiag[k] >= 0 ? e.uval[e.upperDiag[k]] : T(0);
      if (e.tiny > std::abs(pivot)) {
        s.small = true;
        return false;
      }
      return true;
    };
    s.row.clear();
    bool repeated = false;
    T* w = s.dense.data();
    int* mark = s.mark.data();
    for (I p = U.rowPtr[i]; p < U.rowPtr[i + 1]; ++p) {
      const I j = U.colIdx[p];
      if (j < i) continue;
      repeated |= mark[j] == i;
      mark[j] = i;
      w[j] = e.uval[p];
    }
    for (I p = L.rowPtr[i]; p < L.rowPtr[i + 1]; ++p) {
      const I j = L.colIdx[p];
      if (j >= i) continue;
      repeated |= mark[j] == i;
      mark[j] = i;
      w[j] = e.lval[p];
      s.row.emplace_back(j, p);
    }
    if (!std::is_sorted(s.row.begin(), s.row.end())) std::sort(s.row.begin(), s.row.end());
    if (repeated) {
      EliminateRowLookingUp(i, L, U, e.lval, e.uval, s.row, s.lowerAt, s.upperAt, e.width, pivotOf);
      return;
    }
    for (const std::pair<I, I>& entry : s.row) {
      const I k = entry.first;
      T pivot;
      if (!pivotOf(k, pivot)) continue;
      const T l = w[k] / pivot;
      w[k] = l;
      const I right = e.rightStart[k];
      if (right >= 0) {
        for (I q = right; q < U.rowPtr[k + 1]; ++q) w[U.colIdx[q]] -= l * e.uval[q];
      } else {
        for (I q = U.rowPtr[k]; q < U.rowPtr[k + 1]; ++q) {
          const I j = U.colIdx[q];
          if (j > k) w[j] -= l * e.uval[q];
        }
      }
    }
    for (I p = U.rowPtr[i]; p < U.rowPtr[i + 1]; ++p)
      if (U.colIdx[p] >= i) e.uval[p] = w[U.colIdx[p]];
    for (const std::pair<I, I>& entry : s.row) e.lval[entry.second] = w[entry.first];
  }

  // For each row k: the position from which on its entries, and only those, lie right of the
  // diagonal (a row in ascending column order), so that its updates need no test; -1 for a row
  // whose entries right of the diagonal are not the tail of the row.
  static std::vector<I> RightOfDiagonalStarts(const View& U) {
    std::vector<I> start(static_cast<size_t>(U.rows), I(-1));
    for (I k = 0; k < U.rows; ++k) {
      I p = U.rowPtr[k];
      const I end = U.rowPtr[k + 1];
      while (p < end && U.colIdx[p] <= k) ++p;
      I q = p;
      while (q < end && U.colIdx[q] > k) ++q;
      if (q == end) start[static_cast<size_t>(k)] = p;
    }
    return start;
  }

  // Row i of the elimination with each update looked up in the row's own positions (the last
  // stored of a repeated column receives it).
  template <class PivotOf>
  static void EliminateRowLookingUp(int i, const View& L, const View& U, T* lval, T* uval,
                                    const std::vector<std::pair<I, I>>& row, std::vector<I>& lowerAt,
                                    std::vector<I>& upperAt, size_t width, PivotOf&& pivotOf) {
    if (lowerAt.size() != width) {
      lowerAt.assign(width, I(-1));
      upperAt.assign(width, I(-1));
    }
    for (I p = L.rowPtr[i]; p < L.rowPtr[i + 1]; ++p) lowerAt[L.colIdx[p]] = p;
    for (I p = U.rowPtr[i]; p < U.rowPtr[i + 1]; ++p) upperAt[U.colIdx[p]] = p;
    for (const std::pair<I, I>& entry : row) {
      const I k = entry.first;
      T pivot;
      if (!pivotOf(k, pivot)) continue;
      const T l = lval[entry.second] / pivot;
      lval[entry.second] = l;
      for (I q = U.rowPtr[k]; q < U.rowPtr[k + 1]; ++q) {
        const I j = U.colIdx[q];
        if (j <= k) continue;
        const I at = j < i ? lowerAt[j] : upperAt[j];
        if (at >= 0) (j < i ? lval : uval)[at] -= l * uval[q];
      }
    }
    for (I p = L.rowPtr[i]; p < L.rowPtr[i + 1]; ++p) lowerAt[L.colIdx[p]] = -1;
    for (I p = U.rowPtr[i]; p < U.rowPtr[i + 1]; ++p) upperAt[U.colIdx[p]] = -1;
  }

  OvLinSparseTriangles<T, I> m_parts;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
