#ifndef OV_VIZUZARO_OVLINITERSPARSESOLVERCORE_H
#define OV_VIZUZARO_OVLINITERSPARSESOLVERCORE_H

// The solver core shared by the library's own Krylov solvers (PCG, BiCGSTAB, restarted GMRES):
// settings, the borrowed preconditioner and host operator, the results of the last solve, and
// the solve drivers that turn a system into one call of a kind's Krylov loop. Each kind has a
// header of its own; this one also brings in PCG, for code that includes only the core.
//
// Work is done on OvVectorCore<T> (through its Eigen storage); products go through a linear
// operator (the host's when one is set, else the CSR core), thresholds, table lines and the
// report through the convergence monitor. Every driver catches every exception (status 37).
// Dot products, norms and vector updates of the loops go through the deterministic kernels of
// ovparallelvector.h and the CSR product through the library's own kernel, both on the team size
// the solve set: results are the same bit for bit at every thread count.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "OvLinSolverEnums.h"
#include "OvMVBaseCore.h"
#include "OvThreads.h"
#include "OvTypes.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "matrixlib/ovvectorcore.h"
#include "ovruntime/overrcheck.h"
#include "ovruntime/ovoutput.h"
#include "ovruntime/ovstatistics.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"
#include "vizuzaro/ovlinitersparsesolver/ovconvergencemonitor.h"
#include "vizuzaro/ovlinitersparsesolver/ovlinearoperator.h"
#include "vizuzaro/ovlinitersparsesolver/ovparallelvector.h"
#include "vizuzaro/ovlinpreconditioner/ovlinprecondtypes.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcorei.h"

namespace ORVANE {
namespace Matrix {

// Interface of every iterative solver core, in the order of its slots.
template <class T, class I>
class OvLinIterSparseSolverCoreI {
 public:
  using Vec = OvVectorCore<T>;
  using Csr = OvCSRMatrixCore<T, I>;
  using Precond = OvLinSparsePrecondCoreI<T, I>;

  virtual ~OvLinIterSparseSolverCoreI() {}

  virtual void SetMaxIterationStep(int maxIter) = 0;
  virtual OvUInt64 GetMaxIterationStep() const = 0;
  virtual void SetTolerance(const T& absTol, const T& relTol, const T& divTol, OvTolCriteria crit) = 0;
  virtual void GetTolerance(T& absTol, T& relTol, T& divTol, OvTolCriteria& crit) const = 0;
  virtual int OvSolve(const Csr& A, const Vec& b, Vec& x) = 0;
  virtual int OvSolveWithGuess(const Vec& b, const Vec& x0, Vec& x) = 0;
  virtual int OvSolveWithGuess(const Csr& A, const Vec& b, const Vec& x0, Vec& x) = 0;
  virtual OvLinSolverType GetSolverType() const = 0;
  virtual void Init() = 0;
  virtual void SetEquNormalized(bool normalized) = 0;
  virtual int SetPreconditioner(Precond* precond, bool check) = 0;
  virtual OvPreCondType GetPrecondType() const = 0;
  virtual OvMVBaseCore<T, I>*& SpmvOp() = 0;
  virtual bool CheckPrecondSymMatch(Precond* precond) const = 0;
  virtual int OvSolve(int n, T* b, T* x) = 0;
  virtual int OvSolve(const Vec& b, Vec& x) = 0;
  virtual int OvSolve(const Csr& A, const Vec& b, Vec& x, bool normalize) = 0;
  virtual int OvSolveWithGuess(int n, const T* b, const T* x0, T* x) = 0;
  virtual int SolveEquNormalized(const Csr& A, const Vec& b, const Vec& x0, Vec& x) = 0;
  virtual int Iterate(const Csr& A, const Vec& b, Vec& x, OvUInt64& iterations, T& error) = 0;
  virtual int IteratePrecond(const Csr& A, const Vec& b, Vec& x, Precond* precond, OvUInt64& iterations,
                             T& error) = 0;
  virtual T StopThreshold(T bNormSquared, OvTolCriteria crit) const = 0;
  virtual int ReportConvergence(const T& bNorm, const OvUInt64& iterations, const T& error,
                                const T& threshold) = 0;
  virtual int NormalizeEquation(const Csr& A, const Vec& b, const Vec& x0, const Csr*& An, const Vec*& bn,
                                const Vec*& x0n, Vec*& d) = 0;
  virtual int NormalizeEquationInPlace(Csr& A, Vec& b) = 0;
  virtual void RecoverSolution(Vec& x, const Csr*& An, const Vec*& bn, const Vec*& x0n, Vec*& d) = 0;
};

// Everything but the solver type and the two Krylov loops.
template <class T, class I>
class OvLinIterSparseSolverCore : public OvLinIterSparseSolverCoreI<T, I> {
 public:
  using Base = OvLinIterSparseSolverCoreI<T, I>;
  using typename Base::Csr;
  using typename Base::Precond;
  using typename Base::Vec;

