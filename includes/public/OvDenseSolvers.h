#ifndef OV_PUBLIC_OVDENSESOLVERS_H
#define OV_PUBLIC_OVDENSESOLVERS_H

// Dense solver shells over Eigen for A x = b with A an OvDenseMatrixI<double>:
//   direct:    OvDenseLUSolver<double, K>   K = 2 full-pivoting LU, 3 partial-pivoting LU
//              OvDenseQRSolver<double, K>   K = 1 Householder QR, 2 column-pivoting, 3 full-pivoting
//              OvDenseLLTSolver<double, 4>  Cholesky of the lower triangle
//              OvDenseLDLTSolver<double, 4> robust Cholesky (LDL^T with pivoting) of the lower triangle
//   iterative: OvDenseBICGSolver<double, K>, OvDenseGMRESSolver<double, K>
//              K = 1 a host preconditioner (OvDensePreconditioner, one process-wide pointer set by
//              SetPreconditioner), K = 2 Jacobi.
// Solvers come from New(nThreads); copies share one core. Solve returns a pointer into the core's
// result buffer (valid until the next Solve on that core), OvSolve a new vector; the factor copies
// return pointers into buffers of their own (column-major), or null where a family has no such
// factor. A solve, SolveWithGuess or a factor copy before a compute, a right-hand side or start
// vector of the wrong length and a non-square matrix where the family needs a square one fail a
// check (OvCheckFailure).

#include <memory>

#include "OvSolverShell.h"

namespace ORVANE {
namespace Matrix {

template <class T>
class OV_API OvDenseShellCoreI;

// The handle of every dense shell: forwards the common operations to the core.
template <class Family, class T>
class OV_API OvDenseShell : public Family, public OvShellHandle<OvDenseShellCoreI<T>> {
 public:
  using M = OvDenseMatrixI<T>;
  using V = OvDenseVectorI<T>;
  void compute(const M& A) override;
  T* Solve(const M& A, const V& b) override;
  T* Solve(const V& b) override;
  OvDenseVector<T> OvSolve(const M& A, const V& b) const override;
  OvDenseVector<T> OvSolve(const V& b) const override;

