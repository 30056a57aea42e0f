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
    return *this;
  }

  // The variant with absolute-fill and relative-drop rules; no operation of the library uses it.
  OvLinILUTSparsePrecondCore& factorize(const MatrixCore& A) override {
    Eliminate(A, true);
    return *this;
  }

  // Without a matrix there is nothing to compute: the core stays as it is.
  OvLinILUTSparsePrecondCore& compute() override { return *this; }
  OvLinILUTSparsePrecondCore& compute(const MatrixCore& A) override {
    if (!this->m_isFactorized) FactorizeILUT(A);
    return *this;
  }

  // The raw-array solve is not provided: 22 on a factorised core, 27 otherwise.
  int solve(const T* rhs, T* res, int size) override {
    OV_CHECK(rhs && res && size > 0, "input invalid nullptr or size");
    if (this->m_isFactorized) {
      this->m_errFlag = OvStatus::IlutRawSolve;
      return this->m_errFlag;
    }
    this->m_errFlag = OvStatus::PrecondNotComputed;
    return this->m_errFlag;
  }

  // res = P^-1 U^-1 L^-1 P rhs; 0 on success, 30 on a diagonal of U below the guard (then res is
  // left unchanged), 27 before the factorisation.
  int solve(const VectorCore& rhs, VectorCore& res) override {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    if (!this->m_isFactorized) {
      this->m_errFlag = OvStatus::PrecondNotComputed;
      return this->m_errFlag;
    }
    const int n = m_U.rows();
    OV_CHECK(rhs.size() == static_cast<size_t>(n), "Invalid input index");
    std::vector<T> y(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) y[m_permute ? m_permInv.indices()[i] : i] = rhs.data()[i];
    ForwardSolve(y);
    std::vector<T> x(static_cast<size_t>(n));
    this->m_errFlag = UpperSolve(y, x);
    if (this->m_errFlag == OvStatus::IlutSolveSuccess)
      for (int i = 0; i < n; ++i) res.data()[m_permute ? m_perm.indices()[i] : i] = x[i];
    return this->m_errFlag;
  }

  OvPreCondType GetPrecondType() const override { return OvPreCondType::ILUT; }

  // The factorisation of compute: ordering, permuted copy, fill count, row-by-row elimination.
  virtual OvLinILUTSparsePrecondCore& FactorizeILUT(const MatrixCore& A) {
    Eliminate(A, false);
    return *this;
  }
  virtual OvLinILUTSparsePrecondCore& PrintAndFactorize(const MatrixCore& A) {
    OvPrint() << "class OvLinILUTSparsePrecondCore" << std::endl;
    if (!this->m_isFactorized) FactorizeILUT(A);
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

  // The row-by-row elimination of both variants (the alternative one when `variant` is set):
  // fill counts, drop rules and diagonal messages differ as noted.
  void Eliminate(const MatrixCore& A, bool variant) {
    this->BeginFactorization();
    OvStatistics statistics;
    statistics.Start(OvStep::IlutTotal);
    const OvCompressedCsr<T, I> a(A);
    const int n = a.core().rows();
    OV_CHECK(n > 0, "Invalid input index");
    analyzePattern(a.core());
    // B: entry (i, j) of A moves to (m_permInv[i], m_permInv[j]).
    RowMatrix B;
    if (m_permute)
      B = RowMap(a.core()).twistedBy(m_permInv);
    else
      B = RowMap(a.core());
    const I* bRow = B.outerIndexPtr();
    const I* bCol = B.innerIndexPtr();
    const T* bVal = B.valuePtr();
    m_rowLength = OvVectorCore<int>(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) m_rowLength.at(static_cast<size_t>(i)) = static_cast<int>(bRow[i + 1] - bRow[i]);

    const double nnzB = static_cast<double>(B.nonZeros());
    if (variant) {
      m_fill = std::min(static_cast<int>(nnzB * m_fillRatio / n + 1), n);
    } else if (m_fillFromAverage) {
      m_fill = static_cast<int>(nnzB * m_fillRatio / n + 1) / 2;
      if (n < m_fill) m_fill = n / 2;
    }
    const size_t capU = static_cast<size_t>(n - 1) * static_cast<size_t>(m_fill + 1) +
                        static_cast<size_t>(bRow[1] - bRow[0]);
    const size_t capL = static_cast<size_t>(m_fill) * static_cast<size_t>(n - 1);
    statistics.Stop(OvStep::IlutTotal);

    const double tau = m_dropTol;
    std::vector<T> u(static_cast<size_t>(n), T(0));
    std::vector<I> ju(static_cast<size_t>(n), I(0));
    std::vector<I> jr(static_cast<size_t>(n), I(-1));
    RowStore L, U;
    std::vector<std::pair<I, T>> kept;

    for (int i = 0; i < n; ++i) {
      statistics.Start(OvStep::IlutRowNorm);
      // 1. Row i of B into the work row: lower slots from 0, the diagonal at slot i, upper
      //    slots after it.
      int sizel = 0, sizeu = 1;
      ju[i] = i;
      jr[i] = i;
      u[i] = T(0);
      double rownorm2 = 0.0;
      for (I p = bRow[i]; p < bRow[i + 1]; ++p) {
        const I k = bCol[p];
        const T v = bVal[p];
        if (k == i) {
          u[i] = v;
        } else if (k < i) {
          ju[sizel] = k;
          u[sizel] = v;
          jr[k] = sizel++;
        } else {
          const int pos = i + sizeu++;
          ju[pos] = k;
          u[pos] = v;
          jr[k] = pos;
        }
        rownorm2 += static_cast<double>(v * v);
      }
      // 2. An empty row (or one of zeros) still gets its diagonal below, so later rows find one.
      if (bRow[i + 1] == bRow[i] || rownorm2 == 0.0) OvPrint() << "\n row : " << i << std::endl;
      const double rownorm = std::sqrt(rownorm2);
      statistics.Stop(OvStep::IlutRowNorm);

      // 3. Eliminate with the rows above, in ascending column order.
      statistics.Start(OvStep::IlutEliminate);
      int jj = 0, len = 0;
      while (jj < sizel) {
        int kmin = jj;
        for (int k = jj + 1; k < sizel; ++k)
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
        if (variant ? std::abs(fact) <= tau * rownorm : tau >= std::abs(fact)) {
          ++jj;
          continue;
        }
        for (I q = rowStart + 1; q < U.rowPtr[minrow + 1]; ++q) {
          const I j = U.col[q];
          const T prod = fact * U.val[q];
          const I jpos = jr[j];
          if (jpos == -1) {
            int newpos;
            if (j > i) {
              OV_CHECK(i + sizeu < n, "sizeUpper < rows");
              newpos = i + sizeu++;
            } else if (j < i) {
              OV_CHECK(sizel < i, "sizeLower <= i");
              newpos = sizel++;
            } else {
              OvPrint() << "Diagonal Fill-in at row[" << i << "], with minrow[" << minrow << "] \n" << std::endl;
              newpos = i;
            }
            ju[newpos] = j;
            u[newpos] = -prod;
            jr[j] = newpos;
          } else {
            u[jpos] -= prod;
          }
        }
        u[len] = fact;
        ju[len] = minrow;
        ++len;
        ++jj;
      }
      // 4. Release the upper slots' column marks.
      for (int k = 0; k < sizeu; ++k) jr[ju[i + k]] = -1;
      statistics.Stop(OvStep::IlutEliminate);

      // 5. The factors grow as needed; the estimate is only reported.
      statistics.Start(OvStep::IlutGrow);
      if (U.size() > capU)
        OvPrint() << "Memory, which you preallocated, overflows in the vector [" << "m_U.valuePtr()" << "] and ["
                  << "m_U.innerIndexPtr()" << "]. This may lead [HEAP CORROPTION] problem" << std::endl;
      if (L.size() > capL)
        OvPrint() << "Memory, which you preallocated, overflows in the vector [" << "m_L.valuePtr()" << "] and ["
                  << "m_L.innerIndexPtr()" << "]. This may lead [HEAP CORROPTION] problem" << std::endl;

      // 6. Lower part: the m_fill largest multipliers (the variant first drops small ones).
      int nl = len;
      if (variant) nl = Compact(u.data(), ju.data(), 0, len, tau * rownorm);
      OvIlutQuickSplit(u.data(), ju.data(), nl, std::min(nl, m_fill));
      kept.clear();
      for (int k = 0; k < std::min(nl, m_fill); ++k) kept.emplace_back(ju[k], u[k]);
      L.AppendRow(kept);
      statistics.Stop(OvStep::IlutGrow);

      // 7. Diagonal, shifted when it vanished.
      statistics.Start(OvStep::IlutDiagonal);
      if (variant && std::abs(u[i]) < 2.220446049250313e-16) {
        OvPrint() << "Zero Diagonal entry in [m_U] is found at [" << i << "]th place !" << std::endl;
        OvPrint() << "Very Dangerous diagonal shift,[shift] = sqrt(tau) * row(" << i
                  << ").norm(), then is inserted in [m_U] at [" << i << "]th place !" << std::endl;
        u[i] = std::sqrt(tau) * rownorm;
      } else if (!variant && u[i] == T(0)) {
        u[i] = std::sqrt(tau) * rownorm;
      }
      // 8. Upper part: entries above the drop threshold, then the m_fill largest of them.
      const int nu = Compact(u.data(), ju.data(), i + 1, i + sizeu, tau * rownorm);
      OvIlutQuickSplit(u.data() + i + 1, ju.data() + i + 1, nu, std::min(nu, m_fill));
      kept.clear();
      kept.emplace_back(static_cast<I>(i), u[i]);
      for (int k = 0; k < std::min(nu, m_fill); ++k) kept.emplace_back(ju[i + 1 + k], u[i + 1 + k]);
      U.AppendRow(kept);
      statistics.Stop(OvStep::IlutDiagonal);
    }
    L.InstallInto(m_L, n);
    U.InstallInto(m_U, n);
    this->m_isFactorized = true;
    statistics.Report("OV ILUT", 1e-6);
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
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