  static constexpr T kTinyDefault = T(2.2250738585072014e-307);  // ten times the smallest normal
  static constexpr OvUInt64 kMaxIterDefault = 1000000;

  explicit OvLinIterSparseSolverCore(Precond* precond)
      : m_hasPrecond(precond != nullptr), m_precond(precond) {}

  OvLinIterSparseSolverCore(Precond* precond, int maxIter, int numThreads)
      : m_hasPrecond(precond != nullptr), m_precond(precond) {
    OV_CHECK(maxIter > 0 && numThreads > 0, "maxIterStep > 0 && numThreads > 0 && \"Invalid Negative Input!\"");
    m_numThreads = numThreads;
    m_maxIter = static_cast<OvUInt64>(maxIter);
  }

  OvLinIterSparseSolverCore(const OvLinIterSparseSolverCore&) = delete;
  OvLinIterSparseSolverCore& operator=(const OvLinIterSparseSolverCore&) = delete;

  // The preconditioner and the host operator are borrowed: only the recorder is released.
  ~OvLinIterSparseSolverCore() override {}

  // ---- settings -------------------------------------------------------------------------------
  void SetMaxIterationStep(int maxIter) override {
    OV_CHECK(maxIter > 0, "maxIter > 0 && \"Negative maximum iterations input!\"");
    m_maxIter = static_cast<OvUInt64>(maxIter);
    m_maxIterSet = true;
  }
  OvUInt64 GetMaxIterationStep() const override { return m_maxIter; }

  // Values that fail their test are ignored silently; the criterion is always stored.
  void SetTolerance(const T& absTol, const T& relTol, const T& divTol, OvTolCriteria crit) override {
    if (absTol > 0) m_absTol = absTol;
    if (relTol > 0 && relTol < 1) m_relTol = relTol;
    m_tolCriteria = crit;
    if (divTol > 0) m_divTol = divTol;
  }
  void GetTolerance(T& absTol, T& relTol, T& divTol, OvTolCriteria& crit) const override {
    absTol = m_absTol;
    relTol = m_relTol;
    divTol = m_divTol;
    crit = m_tolCriteria;
  }
  // One tolerance: relative (stored only below 1) with criterion 1, or absolute (unchecked) with 0.
  void SetTolerance(const T& value, bool relative) {
    if (relative) {
      if (value < 1) m_relTol = value;
      m_tolCriteria = OvTolCriteria::Relative;
    } else {
      m_absTol = value;
      m_tolCriteria = OvTolCriteria::Absolute;
    }
  }
  void SetTolerance(const T& absTol, const T& relTol, OvTolCriteria crit) {
    if (absTol > 0) m_absTol = absTol;
    m_tolCriteria = crit;
    if (relTol > 0 && relTol < 1) m_relTol = relTol;
  }
  void SetTolCriteria(OvTolCriteria crit) { m_tolCriteria = crit; }
  OvTolCriteria GetTolCriteria() const { return m_tolCriteria; }

  void Init() override {
    m_numThreads = 1;
    m_iterations = 0;
    m_error = T(1e+30);
    m_hasPrecond = false;
    m_print = false;
    m_equNormalized = false;
    m_precond = nullptr;
    m_errFlag = OvStatus::Success;
  }

  void SetEquNormalized(bool normalized) override { m_equNormalized = normalized; }
  bool IsEquNormalized() const { return m_equNormalized; }

  // A null preconditioner changes nothing. With the check, Identity is never attached and a
  // PCG solver takes only the symmetric kinds; a refused one leaves the earlier attachment.
  int SetPreconditioner(Precond* precond, bool check) override {
    if (!precond) return m_errFlag;
    if (check) {
      if (precond->GetPrecondType() == OvPreCondType::Identity) return m_errFlag;
      if (!CheckPrecondSymMatch(precond)) return m_errFlag;
    }
    m_precond = precond;
    m_hasPrecond = true;
    return m_errFlag;
  }
  OvPreCondType GetPrecondType() const override {
    return m_precond ? m_precond->GetPrecondType() : static_cast<OvPreCondType>(0);
  }
  bool CheckPrecondSymMatch(Precond* precond) const override {
    if (!precond) return false;
    return this->GetSolverType() != OvLinSolverType::PCG || OvIsSymmetricPrecond(precond->GetPrecondType());
  }
  bool IsPrecondExist() const { return m_hasPrecond; }
  Precond* GetPreconditioner() const { return m_precond; }