 protected:
  OvDenseShell() {}
  OvDenseShell(const OvDenseShell&) = default;
  OvDenseShell& operator=(const OvDenseShell&) = default;
};

template <class T, class M, class V>
class OV_API OvDenseLUSolverI : public OvDenseSolverI<T, M, V> {
 public:
  virtual T* MatrixLU() = 0;
};

template <class T, class M, class V>
class OV_API OvDenseQRSolverI : public OvDenseSolverI<T, M, V> {
 public:
  virtual T* MatrixQR() = 0;
  virtual T* MatrixR() = 0;
  virtual T* MatrixQ() = 0;
};

template <class T, class M, class V>
class OV_API OvDenseLLTSolverI : public OvDenseSolverI<T, M, V> {
 public:
  virtual T* MatrixLLT() = 0;
  virtual T* MatrixL() = 0;
  virtual T* MatrixU() = 0;
};

template <class T, class M, class V>
class OV_API OvDenseLDLTSolverI : public OvDenseSolverI<T, M, V> {
 public:
  virtual T* MatrixLDLT() = 0;
  virtual T* MatrixL() = 0;
  virtual T* MatrixU() = 0;
};

template <class T, class M, class V>
class OV_API OvDenseBICGSolverI : public OvDenseSolverI<T, M, V> {
 public:
  virtual double GetTolerance() const = 0;
  virtual void SetTolerance(double tol) = 0;
  virtual int GetMaxIterationStep() const = 0;
  virtual void SetMaxIterationStep(int n) = 0;
  virtual OvDenseVector<T> SolveWithGuess(const V& b, const V& x0) const = 0;
  virtual void SetPreconditioner(::OvDensePreconditioner<T>* p) = 0;
};

template <class T, class M, class V>
class OV_API OvDenseGMRESSolverI : public OvDenseSolverI<T, M, V> {
 public:
  virtual double GetTolerance() const = 0;
  virtual void SetTolerance(double tol) = 0;
  virtual int GetMaxIterationStep() const = 0;
  // Only the low 32 bits count, read as a signed int (4294967295 stores -1).
  virtual void SetMaxIterationStep(OvUInt64 n) = 0;
  virtual int GetRestart() const = 0;
  virtual void SetRestart(OvUInt64 n) = 0;
  virtual OvDenseVector<T> SolveWithGuess(const V& b, const V& x0) const = 0;
  virtual void SetPreconditioner(::OvDensePreconditioner<T>* p) = 0;
};

template <class T>
using OvDenseLUFamily = OvDenseLUSolverI<T, OvDenseMatrixI<T>, OvDenseVectorI<T>>;
template <class T>
using OvDenseQRFamily = OvDenseQRSolverI<T, OvDenseMatrixI<T>, OvDenseVectorI<T>>;
template <class T>
using OvDenseLLTFamily = OvDenseLLTSolverI<T, OvDenseMatrixI<T>, OvDenseVectorI<T>>;
template <class T>
using OvDenseLDLTFamily = OvDenseLDLTSolverI<T, OvDenseMatrixI<T>, OvDenseVectorI<T>>;
template <class T>
using OvDenseBICGFamily = OvDenseBICGSolverI<T, OvDenseMatrixI<T>, OvDenseVectorI<T>>;
template <class T>
using OvDenseGMRESFamily = OvDenseGMRESSolverI<T, OvDenseMatrixI<T>, OvDenseVectorI<T>>;

template <class T, int K>
class OV_API OvDenseLUSolver : public OvDenseShell<OvDenseLUFamily<T>, T> {
 public:
  static std::unique_ptr<OvDenseLUSolver> New(int nThreads);
  OvDenseLUSolver(const OvDenseLUSolver&) = default;
  OvDenseLUSolver& operator=(const OvDenseLUSolver&) = default;
  ~OvDenseLUSolver() override = default;
  T* MatrixLU() override;

 private:
  OvDenseLUSolver() {}
};

template <class T, int K>
class OV_API OvDenseQRSolver : public OvDenseShell<OvDenseQRFamily<T>, T> {
 public:
  static std::unique_ptr<OvDenseQRSolver> New(int nThreads);
  OvDenseQRSolver(const OvDenseQRSolver&) = default;
  OvDenseQRSolver& operator=(const OvDenseQRSolver&) = default;
  ~OvDenseQRSolver() override = default;
  T* MatrixQR() override;
  T* MatrixR() override;
  T* MatrixQ() override;

 private:
  OvDenseQRSolver() {}
};

template <class T, int K>
class OV_API OvDenseLLTSolver : public OvDenseShell<OvDenseLLTFamily<T>, T> {
 public:
  static std::unique_ptr<OvDenseLLTSolver> New(int nThreads);
  OvDenseLLTSolver(const OvDenseLLTSolver&) = default;
  OvDenseLLTSolver& operator=(const OvDenseLLTSolver&) = default;
  ~OvDenseLLTSolver() override = default;
  T* MatrixLLT() override;
  T* MatrixL() override;
  T* MatrixU() override;

 private:
  OvDenseLLTSolver() {}
};

template <class T, int K>
class OV_API OvDenseLDLTSolver : public OvDenseShell<OvDenseLDLTFamily<T>, T> {
 public:
  static std::unique_ptr<OvDenseLDLTSolver> New(int nThreads);
  OvDenseLDLTSolver(const OvDenseLDLTSolver&) = default;
  OvDenseLDLTSolver& operator=(const OvDenseLDLTSolver&) = default;
  ~OvDenseLDLTSolver() override = default;
  T* MatrixLDLT() override;
  T* MatrixL() override;
  T* MatrixU() override;

