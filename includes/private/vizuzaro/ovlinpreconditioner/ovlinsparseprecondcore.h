#ifndef OV_VIZUZARO_OVLINSPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINSPARSEPRECONDCORE_H

// The shared base of every preconditioner core: the state of the eight kinds, the compute
// protocol (a core is factorised at most once), the intake of raw CSR arrays through SetPreCond,
// and the shared triangular-solve and splitting kernels the kinds call.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "OvLinSolverEnums.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "matrixlib/ovvectorcore.h"
#include "ovruntime/overrcheck.h"
#include "ovruntime/ovstatistics.h"
#include "platform/ovcheck.h"
#include "platform/ovmkl_csrsv.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcorei.h"

namespace ORVANE {
namespace Matrix {

// A read view of zero-based CSR arrays of `rows` rows (row i spans [rowPtr[i], rowPtr[i + 1])).
template <class T, class I>
struct OvCsrView {
  const I* rowPtr = nullptr;
  const I* colIdx = nullptr;
  const T* val = nullptr;
  int rows = 0;
};

// A core's arrays as a view; a matrix in uncompressed mode is read through a compressed copy
// that the holder keeps alive.
template <class T, class I>
class OvCompressedCsr {
 public:
  explicit OvCompressedCsr(const OvCSRMatrixCore<T, I>& A) : m_source(&A) {
    if (!A.isCompressed()) {
      m_copy.reset(new OvCSRMatrixCore<T, I>(A));
      m_copy->makeCompressed();
      m_source = m_copy.get();
    }
  }
  const OvCSRMatrixCore<T, I>& core() const { return *m_source; }
  OvCsrView<T, I> view() const {
    return {m_source->outerIndexPtr(), m_source->innerIndexPtr(), m_source->valuePtr(), m_source->rows()};
  }

 private:
  const OvCSRMatrixCore<T, I>* m_source;
  std::unique_ptr<OvCSRMatrixCore<T, I>> m_copy;
};

template <class T, class I>
class OvLinSparsePrecondCore : public OvLinSparsePrecondCoreI<T, I> {
 public:
  using MatrixCore = OvCSRMatrixCore<T, I>;
  using VectorCore = OvVectorCore<T>;
  using IndexCore = OvVectorCore<int>;
  using View = OvCsrView<T, I>;

  OvLinSparsePrecondCore() {}
  ~OvLinSparsePrecondCore() override {}
  OvLinSparsePrecondCore(const OvLinSparsePrecondCore&) = delete;
  OvLinSparsePrecondCore& operator=(const OvLinSparsePrecondCore&) = delete;

  OvLinSparsePrecondCore& analyzePattern(const MatrixCore& A) override = 0;
  OvLinSparsePrecondCore& factorize(const MatrixCore& A) override = 0;
  OvLinSparsePrecondCore& compute() override { return *this; }
  OvLinSparsePrecondCore& compute(const MatrixCore& A) override = 0;
  int solve(const T* /*rhs*/, T* /*res*/, int /*size*/) override { return 0; }

  // The kinds repeat this shape (and the argument checks of their raw solves) in their own
  // headers, so that a failed check names the kind that made it.
  int solve(const VectorCore& rhs, VectorCore& res) override {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    m_errFlag = this->solve(rhs.data(), res.data(), static_cast<int>(rhs.size()));
    return m_errFlag;
  }

  OvPreCondType GetPrecondType() const override = 0;
  void SetEquNormalized(bool normalized) override { m_equNormalized = normalized; }
  bool IsSymmetry() const override { return static_cast<int>(GetPrecondType()) < 20; }
  int GetErrFlag() const override { return m_errFlag; }

  int SetPreCond(I* rowPtr, I* colIdx, T* val, int rows, int cols, int nnz, int option,
                 OvSpmvMatType type) override {
    m_errFlag = OvStatus::Success;
    // Null arrays pass only with an option above 1 (read unsigned, so negative options pass).
    if (!(rowPtr && colIdx && val) && static_cast<unsigned int>(option) <= 1u) {
      return RaiseStatus(OvStatus::InvalidInput);
    }
    m_rowPtr = rowPtr;
    m_colPtr = colIdx;
    m_valPtr = val;
    m_rows = rows;
    m_cols = cols;
    m_nnz = nnz;
    m_matType = type;
    m_preCondOption = option;
    return OvStatus::Success;
  }