  OvMVBaseCore<T, I>*& SpmvOp() override { return m_spmvOp; }
  // A null operator is refused with 34; the operator is borrowed.
  void SetSpmvOp(OvMVBaseCore<T, I>* op) {
    if (!op) {
      m_errFlag = Flag(OvStatus::InvalidInput);
      return;
    }
    m_spmvOp = op;
  }

  // A solve whose matrix or vectors cannot be used (a handle without a core) is refused with 34.
  int RefuseInput() { return m_errFlag = Flag(OvStatus::InvalidInput); }

  void SetPrint(bool print) { m_print = print; }
  bool GetPrint() const { return m_print; }
  void SetNumThreads(int n) { m_numThreads = n; }
  int GetNumThreads() const { return m_numThreads; }
  int GetMaxNumThreads() const { return ORVANE::Matrix::GetMaxNumThreads(); }
  void SetPrecondInnerIters(int n) { m_precondInnerIters = n; }
  int GetPrecondInnerIters() const { return m_precondInnerIters; }
  T GetError() const { return m_error; }
  OvUInt64 GetIterStep() const { return m_iterations; }
  int GetErrFlag() const { return m_errFlag; }
  T GetTiny() const { return m_tiny; }

  // The library's thread policy applied to this solver's requested count.
  void InitializeParallel() { ORVANE::Matrix::InitMatSolverParallel(m_numThreads); }

  // ---- solve drivers ------------------------------------------------------------------------
  int OvSolve(const Csr& A, const Vec& b, Vec& x) override { return OvSolveWithGuess(A, b, Vec(), x); }
  int OvSolve(const Vec& b, Vec& x) override { return OvSolveWithGuess(b, Vec(), x); }
  int OvSolve(int n, T* b, T* x) override { return OvSolveWithGuess(n, b, nullptr, x); }

  int OvSolveWithGuess(const Csr& A, const Vec& b, const Vec& x0, Vec& x) override {
    try {
      return SolveMatrixForm(A, b, x0, x);
    } catch (const OvCheckFailure& failure) {
      return ExceptionCaught(&failure);
    } catch (...) {
      return ExceptionCaught(nullptr);
    }
  }

  int OvSolveWithGuess(const Vec& b, const Vec& x0, Vec& x) override {
    try {
      return SolveOperatorForm(b, x0, x);
    } catch (const OvCheckFailure& failure) {
      return ExceptionCaught(&failure);
    } catch (...) {
      return ExceptionCaught(nullptr);
    }
  }

  // Works on copies of b and x; the caller's x is written only for a result below 20.
  int OvSolveWithGuess(int n, const T* b, const T* x0, T* x) override {
    try {
      if (n < 0 || (n > 0 && (!b || !x))) return m_errFlag = Flag(OvStatus::InvalidInput);
      const size_t count = static_cast<size_t>(n);
      Vec bw(count), xw(count);
      if (count) std::copy(b, b + count, bw.data());
      Vec x0w;
      if (x0) {
        x0w = Vec(count);
        if (count) std::copy(x0, x0 + count, x0w.data());
      }
      const int result = OvSolveWithGuess(bw, x0w, xw);
      if (result < OvStatus::FirstError && count) std::copy(xw.data(), xw.data() + count, x);
      return result;
    } catch (const OvCheckFailure& failure) {
      return ExceptionCaught(&failure);
    } catch (...) {
      return ExceptionCaught(nullptr);
    }
  }

  // Solves with symmetric diagonal scaling when normalize is set and a preconditioner is
  // attached; otherwise the plain driver.
  int OvSolve(const Csr& A, const Vec& b, Vec& x, bool normalize) override {
    try {
      InitializeParallel();
      if (!normalize) {
        SetEquNormalized(false);
        return OvSolveWithGuess(A, b, Vec(), x);
      }
      SetEquNormalized(true);
      if (m_hasPrecond && m_precond)
        m_precond->SetEquNormalized(true);
      else
        SetEquNormalized(false);
      return SolveEquNormalized(A, b, Vec(), x);
    } catch (const OvCheckFailure& failure) {
      return ExceptionCaught(&failure);
    } catch (...) {
      return ExceptionCaught(nullptr);
    }
  }

  int SolveEquNormalized(const Csr& A, const Vec& b, const Vec& x0, Vec& x) override {
    OV_CHECK(x.size() == b.size(), "x.size() == b.size() && \"result vector size doesn't match the problem\"");
    ScaledSystem scaled;
    int status;
    {
      const OvStepTimer timer(m_statistics, OvStep::SolverNormalize);
      InitializeParallel();
      status = m_errFlag = Scale(A, b, x0, scaled);
    }
    if (status >= OvStatus::FirstError) return status;
    const Csr& As = scaled.d ? *scaled.A : A;
    const Vec& bs = scaled.d ? *scaled.b : b;
    const Vec& x0s = scaled.d ? *scaled.x0 : x0;
    status = m_errFlag = OvSolveWithGuess(As, bs, x0s, x);
    if (status >= OvStatus::FirstError) return status;
    Unscale(x, scaled.d.get());
    return m_errFlag;
  }