 private:
  OvDenseLDLTSolver() {}
};

template <class T, int K>
class OV_API OvDenseBICGSolver : public OvDenseShell<OvDenseBICGFamily<T>, T> {
 public:
  using typename OvDenseShell<OvDenseBICGFamily<T>, T>::V;
  static std::unique_ptr<OvDenseBICGSolver> New(int nThreads);
  OvDenseBICGSolver(const OvDenseBICGSolver&) = default;
  OvDenseBICGSolver& operator=(const OvDenseBICGSolver&) = default;
  ~OvDenseBICGSolver() override = default;
  double GetTolerance() const override;
  void SetTolerance(double tol) override;
  int GetMaxIterationStep() const override;
  void SetMaxIterationStep(int n) override;
  OvDenseVector<T> SolveWithGuess(const V& b, const V& x0) const override;
  void SetPreconditioner(::OvDensePreconditioner<T>* p) override;

 private:
  OvDenseBICGSolver() {}
};

template <class T, int K>
class OV_API OvDenseGMRESSolver : public OvDenseShell<OvDenseGMRESFamily<T>, T> {
 public:
  using typename OvDenseShell<OvDenseGMRESFamily<T>, T>::V;
  static std::unique_ptr<OvDenseGMRESSolver> New(int nThreads);
  OvDenseGMRESSolver(const OvDenseGMRESSolver&) = default;
  OvDenseGMRESSolver& operator=(const OvDenseGMRESSolver&) = default;
  ~OvDenseGMRESSolver() override = default;
  double GetTolerance() const override;
  void SetTolerance(double tol) override;
  int GetMaxIterationStep() const override;
  void SetMaxIterationStep(OvUInt64 n) override;
  int GetRestart() const override;
  void SetRestart(OvUInt64 n) override;
  OvDenseVector<T> SolveWithGuess(const V& b, const V& x0) const override;
  void SetPreconditioner(::OvDensePreconditioner<T>* p) override;

 private:
  OvDenseGMRESSolver() {}
};

template <class T>
class OV_API OvEigenValueSolverCoreI;

// All eigenvalues, and on request all eigenvectors, of a general real square matrix. The thread
// count (default -1: Eigen's own default, the OpenMP maximum) is written to the process-wide
// count by every compute.
template <class T>
class OV_API OvDenseEigenValueSolver : public OvShellHandle<OvEigenValueSolverCoreI<T>> {
 public:
  explicit OvDenseEigenValueSolver(int nThreads = -1);
  OvDenseEigenValueSolver(const OvDenseEigenValueSolver&) = default;
  OvDenseEigenValueSolver& operator=(const OvDenseEigenValueSolver&) = default;
  virtual ~OvDenseEigenValueSolver() = default;
  virtual void compute(const OvDenseMatrixI<T>& A, bool computeEigenvectors);
  // n values in Eigen's order (complex-conjugate pairs adjacent); same address while n holds.
  virtual std::complex<T>* eigenvalues();
  // n x n, column-major, column j belongs to eigenvalue j; a new array on every call.
  virtual std::complex<T>* eigenvectors();
};

extern template class OvShellHandle<OvDenseShellCoreI<double>>;
extern template class OvShellHandle<OvEigenValueSolverCoreI<double>>;
extern template class OvDenseShell<OvDenseLUFamily<double>, double>;
extern template class OvDenseShell<OvDenseQRFamily<double>, double>;
extern template class OvDenseShell<OvDenseLLTFamily<double>, double>;
extern template class OvDenseShell<OvDenseLDLTFamily<double>, double>;
extern template class OvDenseShell<OvDenseBICGFamily<double>, double>;
extern template class OvDenseShell<OvDenseGMRESFamily<double>, double>;
extern template class OvDenseLUSolver<double, 2>;
extern template class OvDenseLUSolver<double, 3>;
extern template class OvDenseQRSolver<double, 1>;
extern template class OvDenseQRSolver<double, 2>;
extern template class OvDenseQRSolver<double, 3>;
extern template class OvDenseLLTSolver<double, 4>;
extern template class OvDenseLDLTSolver<double, 4>;
extern template class OvDenseBICGSolver<double, 1>;
extern template class OvDenseBICGSolver<double, 2>;
extern template class OvDenseGMRESSolver<double, 1>;
extern template class OvDenseGMRESSolver<double, 2>;
extern template class OvDenseEigenValueSolver<double>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
