#ifndef OV_VIZUZARO_OVLINILUTSPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINILUTSPARSEPRECONDCORE_H

// The dual-threshold incomplete LU factorisation (ILUT, Saad; type code 26) of the approximate
// minimum degree permutation of the matrix. Each row keeps at most m_fill of its largest entries
// in its lower and in its upper part, and drops small multipliers and small upper entries.
// The factorisation works row by row on one dense work row; the factors are two row-major
// cores: m_L strictly lower (unit diagonal implied), m_U upper with every row's diagonal stored.
// ILUT is computed only from a matrix core; its array path does nothing.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <utility>
#include <vector>

#include "ovruntime/ovoutput.h"
#include "platform/oveigen.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcore.h"

namespace ORVANE {
namespace Matrix {

// Reorders v and idx in step so that the k entries of largest magnitude come first (their own
// order unspecified): repeated partitioning around the first element of the current range.
template <class T, class I>
void OvIlutQuickSplit(T* v, I* idx, int size, int k) {
  int first = 0, last = size - 1;
  const int target = k - 1;
  if (target < 0 || target > last) return;
  int mid;
  do {
    mid = first;
    const double key = std::abs(v[first]);
    for (int j = first + 1; j <= last; ++j) {
      if (std::abs(v[j]) > key) {
        ++mid;
        std::swap(v[mid], v[j]);
        std::swap(idx[mid], idx[j]);
      }
    }
    std::swap(v[mid], v[first]);
    std::swap(idx[mid], idx[first]);
    if (mid > target) last = mid - 1;
    if (mid < target) first = mid + 1;
  } while (mid != target);
}

template <class T, class I>
class OvLinILUTSparsePrecondCore : public OvLinSparsePrecondCore<T, I> {
  using Base = OvLinSparsePrecondCore<T, I>;

 public:
  using typename Base::MatrixCore;
  using typename Base::VectorCore;
  using Permutation = Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, I>;

  // The fill-reducing ordering: AMD of the pattern of A^T + A; m_permInv is its inverse.
  OvLinILUTSparsePrecondCore& analyzePattern(const MatrixCore& A) override {
    const OvCompressedCsr<T, I> a(A);
    const auto map = RowMap(a.core());
    const ColMatrix At = map.transpose();
    const ColMatrix Ac = map;
    const ColMatrix S = At + Ac;
    Eigen::AMDOrdering<I> amd;
    amd(S, m_perm);
    m_permInv = m_perm.inverse();
    this->m_state.MarkAnalyzed();
    return *this;
  }

  // The variant with absolute-fill and relative-drop rules; no operation of the library uses it.
  OvLinILUTSparsePrecondCore& factorize(const MatrixCore& A) override {
    Eliminate(A, DropRule(DropRule::Variant::Alternative));
    return *this;
  }

  // Without a matrix there is nothing to compute: the core stays as it is.
  OvLinILUTSparsePrecondCore& compute() override { return *this; }
  OvLinILUTSparsePrecondCore& compute(const MatrixCore& A) override {
    if (!this->IsFactorized()) FactorizeILUT(A);
    return *this;
  }

  // The raw-array solve is not provided: 22 on a factorised core, 27 otherwise.
  int solve(const T* rhs, T* res, int size) override {
    OV_CHECK(rhs && res && size > 0, "input invalid nullptr or size");
    return this->SetErrFlag(this->IsFactorized() ? OvStatus::IlutRawSolve : OvStatus::PrecondNotComputed);
  }

  // res = P^-1 U^-1 L^-1 P rhs; 0 on success, 30 on a diagonal of U below the guard (then res is
  // left unchanged), 27 before the factorisation.
  int solve(const VectorCore& rhs, VectorCore& res) override {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    if (!this->IsFactorized()) return this->SetErrFlag(OvStatus::PrecondNotComputed);
    const int n = m_U.rows();
    OV_CHECK(rhs.size() == static_cast<size_t>(n), "Invalid input index");
    std::vector<T>& y = m_workY;
    std::vector<T>& x = m_workX;
    y.resize(static_cast<size_t>(n));
    x.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) y[m_permute ? m_permInv.indices()[i] : i] = rhs.data()[i];
    ForwardSolve(y);
    const int status = this->SetErrFlag(UpperSolve(y, x));
    if (status == OvStatus::IlutSolveSuccess)
      for (int i = 0; i < n; ++i) res.data()[m_permute ? m_perm.indices()[i] : i] = x[i];
    return status;
  }