  // With scaling off the caller's objects are used as they are (no copies). With scaling on:
  // d_i = 1 / sqrt(a_ii), A' = D A D and b' = D b; a negative diagonal gives 31 before anything
  // is filled, a diagonal below the guard gives the warning 3 and leaves that row unscaled.
  // The caller releases the copies with RecoverSolution.
  int NormalizeEquation(const Csr& A, const Vec& b, const Vec& x0, const Csr*& An, const Vec*& bn,
                        const Vec*& x0n, Vec*& d) override {
    ScaledSystem scaled;
    const int status = Scale(A, b, x0, scaled);
    if (!scaled.d) {
      if (status >= OvStatus::FirstError) return status;
      An = &A;
      bn = &b;
      x0n = &x0;
      d = nullptr;
      return status;
    }
    An = scaled.A.release();
    bn = scaled.b.release();
    x0n = scaled.x0.release();
    d = scaled.d.release();
    return status;
  }

  // The same diagonal rule applied to A and b themselves.
  int NormalizeEquationInPlace(Csr& A, Vec& b) override {
    const int n = A.rows();
    OV_CHECK(static_cast<size_t>(n) == b.size(), "The Matrix size does not match the vector size!");
    Vec scale;
    const int status = ScaleFactors(A, scale);
    if (status >= OvStatus::FirstError) return status;
    ScaleSymmetric(A, scale);
    b.vec().array() *= scale.vec().array();
    return status;
  }

  void RecoverSolution(Vec& x, const Csr*& An, const Vec*& bn, const Vec*& x0n, Vec*& d) override {
    // Adopted first, so the copies go however the unscaling ends.
    ScaledSystem scaled;
    if (d) {
      scaled.A.reset(An);
      scaled.b.reset(bn);
      scaled.x0.reset(x0n);
      scaled.d.reset(d);
    }
    An = nullptr;
    bn = nullptr;
    x0n = nullptr;
    d = nullptr;
    Unscale(x, scaled.d.get());
  }

  // ---- stop threshold and report ------------------------------------------------------------
  T StopThreshold(T bNormSquared, OvTolCriteria crit) const override {
    return OvConvergenceMonitor<T>::Threshold(m_absTol, m_relTol, bNormSquared, crit);
  }
  // Any int is a criterion: values outside 0..3 act as "the larger".
  T StopThreshold(T bNormSquared, int crit) const {
    return StopThreshold(bNormSquared, static_cast<OvTolCriteria>(crit));
  }

  // Writes the convergence report and returns its verdict: 1 converged, 21 stopped early
  // without convergence, 28 budget used up. The stream settings are left as the report sets them.
  int ReportConvergence(const T& bNorm, const OvUInt64& iterations, const T& error,
                        const T& threshold) override {
    return Monitor().Report(bNorm, iterations, error, threshold);
  }

  // One table line; the header goes before lines numbered below 2.
  void PrintIterationInfo(OvUInt64 iteration, const OvIterationEntries<T>& entries) const {
    OvConvergenceMonitor<T>::PrintLine(iteration, entries);
  }

  // The monitor of this solver's current settings.
  OvConvergenceMonitor<T> Monitor() const {
    return OvConvergenceMonitor<T>({m_absTol, m_relTol, m_tiny, m_maxIter, m_tolCriteria, T(1)});
  }

 protected:
  // ---- shared steps of the Krylov loops -----------------------------------------------------
  using Operator = OvLinearOperator<T>;
  using PrecondInverse = OvPrecondInverseOperator<T, I>;

  // The operator of one loop: the host operator when one is set, otherwise the CSR matrix, whose
  // sizes are checked here as its product checks them.
  class SystemOperator {
   public:
    SystemOperator(OvMVBaseCore<T, I>* host, const Csr& A, size_t n) {
      if (host)
        m_host.emplace(host, static_cast<I>(n));
      else
        m_csr.emplace(A, n);
    }
    const Operator& get() const {
      if (m_host) return *m_host;
      return *m_csr;
    }
    // The CSR operator, or null for the host's.
    const OvCsrOperator<T, I>* csr() const { return m_csr ? &*m_csr : nullptr; }

   private:
    std::optional<OvHostOperator<T, I>> m_host;
    std::optional<OvCsrOperator<T, I>> m_csr;
  };

  // Every site that sets a code other than 1 obtains the process-wide error log.
  static int Flag(int code) {
    (void)OvErrCheck::GetInstance();
    return code;
  }

  // The same zero right-hand-side test in the drivers and in the loops.
  bool IsZeroRhs(T bNorm) const { return bNorm <= m_tiny; }

