#ifndef OV_VIZUZARO_OVLINITERSPARSESOLVERCORE_H
#define OV_VIZUZARO_OVLINITERSPARSESOLVERCORE_H

// The solver core shared by the library's own Krylov solvers (PCG, BiCGSTAB, restarted GMRES):
// settings, the borrowed preconditioner and host operator, the results of the last solve, and
// the solve drivers that turn a system into one call of a kind's Krylov loop. The PCG kind lives
// here as well; BiCGSTAB and GMRES have headers of their own.
//
// Work is done on OvVectorCore<T> (through its Eigen storage) and OvCSRMatrixCore<T, I>. Every
// driver catches every exception (status 37); nothing below starts an OpenMP region of its own.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iomanip>
#include <iostream>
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
#include "ovruntime/ovstatistics.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"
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
  virtual T StopThreshold(T bNormSquared, int crit) const = 0;
  virtual int ReportConvergence(const T& bNorm, const OvUInt64& iterations, const T& error,
                                const T& threshold) = 0;
  virtual int NormalizeEquation(const Csr& A, const Vec& b, const Vec& x0, const Csr*& An, const Vec*& bn,
                                const Vec*& x0n, Vec*& d) = 0;
  virtual int NormalizeEquationInPlace(Csr& A, Vec& b) = 0;
  virtual void RecoverSolution(Vec& x, const Csr*& An, const Vec*& bn, const Vec*& x0n, Vec*& d) = 0;
};