  OvPreCondType GetPrecondType() const override { return OvPreCondType::ILUT; }

  // The factorisation of compute: ordering, permuted copy, fill count, row-by-row elimination.
  virtual OvLinILUTSparsePrecondCore& FactorizeILUT(const MatrixCore& A) {
    Eliminate(A, DropRule(DropRule::Variant::Compute));
    return *this;
  }
  virtual OvLinILUTSparsePrecondCore& PrintAndFactorize(const MatrixCore& A) {
    OvPrint() << "class OvLinILUTSparsePrecondCore" << std::endl;
    if (!this->IsFactorized()) FactorizeILUT(A);
    return *this;
  }
  virtual void SetDropTolAndFill(int* fill, double* tol) {
    OV_CHECK(fill && tol, "Invalid nullptr of input parameters!");
    if (!(*tol > this->m_tiny)) {
      OvPrint() << "You set a negative dropping criteria ! Set a proper threshold!" << std::endl;
      m_dropTol = 0.0;
    } else {
      m_dropTol = *tol;
    }
    if (*fill < 0) {
      OvPrint() << "Dropping more elements! Set a proper threshold!" << std::endl;
      m_fill = 0;
    } else {
      m_fill = *fill;
    }
  }

  // Factor and permute in the solve (true at construction).
  void SetPermute(bool permute) { m_permute = permute; }
  const MatrixCore& GetLowerFactor() const { return m_L; }
  const MatrixCore& GetUpperFactor() const { return m_U; }
  const Permutation& GetPermutation() const { return m_perm; }
  int GetFill() const { return m_fill; }
  double GetDropTol() const { return m_dropTol; }

 private:
  using RowMatrix = Eigen::SparseMatrix<T, Eigen::RowMajor, I>;
  using ColMatrix = Eigen::SparseMatrix<T, Eigen::ColMajor, I>;

  static Eigen::Map<const RowMatrix> RowMap(const MatrixCore& m) {
    return Eigen::Map<const RowMatrix>(m.rows(), m.cols(), static_cast<I>(m.nonZeros()), m.outerIndexPtr(),
                                       m.innerIndexPtr(), m.valuePtr());
  }

  // One row of a factor under construction, appended row by row.
  struct RowStore {
    std::vector<I> rowPtr{0};
    std::vector<I> col;
    std::vector<T> val;
    size_t size() const { return col.size(); }
    // Appends the row's entries in ascending column order.
    void AppendRow(std::vector<std::pair<I, T>>& entries) {
      std::sort(entries.begin(), entries.end(),
                [](const std::pair<I, T>& a, const std::pair<I, T>& b) { return a.first < b.first; });
      for (const auto& e : entries) {
        col.push_back(e.first);
        val.push_back(e.second);
      }
      rowPtr.push_back(static_cast<I>(col.size()));
    }
    void InstallInto(MatrixCore& core, int n) {
      // Keep the arrays non-empty so that their addresses are valid for an empty factor.
      const I nnz = static_cast<I>(col.size());
      col.push_back(0);
      val.push_back(T(0));
      core.SetFromVecPtr(rowPtr.data(), col.data(), val.data(), n, n, nnz);
    }
  };

  // The two drop-and-fill variants of the elimination. Compute (FactorizeILUT): the fill count
  // from the average row length, halved; a multiplier is dropped when tau >= |fact|; a zero
  // diagonal is shifted without a message. Alternative (factorize): the fill count not halved and
  // capped at n; a multiplier is dropped when |fact| <= tau * rownorm; small lower entries are
  // dropped before the selection; a diagonal below the machine epsilon is reported, then shifted.
  class DropRule {
   public:
    enum class Variant { Compute, Alternative };
    explicit DropRule(Variant variant) : m_variant(variant) {}