  // The loops' answer to a zero right-hand side: x = 0, error 0, `used` iterations, status 1.
  static int ZeroRhs(Vec& x, OvUInt64 used, OvUInt64& iterations, T& error) {
    x.vec().setZero();
    return Finish(OvStatus::Success, used, T(0), iterations, error);
  }

  // The results every loop leaves on its way out: the iterations used and the final residual
  // norm, with the loop's status.
  static int Finish(int status, OvUInt64 used, T norm, OvUInt64& iterations, T& error) {
    iterations = used;
    error = norm;
    return status;
  }
  // An error code (a failed preconditioner solve) ends a loop with the results so far.
  static int Abort(int code, OvUInt64 used, T norm, OvUInt64& iterations, T& error) {
    return Finish(Flag(code), used, norm, iterations, error);
  }

  static size_t SizeOf(const Vec& v) { return static_cast<size_t>(static_cast<int>(v.size())); }

  // PCG and BiCGSTAB without a host operator need a matrix of n rows.
  bool RowsMismatch(const Csr& A, size_t n) const {
    return !m_spmvOp && static_cast<size_t>(A.rows()) != n;
  }

  // The operator PCG and BiCGSTAB multiply with.
  SystemOperator MakeOperator(const Csr& A, size_t n) const { return SystemOperator(m_spmvOp, A, n); }

  // y = Op v.
  void Product(const Operator& op, const Vec& v, Vec& y) {
    const OvStepTimer timer(m_statistics, OvStep::SolverProduct);
    op.Apply(v.data(), y.data());
  }

  // y = Op v and returns y . w: in one pass for the CSR operator, the same value either way.
  T ProductDot(const SystemOperator& op, const Vec& v, Vec& y, const Vec& w) {
    const Eigen::Index n = static_cast<Eigen::Index>(y.size());
    if (const OvCsrOperator<T, I>* csr = op.csr()) {
      if (static_cast<Eigen::Index>(v.size()) == n && static_cast<Eigen::Index>(w.size()) == n && csr->rows() == n) {
        const OvStepTimer timer(m_statistics, OvStep::SolverProduct);
        return csr->ApplyDot(v.data(), y.data(), w.data());
      }
    }
    Product(op.get(), v, y);
    return OvDot(static_cast<const Vec&>(y).data(), w.data(), n);
  }

  // r = b - Op x.
  void Residual(const Operator& op, const Vec& b, const Vec& x, Vec& r) {
    Product(op, x, r);
    if (b.size() != r.size()) {  // refused with Eigen's own check
      r.vec() = b.vec() - r.vec();
      return;
    }
    const T* bp = b.data();
    T* rp = r.data();
    OvForBlocks(static_cast<Eigen::Index>(r.size()), [&](Eigen::Index s, Eigen::Index l) {
      OvSegment(rp, s, l) = OvSegment(bp, s, l) - OvSegment(static_cast<const T*>(rp), s, l);
    });
  }

  // The preconditioner as the loops apply it: M^-1 max(1, m_precondInnerIters) times per step.
  PrecondInverse MakePrecondInverse(Precond* precond, size_t n) const {
    return PrecondInverse(precond, n, InnerIters());
  }

  // z = M^-1 r; returns the last code of the preconditioner (20 or more ends the iteration).
  int ApplyPrecond(const PrecondInverse& inverse, const Vec& r, Vec& z) {
    const OvStepTimer timer(m_statistics, OvStep::SolverPrecondSolve);
    return inverse.Solve(r, z);
  }
  int InnerIters() const { return std::max(1, m_precondInnerIters); }

  void PrintLine(OvUInt64 iteration, const OvIterationEntries<T>& entries) {
    if (!m_print) return;
    const OvStepTimer timer(m_statistics, OvStep::SolverPrint);
    PrintIterationInfo(iteration, entries);
  }

  // Preconditioner kinds with a code below this one are symmetric.

 private:
  // The scaled copies of one normalised solve; all empty when nothing was scaled.
  struct ScaledSystem {
    std::unique_ptr<const Csr> A;
    std::unique_ptr<const Vec> b;
    std::unique_ptr<const Vec> x0;
    std::unique_ptr<Vec> d;
  };

  // A failed check keeps its message: it is written (with its file and line) before the line of
  // the catch-all.
  int ExceptionCaught(const OvCheckFailure* failure) {
    {
      OvPrint err(OvOutputChannel::Err);
      if (failure) err << failure->what() << std::endl;
      err << "ViZuzaro::Unknown Exception Catched" << std::endl;
    }
    m_errFlag = OvStatus::ExceptionCaught;
    return Flag(OvStatus::ExceptionCaught);
  }

