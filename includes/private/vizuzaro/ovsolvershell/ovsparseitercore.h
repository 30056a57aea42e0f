#ifndef OV_VIZUZARO_OVSPARSEITERCORE_H
#define OV_VIZUZARO_OVSPARSEITERCORE_H

// The sparse iterative shells: Eigen's conjugate gradient, BiCGSTAB and restarted GMRES bound to
// the host's compressed arrays in place, with an identity or a diagonal preconditioner.

#include "vizuzaro/ovsolvershell/ovshellcorei.h"
#include "vizuzaro/ovsolvershell/ovshellframe.h"

namespace ORVANE {
namespace Matrix {

// The thread hand-over of each operation of one instance.
struct OvSparseIterHandOvers {
  OvHandOver compute, solveWithMatrix, solve, ovSolveWithMatrix, ovSolve, solveWithGuess;
};

// Solver: the Eigen iteration over SparseMatrix<double, Order, int>; Count: the width the thread
// count is kept in; kStartFromRhs: GMRES starts from b, the others from zero.
template <class Solver, int Order, class Count, bool kStartFromRhs>
class OvSparseIterCore : public OvSparseIterShellCoreI<double, int> {
 public:
  OvSparseIterCore(int nThreads, OvSparseIterHandOvers handOvers)
      : m_threads(OvStoreCount<Count>(nThreads)), m_handOvers(handOvers) {}

  // The iterative shells have no separate analysis: binding is all there is.
  void analyzePattern(const M& A) override { Bind(A); }
  void compute(const M& A) override {
    OvHandOverThreads(m_handOvers.compute, m_threads);
    Bind(A);
  }
  double* Solve(const M& A, const V& b) override {
    OvHandOverThreads(m_handOvers.solveWithMatrix, m_threads);
    CheckRhsFor(A, b);
    Bind(A);
    Iterate(CheckedRhs(b), m_result);
    return m_result.data();
  }
  double* Solve(const V& b) override {
    OvHandOverThreads(m_handOvers.solve, m_threads);
    Iterate(CheckedRhs(b), m_result);
    return m_result.data();
  }
  OvDenseVector<double> OvSolve(const M& A, const V& b) override {
    OvHandOverThreads(m_handOvers.ovSolveWithMatrix, m_threads);
    CheckRhsFor(A, b);
    Bind(A);
    Eigen::VectorXd x;
    Iterate(CheckedRhs(b), x);
    return OvResultVector(x);
  }
  OvDenseVector<double> OvSolve(const V& b) override {
    OvHandOverThreads(m_handOvers.ovSolve, m_threads);
    Eigen::VectorXd x;
    Iterate(CheckedRhs(b), x);
    return OvResultVector(x);
  }
  OvDenseVector<double> SolveWithGuess(const V& b, const V& x0) override {
    OvHandOverThreads(m_handOvers.solveWithGuess, m_threads);
    const OvVectorMap rhs = CheckedRhs(b);
    const OvVectorMap guess = OvReadVector(x0);
    OvCheckGuess(guess.size(), m_cols);
    Eigen::VectorXd x = m_solver.solveWithGuess(rhs, guess);
    return OvResultVector(x);
  }

  void SetMaxIterationStep(OvInt64 n) override {
    m_maxIterations = n;
    m_solver.setMaxIterations(n);
  }
  // The stored limit, or twice the bound matrix's column count while it is negative.
  OvInt64 GetMaxIterationStep() const override { return m_maxIterations >= 0 ? m_maxIterations : 2 * m_cols; }
  void SetTolerance(double tol) override { m_solver.setTolerance(tol); }
  double GetTolerance() const override { return m_solver.tolerance(); }

 private:
  using Matrix = Eigen::SparseMatrix<double, Order, int>;

  // The right-hand side is checked against the new matrix before the old binding is dropped.
  static void CheckRhsFor(const M& A, const V& b) {
    OV_CHECK(A.rows() <= INT_MAX, "The matrix size exceeds the int range");
    OvCheckRhs(OvShellIndex(b.size()), static_cast<Eigen::Index>(A.rows()));
  }
  void Bind(const M& A) {
    const Eigen::Map<const Matrix> a = OvReadSparse<Order>(A);
    OvCheckSquare(a.rows(), a.cols());
    m_solver.compute(a);
    m_rows = a.rows();
    m_cols = a.cols();
    m_computed = true;
  }
  Eigen::Map<const Eigen::VectorXd> CheckedRhs(const V& b) const {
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
  OvSparseIterHandOvers m_handOvers;
  OvInt64 m_maxIterations = -1;
  Eigen::Index m_rows = 0;
  Eigen::Index m_cols = 0;
  bool m_computed = false;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