  void SetSpmvOp(::OvMVBaseCore<T, I>* op) override { m_spmvOp = op; }
  void SetNumThreads(int n) override { m_numThreads = n; }

  // Builds the kind's factors from the SetPreCond arrays; the base has none to build.
  virtual OvLinSparsePrecondCore& FactorizeFromArrays() { return *this; }
  virtual bool IsEquNormalized() const { return m_equNormalized; }

  bool IsFactorized() const { return m_isFactorized; }
  // The pivot guard: a value v with m_tiny > |v| counts as zero.
  double GetTiny() const { return m_tiny; }

 protected:
  // Compute protocol of every kind, with and without a matrix. A factorised core stays as it
  // is, even for another matrix; a matrix without rows falls back to the SetPreCond arrays.
  void ComputeFromMatrix(const MatrixCore& A) {
    if (m_isFactorized) return;
    if (A.rows() > 0)
      this->factorize(A);
    else
      FactorizeFromArrays();
  }
  void ComputeFromArrays() {
    if (!m_isFactorized) FactorizeFromArrays();
  }

  // Every factorisation starts from a clean status, so that a code left by an earlier call
  // (a refused SetPreCond, say) cannot end the solves that follow.
  void BeginFactorization() { m_errFlag = OvStatus::Success; }

  // One factorisation of a kind: a clean status, the recorder's "factorize" step around the
  // kind's own build, and the factorised mark.
  template <class Build>
  void RunFactorization(Build&& build) {
    BeginFactorization();
    m_statistics.Start(3, "factorize");
    build();
    m_isFactorized = true;
    m_statistics.Stop(3);
  }

  // Sets an error or warning code and obtains the process-wide error log, as every error site does.
  int RaiseStatus(int code) {
    m_errFlag = code;
    (void)OvErrCheck::GetInstance();
    return code;
  }
  // One guarded step: true when |d| is usable as a divisor, otherwise warning 3 is raised.
  bool PivotOk(T d) {
    if (m_tiny > std::abs(d)) {
      RaiseStatus(OvStatus::SmallPivot);
      return false;
    }
    return true;
  }
  // The solves of the kinds: 27 before any factorisation.
  int NotComputed() { return RaiseStatus(OvStatus::PrecondNotComputed); }

  // A solve works on exactly the order of the factors it holds.
  static void CheckSolveOrder(int size, int order) {
    OV_CHECK(size == order, "the input size doesn't match the preconditioner size");
  }

  // The tests every array-reading factorisation makes first, then one pass over the arrays so
  // that nothing later reads outside them.
  void CheckArrays() const {
    OV_CHECK(m_rowPtr && m_colPtr && m_valPtr, "Invalid nullptr of input matrix!");
    OV_CHECK(m_rows > 0 && m_cols > 0 && m_nnz > 0, "Invalid params of input matrix!");
    bool valid = m_rowPtr[0] >= 0;
    for (int i = 0; valid && i < m_rows; ++i) {
      valid = m_rowPtr[i] <= m_rowPtr[i + 1] && m_rowPtr[i + 1] <= m_nnz;
      for (I p = m_rowPtr[i]; valid && p < m_rowPtr[i + 1]; ++p)
        valid = m_colPtr[p] >= 0 && m_colPtr[p] < m_cols;
    }
    OV_CHECK(valid, "Invalid CSR arrays of input matrix!");
  }
  View ArrayView() const { return {m_rowPtr, m_colPtr, m_valPtr, m_rows}; }

  // Whether both triangles of the SetPreCond arrays (the diagonal in both) hold exactly the half
  // count (m_rows + m_nnz) / 2, as a symmetric pattern with a full diagonal does.
  bool TrianglesFillHalf() const {
    const int half = (m_rows + m_nnz) / 2;
    int lowerCount = 0, upperCount = 0;
    for (int i = 0; i < m_rows; ++i)
      for (I p = m_rowPtr[i]; p < m_rowPtr[i + 1]; ++p) {
        lowerCount += m_colPtr[p] <= i;
        upperCount += m_colPtr[p] >= i;
      }
    return lowerCount == half && upperCount == half;
  }