    // The fill count for B of n rows and nnz entries; `fill` is the current setting, kept by
    // the compute variant unless it follows the average row length.
    int FillCount(double nnz, int n, double ratio, bool fromAverage, int fill) const {
      if (m_variant == Variant::Alternative) return std::min(static_cast<int>(nnz * ratio / n + 1), n);
      if (!fromAverage) return fill;
      fill = static_cast<int>(nnz * ratio / n + 1) / 2;
      return n < fill ? n / 2 : fill;
    }
    bool DropsMultiplier(T fact, double tau, double rownorm) const {
      return m_variant == Variant::Alternative ? std::abs(fact) <= tau * rownorm : tau >= std::abs(fact);
    }
    bool DropsSmallLower() const { return m_variant == Variant::Alternative; }
    // The diagonal u_i of row i: replaced by sqrt(tau) * rownorm when it vanished.
    void ShiftDiagonal(T& ui, int i, double tau, double rownorm) const {
      if (m_variant == Variant::Alternative && std::abs(ui) < std::numeric_limits<double>::epsilon()) {
        OvPrint() << "Zero Diagonal entry in [m_U] is found at [" << i << "]th place !" << std::endl;
        OvPrint() << "Very Dangerous diagonal shift,[shift] = sqrt(tau) * row(" << i
                  << ").norm(), then is inserted in [m_U] at [" << i << "]th place !" << std::endl;
        ui = std::sqrt(tau) * rownorm;
      } else if (m_variant == Variant::Compute && ui == T(0)) {
        ui = std::sqrt(tau) * rownorm;
      }
    }

   private:
    Variant m_variant;
  };

  // The dense work row of the elimination: values u, the column ju of each slot and the slot jr
  // of each column (-1: none). Lower slots fill from 0 (sizel of them), the diagonal sits at
  // slot i and the upper slots follow it (sizeu counts the diagonal); after the elimination the
  // first len slots hold the multipliers.
  struct WorkRow {
    explicit WorkRow(int n)
        : u(static_cast<size_t>(n), T(0)), ju(static_cast<size_t>(n), I(0)), jr(static_cast<size_t>(n), I(-1)) {}
    std::vector<T> u;
    std::vector<I> ju;
    std::vector<I> jr;
    int sizel = 0, sizeu = 1, len = 0;
    double rownorm = 0.0;
  };

  // What the factors may hold before the overflow notice: capU = (n - 1)(fill + 1) + the
  // entries of row 0 of B, capL = fill (n - 1).
  struct Capacity {
    size_t upper, lower;
  };

  // The elimination of both variants: ordering, permuted copy, fill count, then row by row the
  // load, the elimination with the rows above and the selection of the kept entries.
  void Eliminate(const MatrixCore& A, const DropRule& rule) {
    this->Factorize([&] {
      OvStatistics statistics;
      statistics.Start(OvStep::IlutTotal);
      const OvCompressedCsr<T, I> a(A);
      const int n = a.core().rows();
      OV_CHECK(n > 0, "Invalid input index");
      analyzePattern(a.core());
      const RowMatrix B = PermutedCopy(a.core());
      m_fill = rule.FillCount(static_cast<double>(B.nonZeros()), n, m_fillRatio, m_fillFromAverage, m_fill);
      const Capacity cap = {static_cast<size_t>(n - 1) * static_cast<size_t>(m_fill + 1) +
                                static_cast<size_t>(B.outerIndexPtr()[1] - B.outerIndexPtr()[0]),
                            static_cast<size_t>(m_fill) * static_cast<size_t>(n - 1)};
      statistics.Stop(OvStep::IlutTotal);

      WorkRow w(n);
      RowStore L, U;
      std::vector<std::pair<I, T>> kept;
      for (int i = 0; i < n; ++i) {
        statistics.Start(OvStep::IlutRowNorm);
        LoadRow(B, i, w);
        statistics.Stop(OvStep::IlutRowNorm);

        statistics.Start(OvStep::IlutEliminate);
        EliminateRow(i, n, rule, U, w);
        statistics.Stop(OvStep::IlutEliminate);

        statistics.Start(OvStep::IlutGrow);
        ReportOverflow(L, U, cap);
        StoreLower(rule, w, kept, L);
        statistics.Stop(OvStep::IlutGrow);

        statistics.Start(OvStep::IlutDiagonal);
        rule.ShiftDiagonal(w.u[i], i, m_dropTol, w.rownorm);
        StoreUpper(i, w, kept, U);
        statistics.Stop(OvStep::IlutDiagonal);
      }
      L.InstallInto(m_L, n);
      U.InstallInto(m_U, n);
      statistics.Report("OV ILUT", 1e-6);
    });
  }

  // B: entry (i, j) of A moves to (m_permInv[i], m_permInv[j]) (a copy of A without the
  // permutation); m_rowLength holds the entries of each row of B.
  RowMatrix PermutedCopy(const MatrixCore& A) {
    RowMatrix B;
    if (m_permute)
      B = RowMap(A).twistedBy(m_permInv);
    else
      B = RowMap(A);
    const int n = A.rows();
    m_rowLength = OvVectorCore<int>(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i)
      m_rowLength.at(static_cast<size_t>(i)) = static_cast<int>(B.outerIndexPtr()[i + 1] - B.outerIndexPtr()[i]);
    return B;
  }

