#ifndef OV_VIZUZARO_OVDENSEITERCORE_H
#define OV_VIZUZARO_OVDENSEITERCORE_H

// The dense iterative shells (BiCGSTAB and restarted GMRES over Eigen::MatrixXd) and the bridge
// that lets Eigen's iterations apply a preconditioner written by the host.

#include "vizuzaro/ovsolvershell/ovshellcorei.h"
#include "vizuzaro/ovsolvershell/ovshellframe.h"

namespace ORVANE {
namespace Matrix {

// The process-wide host preconditioner of the K = 1 dense iterative shells: SetPreconditioner of
// any of them writes it, the next compute of every one of them takes it.
::OvDensePreconditioner<double>*& OvProcessDensePreconditioner();

// Eigen's preconditioner concept over the host's OvDensePreconditioner: compute hands the host a
// copy of the matrix, solve a copy of the vector, and returns a copy of the host's result. The
// host object is the one taken at the last compute.
class OvDensePreconditionerAdaptor {
 public:
  using StorageIndex = Eigen::Index;
  enum { ColsAtCompileTime = Eigen::Dynamic, MaxColsAtCompileTime = Eigen::Dynamic };

  OvDensePreconditionerAdaptor() {}
  template <class MatType>
  explicit OvDensePreconditionerAdaptor(const MatType& A) {
    compute(A);
  }

  template <class MatType>
  OvDensePreconditionerAdaptor& analyzePattern(const MatType&) {
    return *this;
  }
  template <class MatType>
  OvDensePreconditionerAdaptor& factorize(const MatType& A) {
    return compute(A);
  }
  template <class MatType>
  OvDensePreconditionerAdaptor& compute(const MatType& A) {
    m_host = OvProcessDensePreconditioner();
    OV_CHECK(m_host != nullptr, "No host preconditioner has been set");
    OvDenseMatrix<double> copy(static_cast<OvUInt64>(A.rows()), static_cast<OvUInt64>(A.cols()));
    Eigen::Map<Eigen::MatrixXd>(copy.data(), A.rows(), A.cols()) = A;
    m_host->compute(copy);
    return *this;
  }

  template <class Rhs>
  Eigen::VectorXd solve(const Eigen::MatrixBase<Rhs>& v) const {
    const Eigen::VectorXd in = v;
    OvDenseVector<double> input(in.data(), static_cast<OvUInt64>(in.size()));
    OvDenseVector<double> result;
    result = m_host->solve(input);
    OV_CHECK(result.size() == input.size(), "The host preconditioner returned a vector of another size");
    return Eigen::Map<const Eigen::VectorXd>(result.data(), static_cast<Eigen::Index>(result.size()));
  }

  Eigen::ComputationInfo info() const { return Eigen::Success; }

 private:
  ::OvDensePreconditioner<double>* m_host = nullptr;
};

// Which Eigen iteration, which preconditioner and thread-count width a dense iterative shell
// uses, and where it starts (GMRES starts from b).
template <class Solver, class Count, bool kHostPrecond, bool kStartFromRhs>
class OvDenseIterCore : public OvDenseIterShellCoreI<double> {
 public:
  explicit OvDenseIterCore(int nThreads) : m_threads(OvStoreCount<Count>(nThreads)) {}

  void compute(const M& A) override { Bind(OvReadDense(A)); }

  double* Solve(const M& A, const V& b) override {
    OvHandOverThreads(OvHandOver::Plain, m_threads);
    const OvDenseMap a = OvReadDense(A);
    const OvVectorMap rhs = OvReadVector(b);
    OvCheckRhs(rhs.size(), a.rows());
    Bind(a);
    Iterate(rhs, m_result);
    return m_result.data();
  }
  double* Solve(const V& b) override {
    Iterate(CheckedRhs(b), m_result);
    return m_result.data();
  }
  OvDenseVector<double> OvSolve(const M& A, const V& b) override {
    const OvDenseMap a = OvReadDense(A);
    const OvVectorMap rhs = OvReadVector(b);
    OvCheckRhs(rhs.size(), a.rows());
    Bind(a);
    Eigen::VectorXd x;
    Iterate(rhs, x);
    return OvResultVector(x);
  }
  OvDenseVector<double> OvSolve(const V& b) override {
    Eigen::VectorXd x;
    Iterate(CheckedRhs(b), x);
    return OvResultVector(x);
  }
  double* Factor(OvFactorCopy) override { return nullptr; }

  OvDenseVector<double> SolveWithGuess(const V& b, const V& x0) override {
    OvHandOverThreads(OvHandOver::Guarded, m_threads);
    const OvVectorMap rhs = CheckedRhs(b);
    const OvVectorMap guess = OvReadVector(x0);
    OvCheckGuess(guess.size(), m_cols);
    Eigen::VectorXd x = m_solver.solveWithGuess(rhs, guess);
    return OvResultVector(x);
  }

  double tolerance() const override { return m_solver.tolerance(); }
  void setTolerance(double tol) override { m_solver.setTolerance(tol); }
  // The stored limit, or twice the bound matrix's column count while it is negative.
  int maxIterations() const override {
    return static_cast<int>(m_maxIterations >= 0 ? m_maxIterations : 2 * m_cols);
  }
  void setMaxIterations(OvInt64 n) override {
    m_maxIterations = n;
    m_solver.setMaxIterations(n);
  }
  int restart() const override { return static_cast<int>(m_restart); }
  void setRestart(OvInt64 n) override {
    m_restart = n;
    SetSolverRestart(m_solver, n, 0);
  }
  void SetPreconditioner(::OvDensePreconditioner<double>* p) override {
    if (kHostPrecond) OvProcessDensePreconditioner() = p;
  }

 private:
  // Only GMRES has a restart length.
  template <class S>
  static auto SetSolverRestart(S& s, OvInt64 n, int) -> decltype(s.set_restart(n), void()) {
    s.set_restart(n);
  }
  template <class S>
  static void SetSolverRestart(S&, OvInt64, long) {}

  void Bind(const OvDenseMap& a) {
    if (kHostPrecond) OV_CHECK(OvProcessDensePreconditioner() != nullptr, "No host preconditioner has been set");
    m_solver.compute(a);
    m_rows = a.rows();
    m_cols = a.cols();
    m_computed = true;
  }
  OvVectorMap CheckedRhs(const V& b) const {
    OvCheckComputed(m_computed);
    const OvVectorMap rhs = OvReadVector(b);
    OvCheckRhs(rhs.size(), m_rows);
    return rhs;
  }
  void Iterate(const OvVectorMap& rhs, Eigen::VectorXd& x) {
    if (kStartFromRhs)
      x = m_solver.solveWithGuess(rhs, rhs);
    else
      x = m_solver.solve(rhs);
  }

  Solver m_solver;
  Eigen::VectorXd m_result;
  Count m_threads;
  OvInt64 m_maxIterations = -1;
  OvInt64 m_restart = 30;
  Eigen::Index m_rows = 0;
  Eigen::Index m_cols = 0;
  bool m_computed = false;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