  // res = U^-1 L^-1 rhs with a unit lower triangle and one work vector: the shape of the SGS,
  // SSOR and ILU0 solves. The upper solve runs only when the lower one left a code below 20.
  int LowerUpperSolve(const View& L, const View& U, bool unitUpper, const T* rhs, T* res, int size) {
    CheckSolveOrder(size, L.rows);
    std::vector<T> work(static_cast<size_t>(size));
    m_errFlag = ForwardSubstitute(L.rowPtr, L.colIdx, L.val, rhs, work.data(), size, true);
    if (m_errFlag < OvStatus::FirstError)
      m_errFlag = BackSubstitute(U.rowPtr, U.colIdx, U.val, work.data(), res, size, unitUpper);
    return m_errFlag;
  }

  // --- Shared kernels. Each returns m_errFlag after its work. ---

  // For each row the position of its diagonal entry in A's arrays; rows without one keep what
  // the vector held (-1 where the vector had to grow).
  int GetDiagIdx(const MatrixCore& A, IndexCore& diagIdx) {
    m_statistics.Start(20, "GetDiagIdx");
    const OvCompressedCsr<T, I> a(A);
    const View v = a.view();
    const size_t old = diagIdx.size();
    if (old != static_cast<size_t>(v.rows)) {
      IndexCore grown(static_cast<size_t>(v.rows), -1);
      for (size_t i = 0; i < std::min(old, grown.size()); ++i) grown.at(i) = diagIdx.at(i);
      diagIdx = grown;
    }
    for (int i = 0; i < v.rows; ++i)
      for (I p = v.rowPtr[i]; p < v.rowPtr[i + 1]; ++p)
        if (v.colIdx[p] == i) diagIdx.at(i) = static_cast<int>(p);
    m_statistics.Stop(20);
    return m_errFlag;
  }

  // y = (lower triangle)^-1 x through the MKL layer; the unit form ignores the stored diagonal.
  int ForwardSubstitute(const I* rowPtr, const I* colIdx, const T* val, const T* x, T* y, int size,
                        bool unit) {
    m_statistics.Start(35, "ForwardSub-triangleInput");
    TriangularSolve('L', rowPtr, colIdx, val, x, y, size, unit);
    m_statistics.Stop(35);
    return m_errFlag;
  }
  int ForwardSubstituteVec(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& x,
                           VectorCore& y, bool unit) {
    OV_CHECK(x.size() == y.size(), "the result vector size doesn't matches");
    m_errFlag = ForwardSubstitute(rowPtr, colIdx, val, x.data(), y.data(), static_cast<int>(x.size()), unit);
    return m_errFlag;
  }
  // y = (upper triangle)^-1 x through the MKL layer.
  int BackSubstitute(const I* rowPtr, const I* colIdx, const T* val, const T* x, T* y, int size,
                     bool unit) {
    m_statistics.Start(45, "BackSubstitute-triangleInput");
    TriangularSolve('U', rowPtr, colIdx, val, x, y, size, unit);
    m_statistics.Stop(45);
    return m_errFlag;
  }
  int BackSubstituteVec(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& x,
                        VectorCore& y, bool unit) {
    OV_CHECK(x.size() == y.size(), "the result vector size doesn't matches");
    m_errFlag = BackSubstitute(rowPtr, colIdx, val, x.data(), y.data(), static_cast<int>(x.size()), unit);
    return m_errFlag;
  }