  // Row i of B into the work row, with its norm. An empty row (or one of zeros) is reported and
  // still gets its diagonal when it is stored, so that later rows find one.
  static void LoadRow(const RowMatrix& B, int i, WorkRow& w) {
    const I* bRow = B.outerIndexPtr();
    const I* bCol = B.innerIndexPtr();
    const T* bVal = B.valuePtr();
    w.sizel = 0;
    w.sizeu = 1;
    w.ju[i] = i;
    w.jr[i] = i;
    w.u[i] = T(0);
    double rownorm2 = 0.0;
    for (I p = bRow[i]; p < bRow[i + 1]; ++p) {
      const I k = bCol[p];
      const T v = bVal[p];
      if (k == i) {
        w.u[i] = v;
      } else if (k < i) {
        w.ju[w.sizel] = k;
        w.u[w.sizel] = v;
        w.jr[k] = w.sizel++;
      } else {
        const int pos = i + w.sizeu++;
        w.ju[pos] = k;
        w.u[pos] = v;
        w.jr[k] = pos;
      }
      rownorm2 += static_cast<double>(v * v);
    }
    if (bRow[i + 1] == bRow[i] || rownorm2 == 0.0) OvPrint() << "\n row : " << i << std::endl;
    w.rownorm = std::sqrt(rownorm2);
  }

  // Eliminates the lower slots of row i with the rows of U above, in ascending column order;
  // the kept multipliers end in the first len slots. Then releases the upper slots' marks.
  void EliminateRow(int i, int n, const DropRule& rule, const RowStore& U, WorkRow& w) const {
    std::vector<T>& u = w.u;
    std::vector<I>& ju = w.ju;
    std::vector<I>& jr = w.jr;
    int jj = 0;
    w.len = 0;
    while (jj < w.sizel) {
      int kmin = jj;
      for (int k = jj + 1; k < w.sizel; ++k)
        if (ju[k] < ju[kmin]) kmin = k;
      if (kmin != jj) {
        std::swap(ju[jj], ju[kmin]);
        std::swap(u[jj], u[kmin]);
        jr[ju[kmin]] = kmin;
        jr[ju[jj]] = jj;
      }
      const I minrow = ju[jj];
      jr[minrow] = -1;
      const I rowStart = U.rowPtr[minrow];
      OV_CHECK(rowStart < U.rowPtr[minrow + 1] && U.col[rowStart] == minrow,
               "m_U.innerIndexPtr()[ki_i + rowStart] == minrow");
      const T pivot = U.val[rowStart];
      // A zero pivot (a row of zeros above) eliminates nothing instead of spreading infinities;
      // it stays on U's diagonal, so the solve reports it.
      if (this->m_tiny > std::abs(pivot)) {
        ++jj;
        continue;
      }
      const T fact = u[jj] / pivot;
      if (rule.DropsMultiplier(fact, m_dropTol, w.rownorm)) {
        ++jj;
        continue;
      }
      for (I q = rowStart + 1; q < U.rowPtr[minrow + 1]; ++q) FillIn(i, n, minrow, U.col[q], fact * U.val[q], w);
      u[w.len] = fact;
      ju[w.len] = minrow;
      ++w.len;
      ++jj;
    }
    for (int k = 0; k < w.sizeu; ++k) jr[ju[i + k]] = -1;
  }

  // Row i -= prod at column j: into the slot of column j, or into a new slot (a fill-in).
  static void FillIn(int i, int n, I minrow, I j, T prod, WorkRow& w) {
    const I jpos = w.jr[j];
    if (jpos != -1) {
      w.u[jpos] -= prod;
      return;
    }
    int newpos;
    if (j > i) {
      OV_CHECK(i + w.sizeu < n, "sizeUpper < rows");
      newpos = i + w.sizeu++;
    } else if (j < i) {
      OV_CHECK(w.sizel < i, "sizeLower <= i");
      newpos = w.sizel++;
    } else {
      OvPrint() << "Diagonal Fill-in at row[" << i << "], with minrow[" << minrow << "] \n" << std::endl;
      newpos = i;
    }
    w.ju[newpos] = j;
    w.u[newpos] = -prod;
    w.jr[j] = newpos;
  }