// One line of the per-iteration table: (name, value) pairs, "Absolute Error" first.
template <class T>
using OvIterationEntries = std::vector<std::pair<const char*, T>>;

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
    m_tolCriteria = static_cast<int>(crit);
    if (divTol > 0) m_divTol = divTol;
  }
  void GetTolerance(T& absTol, T& relTol, T& divTol, OvTolCriteria& crit) const override {
    absTol = m_absTol;
    relTol = m_relTol;
    divTol = m_divTol;
    crit = static_cast<OvTolCriteria>(m_tolCriteria);
  }
  // One tolerance: relative (stored only below 1) with criterion 1, or absolute (unchecked) with 0.
  void SetTolerance(const T& value, bool relative) {
    if (relative) {
      if (value < 1) m_relTol = value;
      m_tolCriteria = 1;
    } else {
      m_absTol = value;
      m_tolCriteria = 0;
    }
  }
  void SetTolerance(const T& absTol, const T& relTol, OvTolCriteria crit) {
    if (absTol > 0) m_absTol = absTol;
    m_tolCriteria = static_cast<int>(crit);
    if (relTol > 0 && relTol < 1) m_relTol = relTol;
  }
  void SetTolCriteria(int crit) { m_tolCriteria = crit; }
  int GetTolCriteria() const { return m_tolCriteria; }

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
    return this->GetSolverType() != OvLinSolverType::PCG ||
           static_cast<int>(precond->GetPrecondType()) < OvStatus::FirstError;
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
    } catch (...) {
      return ExceptionCaught();
    }
  }

  int OvSolveWithGuess(const Vec& b, const Vec& x0, Vec& x) override {
    try {
      return SolveOperatorForm(b, x0, x);
    } catch (...) {
      return ExceptionCaught();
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
    } catch (...) {
      return ExceptionCaught();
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
    } catch (...) {
      return ExceptionCaught();
    }
  }

  int SolveEquNormalized(const Csr& A, const Vec& b, const Vec& x0, Vec& x) override {
    OV_CHECK(x.size() == b.size(), "x.size() == b.size() && \"result vector size doesn't match the problem\"");
    m_statistics.Start(4, "ViZuzaro-EquNormlize");
    InitializeParallel();
    const Csr* An = nullptr;
    const Vec* bn = nullptr;
    const Vec* x0n = nullptr;
    Vec* d = nullptr;
    int status = m_errFlag = NormalizeEquation(A, b, x0, An, bn, x0n, d);
    m_statistics.Stop(4);
    if (status < OvStatus::FirstError) {
      status = m_errFlag = OvSolveWithGuess(*An, *bn, *x0n, x);
      if (status < OvStatus::FirstError) {
        RecoverSolution(x, An, bn, x0n, d);
        return m_errFlag;
      }
    }
    ReleaseScaled(An, bn, x0n, d);
    return status;
  }

  // With scaling off the caller's objects are used as they are (no copies). With scaling on:
  // d_i = 1 / sqrt(a_ii), A' = D A D and b' = D b; a negative diagonal gives 31 before anything
  // is filled, a diagonal below the guard gives the warning 3 and leaves that row unscaled.
  int NormalizeEquation(const Csr& A, const Vec& b, const Vec& x0, const Csr*& An, const Vec*& bn,
                        const Vec*& x0n, Vec*& d) override {
    if (!m_equNormalized) {
      An = &A;
      bn = &b;
      x0n = &x0;
      d = nullptr;
      return OvStatus::Success;
    }
    const int n = A.rows();
    OV_CHECK(static_cast<size_t>(n) == b.size(), "The Matrix size does not match the vector size!");
    Vec diag(static_cast<size_t>(n));
    A.Diagonal2Vec(diag);
    int status = OvStatus::Success;
    Vec scale(static_cast<size_t>(n), T(1));
    for (int i = 0; i < n; ++i) {
      const T aii = diag.data()[i];
      if (aii < 0) return Flag(OvStatus::NegativeDiagonal);
      if (std::abs(aii) < m_tiny) {
        status = Flag(OvStatus::SmallPivot);
        continue;  // the row keeps a scale of 1
      }
      scale.data()[i] = T(1) / std::sqrt(aii);
    }
    Csr* As = new Csr(A);
    Vec* bs = nullptr;
    Vec* x0s = nullptr;
    Vec* ds = nullptr;
    try {
      ScaleSymmetric(*As, scale);
      bs = new Vec(b);
      bs->vec().array() *= scale.vec().array();
      x0s = new Vec(x0);
      ds = new Vec(std::move(scale));
    } catch (...) {
      delete As;
      delete bs;
      delete x0s;
      throw;
    }
    An = As;
    bn = bs;
    x0n = x0s;
    d = ds;
    return status;
  }

  // The same diagonal rule applied to A and b themselves.
  int NormalizeEquationInPlace(Csr& A, Vec& b) override {
    const int n = A.rows();
    OV_CHECK(static_cast<size_t>(n) == b.size(), "The Matrix size does not match the vector size!");
    Vec diag(static_cast<size_t>(n));
    A.Diagonal2Vec(diag);
    Vec scale(static_cast<size_t>(n), T(1));
    int status = OvStatus::Success;
    for (int i = 0; i < n; ++i) {
      const T aii = diag.data()[i];
      if (aii < 0) return Flag(OvStatus::NegativeDiagonal);
      if (std::abs(aii) < m_tiny) {
        status = Flag(OvStatus::SmallPivot);
        continue;
      }
      scale.data()[i] = T(1) / std::sqrt(aii);
    }
    ScaleSymmetric(A, scale);
    b.vec().array() *= scale.vec().array();
    return status;
  }

  void RecoverSolution(Vec& x, const Csr*& An, const Vec*& bn, const Vec*& x0n, Vec*& d) override {
    if (m_equNormalized && d) {
      OV_CHECK(x.size() == d->size(), "x.size() == b.size() && \"result vector size doesn't match the problem\"");
      x.vec().array() *= d->vec().array();
    }
    ReleaseScaled(An, bn, x0n, d);
  }

  // ---- stop threshold and report ------------------------------------------------------------
  // Squared stop threshold: 0 absolute, 1 relative, 2 the smaller, any other value the larger
  // (the absolute one when they are equal).
  T StopThreshold(T bNormSquared, int crit) const override {
    const T absolute = m_absTol * m_absTol;
    const T relative = m_relTol * bNormSquared * m_relTol;
    switch (crit) {
      case 0:
        return absolute;
      case 1:
        return relative;
      case 2:
        return relative < absolute ? relative : absolute;
      default:
        return relative > absolute ? relative : absolute;
    }
  }

  // Writes the convergence report and returns its verdict: 1 converged, 21 stopped early
  // without convergence, 28 budget used up. The stream settings are left as set here.
  int ReportConvergence(const T& bNorm, const OvUInt64& iterations, const T& error,
                        const T& threshold) override {
    const T relErr = bNorm > m_tiny ? error / bNorm : T(0);
    std::cout.unsetf(std::ios::fixed);
    std::cout.precision(3);
    std::cout << std::left << std::scientific;
    std::cout << "\n Convergence info:   "
              << "\n -Total iterations = " << std::setw(10) << iterations << "\t -Max iterations     = " << m_maxIter
              << "\n -Absolute error   = " << std::setw(10) << error << "\t -Absolute tolerance = " << m_absTol
              << "\n -Relative error   = " << std::setw(10) << relErr << "\t -Relative tolerance = " << m_relTol;
    if (threshold >= error * error || error <= m_tiny) {
      std::cout << "\n -Convergence Successfully! Congratulations!" << std::endl;
      return OvStatus::Success;
    }
    if (iterations < m_maxIter) {
      std::cout << "\n -Convergence failed, try to other methods!" << std::endl;
      return Flag(OvStatus::NotConverged);
    }
    std::cout << "\n -Convergence Failed within maxIterations: " << m_maxIter << ", try more iterations!"
              << std::endl;
    return Flag(OvStatus::MaxIterations);
  }

  // One table line; the header goes before lines numbered below 2.
  void PrintIterationInfo(OvUInt64 iteration, const OvIterationEntries<T>& entries) const {
    if (iteration < 2) {
      std::cout << "Iteration  ";
      for (const auto& e : entries) std::cout << std::left << std::setw(15) << e.first << " ";
      std::cout << std::endl;
    }
    std::cout << std::left << std::setw(10) << iteration << " ";
    for (const auto& e : entries) std::cout << std::left << std::setw(15) << e.second << " ";
    std::cout << std::endl;
  }

 protected:
  // ---- shared steps of the Krylov loops -----------------------------------------------------
  // Every site that sets a code other than 1 obtains the process-wide error log.
  static int Flag(int code) {
    (void)OvErrCheck::GetInstance();
    return code;
  }

  // The same zero right-hand-side test in the drivers and in the loops.
  bool IsZeroRhs(T bNorm) const { return bNorm <= m_tiny; }

  static size_t SizeOf(const Vec& v) { return static_cast<size_t>(static_cast<int>(v.size())); }

  // PCG and BiCGSTAB without a host operator need a matrix of n rows.
  bool RowsMismatch(const Csr& A, size_t n) const {
    return !m_spmvOp && static_cast<size_t>(A.rows()) != n;
  }

  // y = A v through the host operator when one is set, otherwise through the CSR product.
  void Product(const Csr& A, const Vec& v, Vec& y) {
    m_statistics.Start(5, "IterSolve-spMV");
    if (m_spmvOp) {
      const int n = static_cast<int>(v.size());
      m_spmvOp->Apply(v.data(), n, y.data(), n);
    } else {
      A.MultVec(v, y);
    }
    m_statistics.Stop(5);
  }

  // r = b - A x with the product rule above.
  void Residual(const Csr& A, const Vec& b, const Vec& x, Vec& r) {
    Product(A, x, r);
    r.vec() = b.vec() - r.vec();
  }

  // z = M^-1 r, applied max(1, m_precondInnerIters) times with the same arguments. Returns the
  // last code of the preconditioner; 20 or more ends the iteration with that code.
  int ApplyPrecond(Precond* precond, const Vec& r, Vec& z, int times) {
    m_statistics.Start(6, "IterSolve-precondSolve");
    int code = OvStatus::Success;
    for (int k = 0; k < std::max(1, times); ++k) {
      code = precond->solve(r, z);
      if (code >= OvStatus::FirstError) break;
    }
    m_statistics.Stop(6);
    return code;
  }
  int InnerIters() const { return std::max(1, m_precondInnerIters); }

  void PrintLine(OvUInt64 iteration, const OvIterationEntries<T>& entries) {
    if (!m_print) return;
    m_statistics.Start(7, "IterSolve-Print");
    PrintIterationInfo(iteration, entries);
    m_statistics.Stop(7);
  }

 private:
  int ExceptionCaught() {
    std::cerr << "ViZuzaro::Unknown Exception Catched" << std::endl;
    m_errFlag = OvStatus::ExceptionCaught;
    return Flag(OvStatus::ExceptionCaught);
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

  int SolveMatrixForm(const Csr& A, const Vec& b, const Vec& x0, Vec& x) {
    OV_CHECK(x.size() == b.size(), "x.size() == b.size() && \"result vector size doesn't match the problem\"");
    m_statistics.Start(1, "ViZuzaro-init");
    InitializeParallel();
    const T bNorm = b.vec().norm();
    if (b.size() == 1) return SolveOneEquation(A, b, x, bNorm);
    if (IsZeroRhs(bNorm)) return SolveZeroRhs(x, bNorm);
    if (x0.size() != 0 && x0.size() != x.size()) return m_errFlag = Flag(OvStatus::SizeMismatch);
    SetBudget(SizeOf(x));
    StartVector(x0, x);
    const T threshold = StopThreshold(bNorm * bNorm, m_tolCriteria);
    m_error = threshold;
    m_statistics.Stop(1);

    if (m_hasPrecond && m_precond) {
      m_statistics.Start(3, "ViZuzaro-PrecondInit");
      if (m_spmvOp) m_precond->SetSpmvOp(m_spmvOp);
      // Judge only a computation that ran now: a computed preconditioner keeps its factors and
      // its flag may stem from an earlier, unrelated call.
      const bool computedBefore = m_precond->IsFactorized();
      m_precond->compute(A);
      m_errFlag = computedBefore ? OvStatus::Success : m_precond->GetErrFlag();
      if (m_errFlag >= OvStatus::FirstError) return Flag(m_errFlag);
      m_statistics.Stop(3);
      m_statistics.Start(2, "ViZuzaro-IterSolve");
      std::cout << "start to iterations with preconditioned ViZuzaro..." << std::endl;
      m_errFlag = this->IteratePrecond(A, b, x, m_precond, m_iterations, m_error);
      m_statistics.Stop(2);
    } else {
      m_statistics.Start(2, "ViZuzaro-IterSolve");
      std::cout << "start to iterations with ViZuzaro..." << std::endl;
      m_errFlag = this->Iterate(A, b, x, m_iterations, m_error);
      m_statistics.Stop(2);
    }
    return Verdict(bNorm, threshold);
  }

  // Products come from the host operator; the loops get an empty 0 x 0 matrix. The
  // preconditioner is never computed here: an uncomputed one (other than Identity) is refused.
  int SolveOperatorForm(const Vec& b, const Vec& x0, Vec& x) {
    if (x.size() != b.size() || (x0.size() != 0 && x0.size() != x.size()))
      return m_errFlag = Flag(OvStatus::SizeMismatch);
    m_statistics.Start(1, "ViZuzaro-init");
    InitializeParallel();
    const T bNorm = b.vec().norm();
    if (IsZeroRhs(bNorm)) return SolveZeroRhs(x, bNorm);
    const bool precond = m_hasPrecond && m_precond;
    if (precond && m_precond->GetPrecondType() != OvPreCondType::Identity && !m_precond->IsFactorized())
      return m_errFlag = Flag(OvStatus::PrecondNotComputed);
    SetBudget(SizeOf(x));
    StartVector(x0, x);
    const T threshold = StopThreshold(bNorm * bNorm, m_tolCriteria);
    m_error = threshold;
    m_statistics.Stop(1);

    const Csr empty;
    if (precond) {
      m_statistics.Start(2, "ViZuzaro-IterSolve");
      std::cout << "start to solve with preconditioned ViZuzaro..." << std::endl;
      m_errFlag = this->IteratePrecond(empty, b, x, m_precond, m_iterations, m_error);
      m_statistics.Stop(2);
    } else {
      m_statistics.Start(2, "ViZuzaro-IterSolve");
      std::cout << "start to solve with ViZuzaro..." << std::endl;
      m_errFlag = this->Iterate(empty, b, x, m_iterations, m_error);
      m_statistics.Stop(2);
    }
    return Verdict(bNorm, threshold);
  }

  // Codes of 20 and above end the solve unchanged; anything below becomes the report's verdict.
  int Verdict(T bNorm, T threshold) {
    if (m_errFlag >= OvStatus::FirstError) return m_errFlag;
    return m_errFlag = ReportConvergence(bNorm, m_iterations, m_error, threshold);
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

  // Releases the scaled copies (only those NormalizeEquation created) and clears the references.
  void ReleaseScaled(const Csr*& An, const Vec*& bn, const Vec*& x0n, Vec*& d) {
    if (d) {
      delete An;
      delete bn;
      delete x0n;
      delete d;
    }
    An = nullptr;
    bn = nullptr;
    x0n = nullptr;
    d = nullptr;
  }

 protected:
  bool m_equNormalized = false;
  bool m_maxIterSet = false;
  bool m_hasPrecond = false;
  bool m_print = false;
  int m_numThreads = 1;
  int m_precondInnerIters = 1;
  int m_errFlag = OvStatus::Success;
  int m_tolCriteria = 0;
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

// Conjugate gradients for symmetric positive definite systems (solver type 1).
template <class T, class I>
class OvLinPCGSparseSolverCore : public OvLinIterSparseSolverCore<T, I> {
 public:
  using Core = OvLinIterSparseSolverCore<T, I>;
  using typename Core::Csr;
  using typename Core::Precond;
  using typename Core::Vec;

  explicit OvLinPCGSparseSolverCore(Precond* precond = nullptr) : Core(precond) {}
  OvLinPCGSparseSolverCore(Precond* precond, int maxIter, int numThreads) : Core(precond, maxIter, numThreads) {}

  OvLinSolverType GetSolverType() const override { return OvLinSolverType::PCG; }

  // On entry iterations = budget and error = squared threshold; on exit the iterations used and
  // the final residual norm (both unchanged for 38).
  int Iterate(const Csr& A, const Vec& b, Vec& x, OvUInt64& iterations, T& error) override {
    const T bNorm = b.vec().norm();
    if (this->IsZeroRhs(bNorm)) return ZeroRhs(x, iterations, error);
    const OvUInt64 budget = iterations;
    const T threshold = error;
    const size_t n = Core::SizeOf(x);
    if (this->RowsMismatch(A, n)) return Core::Flag(OvStatus::SizeMismatch);
    Vec r(n), p(n), q(n);
    this->Residual(A, b, x, r);
    T f = r.vec().squaredNorm();
    if (f < threshold) {
      error = std::sqrt(f);
      iterations = 0;
      return OvStatus::Success;
    }
    p.vec() = r.vec();
    T rho = r.vec().dot(r.vec()), rhoOld = 1, alpha = 1, beta = 1;
    OvUInt64 i = 0;
    int status = OvStatus::Success;
    const T divSquared = this->m_divTol * this->m_divTol;
    if (f != threshold) {
      for (;;) {
        if (i >= budget) break;
        this->Product(A, p, q);
        alpha = rho / q.vec().dot(p.vec());
        x.vec() += alpha * p.vec();
        r.vec() -= alpha * q.vec();
        f = r.vec().squaredNorm();
        if (f < threshold) {
          ++i;
          break;
        }
        if (f > divSquared) {
          status = Core::Flag(OvStatus::Diverged);
          ++i;
          break;
        }
        rhoOld = rho;
        rho = r.vec().dot(r.vec());
        beta = rho / rhoOld;
        p.vec() = beta * p.vec() + r.vec();
        ++i;
        const T rNorm = std::sqrt(f);
        this->PrintLine(i, Entries(rNorm, rNorm / bNorm, rhoOld, rho, alpha, beta));
        if (!(f > threshold)) break;
      }
    }
    error = std::sqrt(f);
    iterations = i;
    this->PrintLine(i, Entries(error, error / bNorm, rhoOld, rho, alpha, beta));
    return status;
  }

  int IteratePrecond(const Csr& A, const Vec& b, Vec& x, Precond* precond, OvUInt64& iterations,
                     T& error) override {
    const T bNorm = b.vec().norm();
    if (this->IsZeroRhs(bNorm)) return ZeroRhs(x, iterations, error);
    const OvUInt64 budget = iterations;
    const T threshold = error;
    const size_t n = Core::SizeOf(x);
    if (this->RowsMismatch(A, n)) return Core::Flag(OvStatus::SizeMismatch);
    const int k = this->InnerIters();
    Vec r(n), p(n), q(n);
    this->Residual(A, b, x, r);
    T f = r.vec().squaredNorm();
    if (f < threshold) {
      error = std::sqrt(f);
      iterations = 0;
      return OvStatus::Success;
    }
    OvUInt64 i = 0;
    int status = this->ApplyPrecond(precond, r, p, k);
    T rho = 1, rhoOld = 1, rhoNew = 1, alpha = 1, beta = 1;
    if (status >= OvStatus::FirstError) return Stop(status, i, f, iterations, error);
    status = OvStatus::Success;
    rho = p.vec().dot(r.vec());
    const T divSquared = this->m_divTol * this->m_divTol;
    for (;;) {
      if (!(f > threshold) || i >= budget) break;
      this->Product(A, p, q);
      alpha = rho / q.vec().dot(p.vec());
      x.vec() += alpha * p.vec();
      r.vec() -= alpha * q.vec();
      f = r.vec().squaredNorm();
      if (f < threshold) {
        ++i;
        break;
      }
      if (f > divSquared) {
        status = Core::Flag(OvStatus::Diverged);
        ++i;
        break;
      }
      const int code = this->ApplyPrecond(precond, r, q, k);
      if (code >= OvStatus::FirstError) return Stop(code, i + 1, f, iterations, error);
      rhoNew = q.vec().dot(r.vec());
      beta = rhoNew / rho;
      p.vec() = beta * p.vec() + q.vec();
      ++i;
      const T rNorm = std::sqrt(f);
      this->PrintLine(i, Entries(rNorm, rNorm / bNorm, rho, rhoNew, alpha, beta));
      rhoOld = rho;
      rho = rhoNew;
    }
    error = std::sqrt(f);
    iterations = i;
    this->PrintLine(i, Entries(error, error / bNorm, rhoOld, rho, alpha, beta));
    return status;
  }

 private:
  static int ZeroRhs(Vec& x, OvUInt64& iterations, T& error) {
    x.vec().setZero();
    error = 0;
    iterations = 0;
    return OvStatus::Success;
  }

  // A preconditioner error ends the loop: the iterations so far and the residual norm are kept.
  static int Stop(int code, OvUInt64 i, T f, OvUInt64& iterations, T& error) {
    iterations = i;
    error = std::sqrt(f);
    return Core::Flag(code);
  }

  static OvIterationEntries<T> Entries(T absErr, T relErr, T rhoOld, T rho, T alpha, T beta) {
    return {{"Absolute Error", absErr}, {"Relative Error", relErr}, {"rhoOld", rhoOld},
            {"rho", rho},               {"alpha", alpha},           {"beta", beta}};
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
