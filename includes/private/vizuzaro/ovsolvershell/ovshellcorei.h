#ifndef OV_VIZUZARO_OVSHELLCOREI_H
#define OV_VIZUZARO_OVSHELLCOREI_H

// The core interfaces behind the solver shells: one for the dense families, one for the sparse
// families, and the settings the iterative families add.

#include <complex>

#include "OvDenseMatrix.h"
#include "OvDenseVector.h"
#include "OvSolverShell.h"
#include "OvSparseMatrixI.h"

namespace ORVANE {
namespace Matrix {

// The factor copies a dense direct family may hand out; each has its own buffer.
enum class OvFactorCopy : int { LU, QR, R, Q, LLT, LDLT, L, U, Count };

template <class T>
class OV_API OvDenseShellCoreI {
 public:
  using M = OvDenseMatrixI<T>;
  using V = OvDenseVectorI<T>;
  virtual ~OvDenseShellCoreI() = default;
  virtual void compute(const M& A) = 0;
  virtual T* Solve(const M& A, const V& b) = 0;
  virtual T* Solve(const V& b) = 0;
  // With a matrix this replaces the core's factorisation, so the core operation is not const.
  virtual OvDenseVector<T> OvSolve(const M& A, const V& b) = 0;
  virtual OvDenseVector<T> OvSolve(const V& b) = 0;
  // Null where the family does not provide the factor.
  virtual T* Factor(OvFactorCopy which) = 0;
};

template <class T>
class OvDenseIterShellCoreI : public OvDenseShellCoreI<T> {
 public:
  using typename OvDenseShellCoreI<T>::V;
  virtual double tolerance() const = 0;
  virtual void setTolerance(double tol) = 0;
  virtual int maxIterations() const = 0;
  virtual void setMaxIterations(OvInt64 n) = 0;
  virtual int restart() const = 0;
  virtual void setRestart(OvInt64 n) = 0;
  virtual OvDenseVector<T> SolveWithGuess(const V& b, const V& x0) = 0;
  virtual void SetPreconditioner(::OvDensePreconditioner<T>* p) = 0;
};

template <class T>
class OV_API OvEigenValueSolverCoreI {
 public:
  virtual ~OvEigenValueSolverCoreI() = default;
  virtual void compute(const OvDenseMatrixI<T>& A, bool vectors) = 0;
  virtual std::complex<T>* eigenvalues() = 0;
  virtual std::complex<T>* eigenvectors() = 0;
};

template <class T, class I>
class OV_API OvSparseShellCoreI {
 public:
  using M = OvSparseMatrixI<T, I>;
  using V = OvDenseVectorI<T>;
  virtual ~OvSparseShellCoreI() = default;
  virtual void analyzePattern(const M& A) = 0;
  virtual void compute(const M& A) = 0;
  virtual T* Solve(const M& A, const V& b) = 0;
  virtual T* Solve(const V& b) = 0;
  virtual OvDenseVector<T> OvSolve(const M& A, const V& b) = 0;
  virtual OvDenseVector<T> OvSolve(const V& b) = 0;
};

template <class T, class I>
class OvSparseIterShellCoreI : public OvSparseShellCoreI<T, I> {
 public:
  using typename OvSparseShellCoreI<T, I>::V;
  virtual void SetMaxIterationStep(OvInt64 n) = 0;
  virtual OvInt64 GetMaxIterationStep() const = 0;
  virtual void SetTolerance(double tol) = 0;
  virtual double GetTolerance() const = 0;
  virtual OvDenseVector<T> SolveWithGuess(const V& b, const V& x0) = 0;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