  // The factors grow as needed; the estimate is only reported.
  static void ReportOverflow(const RowStore& L, const RowStore& U, const Capacity& cap) {
    if (U.size() > cap.upper)
      OvPrint() << "Memory, which you preallocated, overflows in the vector [" << "m_U.valuePtr()" << "] and ["
                << "m_U.innerIndexPtr()" << "]. This may lead [HEAP CORROPTION] problem" << std::endl;
    if (L.size() > cap.lower)
      OvPrint() << "Memory, which you preallocated, overflows in the vector [" << "m_L.valuePtr()" << "] and ["
                << "m_L.innerIndexPtr()" << "]. This may lead [HEAP CORROPTION] problem" << std::endl;
  }

  // Lower part: the m_fill largest multipliers (the alternative first drops small ones).
  void StoreLower(const DropRule& rule, WorkRow& w, std::vector<std::pair<I, T>>& kept, RowStore& L) const {
    int nl = w.len;
    if (rule.DropsSmallLower()) nl = Compact(w.u.data(), w.ju.data(), 0, w.len, m_dropTol * w.rownorm);
    const int k = std::min(nl, m_fill);
    OvIlutQuickSplit(w.u.data(), w.ju.data(), nl, k);
    kept.clear();
    for (int e = 0; e < k; ++e) kept.emplace_back(w.ju[e], w.u[e]);
    L.AppendRow(kept);
  }

  // Row i of U: the diagonal, then of the upper entries above the drop threshold the m_fill
  // largest.
  void StoreUpper(int i, WorkRow& w, std::vector<std::pair<I, T>>& kept, RowStore& U) const {
    const int nu = Compact(w.u.data(), w.ju.data(), i + 1, i + w.sizeu, m_dropTol * w.rownorm);
    const int k = std::min(nu, m_fill);
    OvIlutQuickSplit(w.u.data() + i + 1, w.ju.data() + i + 1, nu, k);
    kept.clear();
    kept.emplace_back(static_cast<I>(i), w.u[i]);
    for (int e = 0; e < k; ++e) kept.emplace_back(w.ju[i + 1 + e], w.u[i + 1 + e]);
    U.AppendRow(kept);
  }

  // Keeps, in order, the slots [begin, end) whose magnitude exceeds the threshold, packed from
  // begin; returns how many.
  static int Compact(T* v, I* idx, int begin, int end, double threshold) {
    int kept = 0;
    for (int k = begin; k < end; ++k)
      if (std::abs(v[k]) > threshold) {
        v[begin + kept] = v[k];
        idx[begin + kept] = idx[k];
        ++kept;
      }
    return kept;
  }

  // z_j = y_j - sum of L(j, k) z_k, in place.
  void ForwardSolve(std::vector<T>& y) const {
    const I* rp = m_L.outerIndexPtr();
    const I* ci = m_L.innerIndexPtr();
    const T* v = m_L.valuePtr();
    for (size_t j = 1; j < y.size(); ++j) {
      T s = y[j];
      for (I p = rp[j]; p < rp[j + 1]; ++p) s -= v[p] * y[ci[p]];
      y[j] = s;
    }
  }

  // x = U^-1 z from the last row up; a diagonal below the guard (or not stored) stops with 30.
  int UpperSolve(const std::vector<T>& z, std::vector<T>& x) const {
    const I* rp = m_U.outerIndexPtr();
    const I* ci = m_U.innerIndexPtr();
    const T* v = m_U.valuePtr();
    const int n = static_cast<int>(z.size());
    for (int r = n - 1; r >= 0; --r) {
      T s = z[r];
      T d = T(0);
      for (I p = rp[r]; p < rp[r + 1]; ++p) {
        if (ci[p] == r)
          d = v[p];
        else
          s -= v[p] * x[ci[p]];
      }
      if (this->m_tiny > std::abs(d)) return OvStatus::IlutZeroPivot;
      x[r] = s / d;
    }
    return OvStatus::IlutSolveSuccess;
  }

  MatrixCore m_L;
  MatrixCore m_U;
  bool m_fillFromAverage = true;
  bool m_permute = true;
  Permutation m_perm;
  Permutation m_permInv;
  double m_fillRatio = 1.0;
  double m_dropTol = 1e-10;
  int m_fill = 2;
  OvVectorCore<int> m_rowLength;
  // The work vectors of the solve, kept between solves (every entry read is written first).
  std::vector<T> m_workY, m_workX;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