  // scale_i = 1 / sqrt(a_ii); 31 on a negative diagonal (scale left empty), the warning 3 where a
  // diagonal is below the guard (that row keeps 1).
  int ScaleFactors(const Csr& A, Vec& scale) const {
    const int n = A.rows();
    Vec diag(static_cast<size_t>(n));
    A.Diagonal2Vec(diag);
    Vec factors(static_cast<size_t>(n), T(1));
    int status = OvStatus::Success;
    for (int i = 0; i < n; ++i) {
      const T aii = diag.data()[i];
      if (aii < 0) return Flag(OvStatus::NegativeDiagonal);
      if (std::abs(aii) < m_tiny) {
        status = Flag(OvStatus::SmallPivot);
        continue;
      }
      factors.data()[i] = T(1) / std::sqrt(aii);
    }
    scale = std::move(factors);
    return status;
  }

  // Fills `scaled` with D A D, D b, x0 and D when scaling is on; leaves it empty otherwise.
  int Scale(const Csr& A, const Vec& b, const Vec& x0, ScaledSystem& scaled) const {
    if (!m_equNormalized) return OvStatus::Success;
    OV_CHECK(static_cast<size_t>(A.rows()) == b.size(), "The Matrix size does not match the vector size!");
    Vec scale;
    const int status = ScaleFactors(A, scale);
    if (status >= OvStatus::FirstError) return status;
    auto As = std::make_unique<Csr>(A);
    ScaleSymmetric(*As, scale);
    auto bs = std::make_unique<Vec>(b);
    bs->vec().array() *= scale.vec().array();
    scaled.x0 = std::make_unique<Vec>(x0);
    scaled.A = std::move(As);
    scaled.b = std::move(bs);
    scaled.d = std::make_unique<Vec>(std::move(scale));
    return status;
  }

  // x = D x' after a scaled solve.
  void Unscale(Vec& x, const Vec* d) const {
    if (!m_equNormalized || !d) return;
    OV_CHECK(x.size() == d->size(), "x.size() == b.size() && \"result vector size doesn't match the problem\"");
    x.vec().array() *= d->vec().array();
  }

  // Budget: the maximum of SetMaxIterationStep when it exceeds n, otherwise 5 n (which then
  // becomes the stored maximum).
  void SetBudget(size_t n) {
    if (!(m_maxIterSet && m_maxIter > static_cast<OvUInt64>(n))) m_maxIter = 5 * static_cast<OvUInt64>(n);
    m_iterations = m_maxIter;
  }

  // x = 0 for an empty guess, x = x0 otherwise (sizes checked by the caller).
  static void StartVector(const Vec& x0, Vec& x) {
    if (x0.size() == 0)
      x.vec().setZero();
    else
      x.vec() = x0.vec();
  }

  // The trivial system a x = b of one equation: only a stored (0, 0) above the guard.
  int SolveOneEquation(const Csr& A, const Vec& b, Vec& x, T bNorm) {
    if (A.rows() != 1 || A.cols() != 1) return m_errFlag = Flag(OvStatus::SizeMismatch);
    const T a = A.coeff(0, 0);
    if (!(std::abs(a) > m_tiny)) return m_errFlag = Flag(OvStatus::InvalidInput);
    x.data()[0] = b.data()[0] / a;
    return m_errFlag = ReportConvergence(bNorm, 0, T(0), StopThreshold(b.data()[0] * b.data()[0], m_tolCriteria));
  }

  int SolveZeroRhs(Vec& x, T bNorm) {
    x.vec().setZero();
    return m_errFlag = ReportConvergence(bNorm, 0, T(0), StopThreshold(T(0), m_tolCriteria));
  }

  // The budget and the start vector of a general solve; returns the squared threshold, which
  // also goes into m_error for the loop.
  T PrepareRun(const Vec& x0, Vec& x, T bNorm) {
    SetBudget(SizeOf(x));
    StartVector(x0, x);
    const T threshold = StopThreshold(bNorm * bNorm, m_tolCriteria);
    m_error = threshold;
    return threshold;
  }

  // Prints the start line (when given) and runs the kind's loop with or without the
  // preconditioner on the budget and threshold in m_iterations and m_error.
  void RunLoop(const Csr& A, const Vec& b, Vec& x, bool precond, const char* startLine) {
    const OvStepTimer timer(m_statistics, OvStep::SolverIterate);
    if (startLine) OvPrint() << startLine << std::endl;
    if (precond)
      m_errFlag = this->IteratePrecond(A, b, x, m_precond, m_iterations, m_error);
    else
      m_errFlag = this->Iterate(A, b, x, m_iterations, m_error);
  }

