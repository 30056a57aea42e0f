#ifndef OV_VIZUZARO_OVSPARSEDIRECTCORE_H
#define OV_VIZUZARO_OVSPARSEDIRECTCORE_H

// The sparse direct shells: Eigen's SparseLU, SparseQR, SimplicialLLT and SimplicialLDLT with the
// COLAMD ordering, on a column-major copy of the host's compressed arrays.

#include "vizuzaro/ovsolvershell/ovshellcorei.h"
#include "vizuzaro/ovsolvershell/ovshellframe.h"

namespace ORVANE {
namespace Matrix {

using OvColMajorSparse = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;

// kSquare: LU, LLT and LDLT need a square matrix; QR also takes a rectangular one and solves for
// one value per column. kSplitCompute: LU and QR analyse and factorise in two calls, the
// simplicial solvers in one.
template <class Solver, class Count, OvHandOver kSolveHandOver, bool kSquare, bool kSplitCompute>
class OvSparseDirectCore : public OvSparseShellCoreI<double, int> {
 public:
  explicit OvSparseDirectCore(int nThreads) : m_threads(OvStoreCount<Count>(nThreads)) {}
  // Every core has a virtual destructor (through its interface).
  ~OvSparseDirectCore() override = default;

  // Symbolic analysis only: no solve may follow until a compute.
  void analyzePattern(const M& A) override {
    const OvColMajorSparse copy = Copy(A);
    m_factorized = false;
    m_solver.analyzePattern(copy);
  }
  void compute(const M& A) override { Factorize(Copy(A)); }

  double* Solve(const M& A, const V& b) override {
    OvHandOverThreads(kSolveHandOver, m_threads);
    const OvColMajorSparse copy = CopyFor(A, b);
    Factorize(copy);
    m_result = m_solver.solve(CheckedRhs(b));
    return m_result.data();
  }
  double* Solve(const V& b) override {
    m_result = m_solver.solve(CheckedRhs(b));
    return m_result.data();
  }
  OvDenseVector<double> OvSolve(const M& A, const V& b) override {
    const OvColMajorSparse copy = CopyFor(A, b);
    Factorize(copy);
    return OvResultVector(m_solver.solve(CheckedRhs(b)));
  }
  OvDenseVector<double> OvSolve(const V& b) override { return OvResultVector(m_solver.solve(CheckedRhs(b))); }

 private:
  static OvColMajorSparse Copy(const M& A) {
    OvColMajorSparse copy = OvReadSparse<Eigen::ColMajor>(A);
    if (kSquare) OvCheckSquare(copy.rows(), copy.cols());
    return copy;
  }
  static OvColMajorSparse CopyFor(const M& A, const V& b) {
    OvColMajorSparse copy = Copy(A);
    OvCheckRhs(OvShellIndex(b.size()), copy.rows());
    return copy;
  }
  void Factorize(const OvColMajorSparse& a) {
    m_factorized = false;
    if (kSplitCompute) {
      m_solver.analyzePattern(a);
      m_solver.factorize(a);
    } else {
      m_solver.compute(a);
    }
    m_rows = a.rows();
    m_factorized = true;
  }
  Eigen::Map<const Eigen::VectorXd> CheckedRhs(const V& b) const {
    OvCheckComputed(m_factorized);
    const OvVectorMap rhs = OvReadVector(b);
    OvCheckRhs(rhs.size(), m_rows);
    return rhs;
  }

  Solver m_solver;
  Eigen::VectorXd m_result;
  Count m_threads;
  Eigen::Index m_rows = 0;
  bool m_factorized = false;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
