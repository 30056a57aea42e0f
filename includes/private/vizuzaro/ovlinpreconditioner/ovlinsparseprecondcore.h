#ifndef OV_VIZUZARO_OVLINSPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINSPARSEPRECONDCORE_H

// The shared base of every preconditioner core: the state of the eight kinds (a factorisation
// state frame: factorised once, the status of the last step), the compute protocol, the intake
// of raw CSR arrays through SetPreCond, and the kernel members the kinds and their tests call,
// thin wrappers over the CSR kernels of ovcsrkernels.h.

#include <algorithm>
#include <cmath>
#include <vector>

#include "OvLinSolverEnums.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "matrixlib/ovvectorcore.h"
#include "ovruntime/overrcheck.h"
#include "ovruntime/ovstatistics.h"
#include "platform/ovcheck.h"
#include "vizuzaro/ovlinpreconditioner/ovcsrkernels.h"
#include "vizuzaro/ovlinpreconditioner/ovfactorizationstate.h"
#include "vizuzaro/ovlinpreconditioner/ovlinprecondtypes.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcorei.h"
#include "vizuzaro/ovlinpreconditioner/ovtrisolveplan.h"

namespace ORVANE {
namespace Matrix {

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
    return SetErrFlag(this->solve(rhs.data(), res.data(), static_cast<int>(rhs.size())));
  }

  OvPreCondType GetPrecondType() const override = 0;
  void SetEquNormalized(bool normalized) override { m_equNormalized = normalized; }
  bool IsSymmetry() const override { return OvIsSymmetricPrecond(GetPrecondType()); }
  int GetErrFlag() const override { return m_state.Status(); }