  // In place on rows that end with their diagonal: x_i -= the row's other entries times x,
  // then (unless unit) x_i /= the last entry.
  int ForwardSubInplace(const I* rowPtr, const I* colIdx, const T* val, VectorCore& x, bool unit) {
    m_statistics.Start(36, "ForwardSub-Inplace");
    const int n = static_cast<int>(x.size());
    for (int i = 0; i < n; ++i) {
      const I last = rowPtr[i + 1] - 1;
      T s = x.at(i);
      for (I p = rowPtr[i]; p < last; ++p) s -= val[p] * x.at(colIdx[p]);
      x.at(i) = s;
      if (!unit && DiagOk(last >= rowPtr[i] ? static_cast<int>(last) : -1, val)) x.at(i) = s / val[last];
    }
    m_statistics.Stop(36);
    return m_errFlag;
  }
  // In place on rows that begin with their diagonal, rows descending.
  int BackSubInplace(const I* rowPtr, const I* colIdx, const T* val, VectorCore& x, bool unit) {
    m_statistics.Start(46, "BackSubstitute-triInplace");
    const int n = static_cast<int>(x.size());
    for (int i = n - 1; i >= 0; --i) {
      const I first = rowPtr[i];
      T s = x.at(i);
      for (I p = first + 1; p < rowPtr[i + 1]; ++p) s -= val[p] * x.at(colIdx[p]);
      x.at(i) = s;
      if (!unit && DiagOk(first < rowPtr[i + 1] ? static_cast<int>(first) : -1, val)) x.at(i) = s / val[first];
    }
    m_statistics.Stop(46);
    return m_errFlag;
  }

  // x_i = b_i - the entries of row i before its diagonal position times x, then (unless unit)
  // divided by the diagonal entry. A row without a diagonal (index -1) is a zero pivot.
  int ForwardSubDiagIdx(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b,
                        VectorCore& x, const IndexCore& diagIdx, bool unit) {
    m_statistics.Start(31, "Forwardsub-AdiagIdxVec");
    const int n = static_cast<int>(b.size());
    for (int i = 0; i < n; ++i) {
      const int d = diagIdx.at(i);
      T s = b.at(i);
      for (I p = rowPtr[i]; p < std::max<I>(rowPtr[i], d); ++p) s -= val[p] * x.at(colIdx[p]);
      x.at(i) = s;
      if (!unit && DiagOk(d, val)) x.at(i) = s / val[d];
    }
    m_statistics.Stop(31);
    return m_errFlag;
  }
  int BackSubDiagIdx(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b,
                     VectorCore& x, const IndexCore& diagIdx, bool unit) {
    m_statistics.Start(40, "BackSubstite-AdiagIdxVec");
    const int n = static_cast<int>(b.size());
    for (int i = n - 1; i >= 0; --i) {
      const int d = diagIdx.at(i);
      T s = b.at(i);
      for (I p = (d < 0 ? rowPtr[i + 1] : d + 1); p < rowPtr[i + 1]; ++p) s -= val[p] * x.at(colIdx[p]);
      x.at(i) = s;
      if (!unit && DiagOk(d, val)) x.at(i) = s / val[d];
    }
    m_statistics.Stop(40);
    return m_errFlag;
  }

  // One SOR sweep: x_i = (b_i / c - w s) / d, s the lower (forward) or upper (back) entries
  // times x, c = 1/w for a scaled SOR kind, else 1.
  int SORForward(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b, VectorCore& x,
                 const IndexCore& diagIdx, double w, bool scale) {
    m_statistics.Start(31, "SORForward-AdiagIdxVec");
    SorSweep(rowPtr, colIdx, val, b, x, diagIdx, w, SorScale(w, scale), true);
    m_statistics.Stop(31);
    return m_errFlag;
  }
  int SORBack(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b, VectorCore& x,
              const IndexCore& diagIdx, double w, bool scale) {
    m_statistics.Start(35, "SORBack-AdiagIdxVec");
    SorSweep(rowPtr, colIdx, val, b, x, diagIdx, w, SorScale(w, scale), false);
    m_statistics.Stop(35);
    return m_errFlag;
  }
  // One SSOR half sweep: x_i = b_i / c - w sum(a_ij x_j / a_jj), c = 1/(w (2 - w)) for a scaled
  // SSOR kind, else 1.
  int SSORForward(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b, VectorCore& x,
                  const IndexCore& diagIdx, double w, bool scale) {
    m_statistics.Start(21, "SSORForward-AdiagIdxVec");
    SsorSweep(rowPtr, colIdx, val, b, x, diagIdx, w, SsorScale(w, scale), true);
    m_statistics.Stop(21);
    return m_errFlag;
  }
  int SSORBack(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b, VectorCore& x,
               const IndexCore& diagIdx, double w, bool scale) {
    m_statistics.Start(25, "SSORBack-AdiagIdxVec");
    SsorSweep(rowPtr, colIdx, val, b, x, diagIdx, w, SsorScale(w, scale), false);
    m_statistics.Stop(25);
    return m_errFlag;
  }