  // A right-hand side whose norm is outside the monitor's safe range is solved as the system
  // scaled by a power of two s (exact): b / s, x0 / s, the absolute tolerance and the absolute
  // divergence bound over s; x and the residual norm are scaled back on every way out.
  class ScaledRun {
   public:
    ScaledRun(OvLinIterSparseSolverCore& core, T bNorm)
        : m_core(core), m_scale(OvConvergenceMonitor<T>::SafeScale(bNorm)), m_absTol(core.m_absTol),
          m_divTol(core.m_divTol) {
      if (!scaled()) return;
      core.m_absTol = m_absTol / m_scale;
      // GMRES bounds its residual by divTol times its first residual, which scales by itself.
      if (core.GetSolverType() != OvLinSolverType::GMRES) core.m_divTol = m_divTol / m_scale;
    }
    ~ScaledRun() {
      m_core.m_absTol = m_absTol;
      m_core.m_divTol = m_divTol;
      if (!scaled()) return;
      if (m_x) m_x->vec() *= m_scale;
      m_core.m_error *= m_scale;
    }
    ScaledRun(const ScaledRun&) = delete;
    ScaledRun& operator=(const ScaledRun&) = delete;

    bool scaled() const { return m_scale != T(1); }
    T scale() const { return m_scale; }
    // The vector v / s (v itself when nothing is scaled).
    const Vec& Down(const Vec& v, Vec& store) const {
      if (!scaled() || v.size() == 0) return v;
      store = Vec(v);
      store.vec() /= m_scale;
      return store;
    }
    // x is scaled back when the run ends.
    void Adopt(Vec& x) { m_x = &x; }
    // The monitor of the solve: thresholds as scaled, residuals printed at their true size.
    OvConvergenceMonitor<T> Monitor() const {
      return OvConvergenceMonitor<T>(
          {m_absTol, m_core.m_relTol, m_core.m_tiny, m_core.m_maxIter, m_core.m_tolCriteria, m_scale});
    }

   private:
    OvLinIterSparseSolverCore& m_core;
    T m_scale;
    T m_absTol;
    T m_divTol;
    Vec* m_x = nullptr;
  };

  // What a general solve runs on: the scaling, b (or b / s), and the squared threshold.
  struct RunSetup {
    std::optional<ScaledRun> run;
    Vec bStore, x0Store;
    const Vec* b = nullptr;
    T threshold = 0;
  };

  // The scaling, the budget, the start vector x and the threshold of a general solve.
  void Prepare(RunSetup& setup, const Vec& b, const Vec& x0, Vec& x, T bNorm) {
    setup.run.emplace(*this, bNorm);
    setup.b = &setup.run->Down(b, setup.bStore);
    setup.threshold = PrepareRun(setup.run->Down(x0, setup.x0Store), x, bNorm / setup.run->scale());
    setup.run->Adopt(x);
  }

  // r = b - A x as the kind multiplies: GMRES always with the CSR matrix, PCG and BiCGSTAB with
  // the host operator when one is set.
  void TrueResidual(const Csr& A, const Vec& b, const Vec& x, Vec& r) {
    const size_t n = SizeOf(x);
    if (this->GetSolverType() == OvLinSolverType::GMRES) {
      Residual(OvCsrOperator<T, I>(A, n), b, x, r);
    } else {
      const SystemOperator op = MakeOperator(A, n);
      Residual(op.get(), b, x, r);
    }
  }

  // Runs the loop, then has the monitor confirm its result with the true residual b - A x: where
  // that misses the threshold the loop goes on from x (the loops start from the true residual)
  // while the budget lasts. The verdict is the report's on the true residual.
  int RunAndJudge(const Csr& A, const Vec& b, Vec& x, bool precond, const char* startLine, T bNorm, T threshold,
                  const ScaledRun& run) {
    const OvConvergenceMonitor<T> monitor = run.Monitor();
    const OvUInt64 budget = m_maxIter;
    RunLoop(A, b, x, precond, startLine);
    if (m_errFlag >= OvStatus::FirstError) return m_errFlag;
    Vec r(SizeOf(x));
    bool loopFailed = false;
    T loopError = 0;
    const auto outcome = monitor.Confirm(
        threshold, budget, m_iterations,
        [&] {
          // An x with a non-finite entry is no solution, even where the product never reads it
          // (a column the matrix stores nothing in): it ends the solve as a non-finite residual.
          if (!x.vec().allFinite()) return std::numeric_limits<T>::quiet_NaN();
          TrueResidual(A, b, x, r);
          return OvNorm(r.vec());
        },
        [&](OvUInt64 left, int& status) {
          m_iterations = left;
          m_error = threshold;
          RunLoop(A, b, x, precond, nullptr);
          status = m_errFlag;
          loopFailed = status >= OvStatus::FirstError;
          loopError = m_error;
          return m_iterations;
        });
    m_iterations = outcome.iterations;
    m_error = loopFailed ? loopError : outcome.error;  // a loop that failed leaves its own residual
    if (outcome.status >= OvStatus::FirstError) return m_errFlag = outcome.status;
    return m_errFlag = monitor.Report(bNorm / run.scale(), m_iterations, m_error, threshold);
  }