  int SetPreCond(I* rowPtr, I* colIdx, T* val, int rows, int cols, int nnz, int option,
                 OvSpmvMatType type) override {
    SetErrFlag(OvStatus::Success);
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

  bool IsFactorized() const override { return m_state.IsFactorized(); }
  // The pivot guard: a value v with m_tiny > |v| counts as zero.
  double GetTiny() const { return m_tiny; }

 protected:
  // Compute protocol of every kind, with and without a matrix. A factorised core stays as it
  // is, even for another matrix; a matrix without rows falls back to the SetPreCond arrays.
  void ComputeFromMatrix(const MatrixCore& A) {
    if (IsFactorized()) return;
    if (A.rows() > 0)
      this->factorize(A);
    else
      FactorizeFromArrays();
  }
  void ComputeFromArrays() {
    if (!IsFactorized()) FactorizeFromArrays();
  }

  // A preconditioner's factorisation: from a clean status (so that a code left by an earlier
  // call, a refused SetPreCond say, cannot end the solves that follow), the kind's build (which
  // may return its status or raise one), then the factorised mark, set even when the build
  // warned: a preconditioner is factorised at most once.
  template <class Build>
  int Factorize(Build&& build) {
    return m_state.RunFactorization(build, OvFactorizationState::MarkPolicy::Always);
  }
  // The same with the recorder's "factorize" step around it.
  template <class Build>
  void RunFactorization(Build&& build) {
    const OvStepTimer timer(m_statistics, OvStep::PrecondFactorize);
    Factorize(build);
  }

  int SetErrFlag(int code) {
    m_state.SetStatus(code);
    return code;
  }
  // Sets an error or warning code and obtains the process-wide error log, as every error site does.
  int RaiseStatus(int code) {
    SetErrFlag(code);
    (void)OvErrCheck::GetInstance();
    return code;
  }
  // Warning 3 when a kernel met `small` pivots below the guard.
  void RaiseIfSmall(I small) {
    if (small > 0) RaiseStatus(OvStatus::SmallPivot);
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
    OV_CHECK(OvCsrArraysValid(ArrayView(), static_cast<I>(m_nnz), static_cast<I>(m_cols)),
             "Invalid CSR arrays of input matrix!");
  }
  View ArrayView() const { return {m_rowPtr, m_colPtr, m_valPtr, m_rows}; }
  // The entries each triangle of the SetPreCond arrays holds after a split.
  int HalfCount() const { return (m_rows + m_nnz) / 2; }

  // Whether both triangles of the SetPreCond arrays (the diagonal in both) hold exactly the half
  // count, as a symmetric pattern with a full diagonal does.
  bool TrianglesFillHalf() const {
    const View a = ArrayView();
    return OvCsrTriangleCount(a, OvTriangle::Lower) == HalfCount() &&
           OvCsrTriangleCount(a, OvTriangle::Upper) == HalfCount();
  }

  // res = U^-1 L^-1 rhs with a unit lower triangle and one work vector, kept between solves: the
  // shape of the SGS, SSOR and ILU0 solves, through the solves prepared for the two triangles.
  // The upper solve runs only when the lower one left a code below 20.
  int LowerUpperSolve(OvTriSolvePlan<T, I>& lowerPlan, const View& L, OvTriSolvePlan<T, I>& upperPlan,
                      const View& U, bool unitUpper, const T* rhs, T* res, int size) {
    CheckSolveOrder(size, L.rows);
    m_work.resize(static_cast<size_t>(size));
    SetErrFlag(PlannedSolve(lowerPlan, L, OvTriangle::Lower, rhs, m_work.data(), true));
    if (GetErrFlag() < OvStatus::FirstError)
      SetErrFlag(PlannedSolve(upperPlan, U, OvTriangle::Upper, m_work.data(), res, unitUpper));
    return GetErrFlag();
  }

  // y = T^-1 x with the triangle's prepared solve, which gives mkl_dcsrsv's result bit for bit;
  // through the MKL layer (and its checks) when none is prepared for the view: factors that
  // mkl_dcsrsv refuses, or a factorisation that stopped part-way.
  int PlannedSolve(OvTriSolvePlan<T, I>& plan, const View& t, OvTriangle triangle, const T* x, T* y,
                   bool unit) {
    const OvStepTimer timer(m_statistics,
                            triangle == OvTriangle::Lower ? OvStep::ForwardTriangle : OvStep::BackTriangle);
    if (plan.IsBuilt() && plan.Rows() == t.rows)
      plan.Apply(x, y, OvUnitDiagonalIf(unit));
    else
      OvCsrTriangularSolve(t, triangle, OvUnitDiagonalIf(unit), x, y);
    return GetErrFlag();
  }

  // --- Kernel members, over the kernels of ovcsrkernels.h. Each returns the status after its
  // work; a pivot below the guard gives warning 3. ---

  // For each row the position of its diagonal entry in A's arrays; rows without one keep what
  // the vector held (-1 where the vector had to grow).
  int GetDiagIdx(const MatrixCore& A, IndexCore& diagIdx) {
    const OvStepTimer timer(m_statistics, OvStep::DiagonalPositions);
    const OvCompressedCsr<T, I> a(A);
    const View v = a.view();
    const size_t old = diagIdx.size();
    if (old != static_cast<size_t>(v.rows)) {
      IndexCore grown(static_cast<size_t>(v.rows), -1);
      std::copy(diagIdx.data(), diagIdx.data() + std::min(old, grown.size()), grown.data());
      diagIdx = grown;
    }
    OvCsrDiagonalPositions(v, diagIdx.data());
    return GetErrFlag();
  }

  // y = (lower triangle)^-1 x through the MKL layer; the unit form ignores the stored diagonal.
  int ForwardSubstitute(const I* rowPtr, const I* colIdx, const T* val, const T* x, T* y, int size,
                        bool unit) {
    const OvStepTimer timer(m_statistics, OvStep::ForwardTriangle);
    OvCsrTriangularSolve(View{rowPtr, colIdx, val, size}, OvTriangle::Lower, OvUnitDiagonalIf(unit), x, y);
    return GetErrFlag();
  }
  int ForwardSubstituteVec(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& x,
                           VectorCore& y, bool unit) {
    OV_CHECK(x.size() == y.size(), "the result vector size doesn't matches");
    return SetErrFlag(ForwardSubstitute(rowPtr, colIdx, val, x.data(), y.data(), static_cast<int>(x.size()), unit));
  }
  // y = (upper triangle)^-1 x through the MKL layer.
  int BackSubstitute(const I* rowPtr, const I* colIdx, const T* val, const T* x, T* y, int size,
                     bool unit) {
    const OvStepTimer timer(m_statistics, OvStep::BackTriangle);
    OvCsrTriangularSolve(View{rowPtr, colIdx, val, size}, OvTriangle::Upper, OvUnitDiagonalIf(unit), x, y);
    return GetErrFlag();
  }
  int BackSubstituteVec(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& x,
                        VectorCore& y, bool unit) {
    OV_CHECK(x.size() == y.size(), "the result vector size doesn't matches");
    return SetErrFlag(BackSubstitute(rowPtr, colIdx, val, x.data(), y.data(), static_cast<int>(x.size()), unit));
  }

  // In place on rows that end with their diagonal: x_i -= the row's other entries times x,
  // then (unless unit) x_i /= the last entry.
  int ForwardSubInplace(const I* rowPtr, const I* colIdx, const T* val, VectorCore& x, bool unit) {
    const OvStepTimer timer(m_statistics, OvStep::ForwardInPlace);
    InPlaceSweep(rowPtr, colIdx, val, x, unit, OvTriangle::Lower, OvSweepDirection::Forward);
    return GetErrFlag();
  }
  // In place on rows that begin with their diagonal, rows descending.
  int BackSubInplace(const I* rowPtr, const I* colIdx, const T* val, VectorCore& x, bool unit) {
    const OvStepTimer timer(m_statistics, OvStep::BackInPlace);
    InPlaceSweep(rowPtr, colIdx, val, x, unit, OvTriangle::Upper, OvSweepDirection::Backward);
    return GetErrFlag();
  }

  // x_i = b_i - the entries of row i before its diagonal position times x, then (unless unit)
  // divided by the diagonal entry. A row without a diagonal (index -1) is a zero pivot.
  int ForwardSubDiagIdx(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b,
                        VectorCore& x, const IndexCore& diagIdx, bool unit) {
    const OvStepTimer timer(m_statistics, OvStep::ForwardDiagonal);
    Sweep(rowPtr, colIdx, val, b, x, diagIdx, Substitution(OvSweepDirection::Forward, unit), false);
    return GetErrFlag();
  }
  int BackSubDiagIdx(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b,
                     VectorCore& x, const IndexCore& diagIdx, bool unit) {
    const OvStepTimer timer(m_statistics, OvStep::BackDiagonal);
    Sweep(rowPtr, colIdx, val, b, x, diagIdx, Substitution(OvSweepDirection::Backward, unit), false);
    return GetErrFlag();
  }

  // One SOR sweep: x_i = (b_i / c - w s) / d, s the lower (forward) or upper (back) entries
  // times x, c = 1/w for a scaled SOR kind, else 1.
  int SORForward(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b, VectorCore& x,
                 const IndexCore& diagIdx, double w, bool scale) {
    const OvStepTimer timer(m_statistics, OvStep::SorForward);
    Sweep(rowPtr, colIdx, val, b, x, diagIdx, Relaxation(OvSweepDirection::Forward, w, SorScale(w, scale)), false);
    return GetErrFlag();
  }
  int SORBack(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b, VectorCore& x,
              const IndexCore& diagIdx, double w, bool scale) {
    const OvStepTimer timer(m_statistics, OvStep::SorBack);
    Sweep(rowPtr, colIdx, val, b, x, diagIdx, Relaxation(OvSweepDirection::Backward, w, SorScale(w, scale)), false);
    return GetErrFlag();
  }
  // One SSOR half sweep: x_i = b_i / c - w sum(a_ij x_j / a_jj), c = 1/(w (2 - w)) for a scaled
  // SSOR kind, else 1.
  int SSORForward(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b, VectorCore& x,
                  const IndexCore& diagIdx, double w, bool scale) {
    const OvStepTimer timer(m_statistics, OvStep::SsorForward);
    Sweep(rowPtr, colIdx, val, b, x, diagIdx, Relaxation(OvSweepDirection::Forward, w, SsorScale(w, scale)), true);
    return GetErrFlag();
  }
  int SSORBack(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b, VectorCore& x,
               const IndexCore& diagIdx, double w, bool scale) {
    const OvStepTimer timer(m_statistics, OvStep::SsorBack);
    Sweep(rowPtr, colIdx, val, b, x, diagIdx, Relaxation(OvSweepDirection::Backward, w, SsorScale(w, scale)), true);
    return GetErrFlag();
  }

  // The lower (column <= row) or upper (column >= row) triangle of the SetPreCond arrays, in
  // stored order, every value times w unless w is 1. The output arrays hold the half count
  // (m_rows + m_nnz) / 2, which the number of entries must equal; it is counted before anything
  // is written.
  int SplitLower(I* rowPtr, I* colIdx, T* val, int& rows, int& cols, int& nnz, double w) {
    SplitTriangle(OvTriangle::Lower, rowPtr, colIdx, val, rows, cols, nnz, w, "Calculate lower and upper matrix failed!");
    return GetErrFlag();
  }
  int SplitUpper(I* rowPtr, I* colIdx, T* val, int& rows, int& cols, int& nnz, double w) {
    SplitTriangle(OvTriangle::Upper, rowPtr, colIdx, val, rows, cols, nnz, w,
                  "Calculate lower and upper symmetric matrix failed!");
    return GetErrFlag();
  }

  bool m_equNormalized = false;
  int m_numThreads = 1;
  OvSpmvMatType m_matType = OvSpmvMatType::FullMatrix;
  int m_preCondOption = 0;
  int m_rows = 0;
  int m_cols = 0;
  int m_nnz = 0;
  double m_tiny = kOvPivotGuard;
  ::OvMVBaseCore<T, I>* m_spmvOp = nullptr;
  I* m_rowPtr = nullptr;
  I* m_colPtr = nullptr;
  T* m_valPtr = nullptr;
  OvStatistics m_statistics;
  // Factorised once; the status of the last operation that set one (the error flag).
  OvFactorizationState m_state;
  // The work vector of the two-triangle solves.
  std::vector<T> m_work;

 private:
  double SorScale(double w, bool scale) const {
    return scale && GetPrecondType() == OvPreCondType::SOR ? 1.0 / w : 1.0;
  }
  double SsorScale(double w, bool scale) const {
    return scale && GetPrecondType() == OvPreCondType::SSOR ? 1.0 / (w * (2.0 - w)) : 1.0;
  }

  OvSweepRule<T> Substitution(OvSweepDirection direction, bool unit) const {
    OvSweepRule<T> rule;
    rule.direction = direction;
    rule.diagonal = OvUnitDiagonalIf(unit);
    rule.keepUndivided = true;
    rule.tiny = m_tiny;
    return rule;
  }
  OvSweepRule<T> Relaxation(OvSweepDirection direction, double w, double c) const {
    OvSweepRule<T> rule;
    rule.direction = direction;
    rule.omega = w;
    rule.rhsDivisor = c;
    rule.tiny = m_tiny;
    return rule;
  }

  // The sweeps of the kernel members over n = b's size rows; every index they read is tested
  // first (message "Invalid input index").
  void Sweep(const I* rowPtr, const I* colIdx, const T* val, const VectorCore& b, VectorCore& x,
             const IndexCore& diagIdx, const OvSweepRule<T>& rule, bool scaled) {
    const View a{rowPtr, colIdx, val, static_cast<int>(b.size())};
    CheckSweep(a, x.size(), diagIdx.size());
    RaiseIfSmall(scaled ? OvCsrScaledSweep(a, diagIdx.data(), b.data(), x.data(), rule)
                        : OvCsrSweep(a, diagIdx.data(), b.data(), x.data(), rule));
  }
  void InPlaceSweep(const I* rowPtr, const I* colIdx, const T* val, VectorCore& x, bool unit, OvTriangle triangle,
                    OvSweepDirection direction) {
    const View a{rowPtr, colIdx, val, static_cast<int>(x.size())};
    CheckSweep(a, x.size(), x.size());
    const std::vector<I> diag = OvCsrRowEndPositions(a, triangle);
    RaiseIfSmall(OvCsrSweep(a, diag.data(), x.data(), x.data(), Substitution(direction, unit)));
  }
  static void CheckSweep(const View& a, size_t xSize, size_t diagSize) {
    OV_CHECK(xSize >= static_cast<size_t>(a.rows) && diagSize >= static_cast<size_t>(a.rows), "Invalid input index");
    for (I i = 0; i < a.rows; ++i)
      for (I p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
        OV_CHECK(a.colIdx[p] >= 0 && static_cast<size_t>(a.colIdx[p]) < std::min(xSize, diagSize),
                 "Invalid input index");
  }

  void SplitTriangle(OvTriangle triangle, I* rowPtr, I* colIdx, T* val, int& rows, int& cols, int& nnz,
                     double w, const char* countMessage) {
    OV_CHECK(m_rowPtr && m_colPtr && m_valPtr, "Invalid nullptr of input matrix!");
    OV_CHECK(m_rows > 0 && m_cols > 0 && m_nnz > 0, "Invalid params of input matrix!");
    OV_CHECK(m_matType == OvSpmvMatType::FullMatrix, "Failed to support half matrix!");
    CheckArrays();
    OV_CHECK(OvCsrTriangleCount(ArrayView(), triangle) == HalfCount(), countMessage);
    const T factor = std::abs(w - 1.0) >= 1e-6 ? static_cast<T>(w) : T(1);
    OvCsrSplitTriangle(ArrayView(), triangle, factor, factor, rowPtr, colIdx, val);
    rows = m_rows;
    cols = m_cols;
    nnz = HalfCount();
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