  // The lower (column <= row) or upper (column >= row) triangle of the SetPreCond arrays, in
  // stored order, every value times w unless w is 1. The output arrays hold the half count
  // (m_rows + m_nnz) / 2, which the number of entries must equal; it is counted before anything
  // is written.
  int SplitLower(I* rowPtr, I* colIdx, T* val, int& rows, int& cols, int& nnz, double w) {
    SplitTriangle(true, rowPtr, colIdx, val, rows, cols, nnz, w, "Calculate lower and upper matrix failed!");
    return m_errFlag;
  }
  int SplitUpper(I* rowPtr, I* colIdx, T* val, int& rows, int& cols, int& nnz, double w) {
    SplitTriangle(false, rowPtr, colIdx, val, rows, cols, nnz, w,
                  "Calculate lower and upper symmetric matrix failed!");
    return m_errFlag;
  }

  // Both triangles of the SetPreCond arrays in one pass (the diagonal in both), values below the
  // diagonal times wLower and above it times wUpper. Every output array holds the half count,
  // which both triangles must reach exactly; they are counted before anything is written.
  void SplitBoth(std::unique_ptr<I[]>& lowerRowPtr, std::unique_ptr<I[]>& lowerColIdx,
                 std::unique_ptr<T[]>& lowerVal, std::unique_ptr<I[]>& upperRowPtr,
                 std::unique_ptr<I[]>& upperColIdx, std::unique_ptr<T[]>& upperVal, int& half,
                 double w) {
    CheckArrays();
    half = (m_rows + m_nnz) / 2;
    OV_CHECK(TrianglesFillHalf(), "Calculate lower and upper matrix failed!");
    lowerRowPtr.reset(new I[m_rows + 1]);
    upperRowPtr.reset(new I[m_rows + 1]);
    lowerColIdx.reset(new I[std::max(half, 1)]);
    upperColIdx.reset(new I[std::max(half, 1)]);
    lowerVal.reset(new T[std::max(half, 1)]);
    upperVal.reset(new T[std::max(half, 1)]);
    I l = 0, u = 0;
    lowerRowPtr[0] = upperRowPtr[0] = 0;
    for (int i = 0; i < m_rows; ++i) {
      for (I p = m_rowPtr[i]; p < m_rowPtr[i + 1]; ++p) {
        const I j = m_colPtr[p];
        const T a = m_valPtr[p];
        if (j <= i) {
          lowerColIdx[l] = j;
          lowerVal[l++] = j == i ? a : static_cast<T>(a * w);
        }
        if (j >= i) {
          upperColIdx[u] = j;
          upperVal[u++] = j == i ? a : static_cast<T>(a * w);
        }
      }
      lowerRowPtr[i + 1] = l;
      upperRowPtr[i + 1] = u;
    }
  }

  bool m_isFactorized = false;
  bool m_equNormalized = false;
  int m_numThreads = 1;
  int m_errFlag = OvStatus::Success;
  OvSpmvMatType m_matType = OvSpmvMatType::FullMatrix;
  int m_preCondOption = 0;
  int m_rows = 0;
  int m_cols = 0;
  int m_nnz = 0;
  double m_tiny = 2.2250738585072014e-307;
  ::OvMVBaseCore<T, I>* m_spmvOp = nullptr;
  I* m_rowPtr = nullptr;
  I* m_colPtr = nullptr;
  T* m_valPtr = nullptr;
  OvStatistics m_statistics;