  int SolveMatrixForm(const Csr& A, const Vec& b, const Vec& x0, Vec& x) {
    OV_CHECK(x.size() == b.size(), "x.size() == b.size() && \"result vector size doesn't match the problem\"");
    T bNorm;
    RunSetup setup;
    {
      const OvStepTimer timer(m_statistics, OvStep::SolverInit);
      InitializeParallel();
      bNorm = OvConvergenceMonitor<T>::SafeNorm(b.vec());
      if (b.size() == 1) return SolveOneEquation(A, b, x, bNorm);
      if (IsZeroRhs(bNorm)) return SolveZeroRhs(x, bNorm);
      if (x0.size() != 0 && x0.size() != x.size()) return m_errFlag = Flag(OvStatus::SizeMismatch);
      Prepare(setup, b, x0, x, bNorm);
    }
    const bool precond = m_hasPrecond && m_precond;
    if (precond) {
      const OvStepTimer timer(m_statistics, OvStep::SolverPrecondInit);
      if (m_spmvOp) m_precond->SetSpmvOp(m_spmvOp);
      // Judge only a computation that ran now: a computed preconditioner keeps its factors and
      // its flag may stem from an earlier, unrelated call.
      const bool computedBefore = m_precond->IsFactorized();
      m_precond->compute(A);
      m_errFlag = computedBefore ? OvStatus::Success : m_precond->GetErrFlag();
      if (m_errFlag >= OvStatus::FirstError) return Flag(m_errFlag);
    }
    return RunAndJudge(A, *setup.b, x, precond,
                       precond ? "start to iterations with preconditioned ViZuzaro..."
                               : "start to iterations with ViZuzaro...",
                       bNorm, setup.threshold, *setup.run);
  }

  // Products come from the host operator; the loops get an empty 0 x 0 matrix. The
  // preconditioner is never computed here: an uncomputed one (other than Identity) is refused.
  int SolveOperatorForm(const Vec& b, const Vec& x0, Vec& x) {
    if (x.size() != b.size() || (x0.size() != 0 && x0.size() != x.size()))
      return m_errFlag = Flag(OvStatus::SizeMismatch);
    const bool precond = m_hasPrecond && m_precond;
    T bNorm;
    RunSetup setup;
    {
      const OvStepTimer timer(m_statistics, OvStep::SolverInit);
      InitializeParallel();
      bNorm = OvConvergenceMonitor<T>::SafeNorm(b.vec());
      if (IsZeroRhs(bNorm)) return SolveZeroRhs(x, bNorm);
      if (precond && m_precond->GetPrecondType() != OvPreCondType::Identity && !m_precond->IsFactorized())
        return m_errFlag = Flag(OvStatus::PrecondNotComputed);
      Prepare(setup, b, x0, x, bNorm);
    }
    const Csr empty;
    return RunAndJudge(empty, *setup.b, x, precond,
                       precond ? "start to solve with preconditioned ViZuzaro..." : "start to solve with ViZuzaro...",
                       bNorm, setup.threshold, *setup.run);
  }

  // a_ij = d_i d_j a_ij over the stored entries.
  static void ScaleSymmetric(Csr& A, const Vec& scale) {
    OV_CHECK(A.m_Matrix, "this->m_Matrix");
    auto& M = *A.m_Matrix;
    using Sparse = std::decay_t<decltype(M)>;
    const T* s = scale.data();
    for (Eigen::Index i = 0; i < M.outerSize(); ++i)
      for (typename Sparse::InnerIterator it(M, i); it; ++it) it.valueRef() *= s[i] * s[it.index()];
  }

 protected:
  bool m_equNormalized = false;
  bool m_maxIterSet = false;
  bool m_hasPrecond = false;
  bool m_print = false;
  int m_numThreads = 1;
  int m_precondInnerIters = 1;
  int m_errFlag = OvStatus::Success;
  OvTolCriteria m_tolCriteria = OvTolCriteria::Absolute;
  OvUInt64 m_maxIter = kMaxIterDefault;
  OvUInt64 m_iterations = 0;
  T m_relTol = T(1e-10);
  T m_absTol = T(1e-6);
  T m_divTol = T(1e+30);
  T m_error = T(1e+30);
  T m_tiny = kTinyDefault;
  Precond* m_precond = nullptr;
  OvMVBaseCore<T, I>* m_spmvOp = nullptr;
  OvStatistics m_statistics;
};

}  // namespace Matrix
}  // namespace ORVANE

// The PCG kind, for code that includes only the core.
#include "vizuzaro/ovlinitersparsesolver/ovlinpcgsparsesolvercore.h"

#endif