 private:
  void TriangularSolve(char uplo, const I* rowPtr, const I* colIdx, const T* val, const T* x, T* y,
                       int size, bool unit) {
    const char transa[2] = {'N', '\0'};
    const char descra[5] = {'T', uplo, unit ? 'U' : 'N', 'C', '\0'};
    const double alpha = 1.0;
    ovmkl::mkl_dcsrsv(transa, &size, &alpha, descra, val, colIdx, rowPtr, rowPtr + 1, x, y);
  }

  bool DiagOk(int d, const T* val) {
    if (d < 0) {
      RaiseStatus(OvStatus::SmallPivot);
      return false;
    }
    return PivotOk(val[d]);
  }

  double SorScale(double w, bool scale) const {
    return scale && GetPrecondType() == OvPreCondType::SOR ? 1.0 / w : 1.0;
  }
  double SsorScale(double w, bool scale) const {
    return scale && GetPrecondType() == OvPreCondType::SSOR ? 1.0 / (w * (2.0 - w)) : 1.0;
  }

  void SorSweep(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b, VectorCore& x,
                const IndexCore& diagIdx, double w, double c, bool forward) {
    const int n = static_cast<int>(b.size());
    for (int k = 0; k < n; ++k) {
      const int i = forward ? k : n - 1 - k;
      const int d = diagIdx.at(i);
      T s = 0;
      if (forward)
        for (I p = rowPtr[i]; p < (d < 0 ? rowPtr[i] : d); ++p) s += val[p] * x.at(colIdx[p]);
      else
        for (I p = (d < 0 ? rowPtr[i + 1] : d + 1); p < rowPtr[i + 1]; ++p) s += val[p] * x.at(colIdx[p]);
      if (DiagOk(d, val)) x.at(i) = (b.at(i) / c - w * s) / val[d];
    }
  }

  void SsorSweep(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b, VectorCore& x,
                 const IndexCore& diagIdx, double w, double c, bool forward) {
    const int n = static_cast<int>(b.size());
    for (int k = 0; k < n; ++k) {
      const int i = forward ? k : n - 1 - k;
      const int d = diagIdx.at(i);
      const I begin = forward ? rowPtr[i] : (d < 0 ? rowPtr[i + 1] : d + 1);
      const I end = forward ? (d < 0 ? rowPtr[i] : d) : rowPtr[i + 1];
      T s = 0;
      for (I p = begin; p < end; ++p) {
        const int dj = diagIdx.at(colIdx[p]);
        if (DiagOk(dj, val)) s += val[p] * x.at(colIdx[p]) / val[dj];
      }
      x.at(i) = b.at(i) / c - w * s;
    }
  }

  void SplitTriangle(bool lower, I* rowPtr, I* colIdx, T* val, int& rows, int& cols, int& nnz,
                     double w, const char* countMessage) {
    OV_CHECK(m_rowPtr && m_colPtr && m_valPtr, "Invalid nullptr of input matrix!");
    OV_CHECK(m_rows > 0 && m_cols > 0 && m_nnz > 0, "Invalid params of input matrix!");
    OV_CHECK(m_matType == OvSpmvMatType::FullMatrix, "Failed to support half matrix!");
    CheckArrays();
    const int half = (m_rows + m_nnz) / 2;
    int count = 0;
    for (int i = 0; i < m_rows; ++i)
      for (I p = m_rowPtr[i]; p < m_rowPtr[i + 1]; ++p)
        count += lower ? m_colPtr[p] <= i : m_colPtr[p] >= i;
    OV_CHECK(count == half, countMessage);
    const bool scaled = std::abs(w - 1.0) >= 1e-6;
    I k = 0;
    rowPtr[0] = 0;
    for (int i = 0; i < m_rows; ++i) {
      for (I p = m_rowPtr[i]; p < m_rowPtr[i + 1]; ++p) {
        const I j = m_colPtr[p];
        if (lower ? j > i : j < i) continue;
        colIdx[k] = j;
        val[k++] = scaled ? static_cast<T>(m_valPtr[p] * w) : m_valPtr[p];
      }
      rowPtr[i + 1] = k;
    }
    rows = m_rows;
    cols = m_cols;
    nnz = half;
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
