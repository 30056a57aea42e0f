#ifndef OV_VIZUZARO_OVDENSEEIGENCORE_H
#define OV_VIZUZARO_OVDENSEEIGENCORE_H

// All eigenvalues (and on request all eigenvectors) of a general real dense matrix through
// Eigen's EigenSolver; results live in complex buffers owned by the core.

#include <memory>

#include "vizuzaro/ovsolvershell/ovshellcorei.h"
#include "vizuzaro/ovsolvershell/ovshellframe.h"

namespace ORVANE {
namespace Matrix {

class OvEigenValueSolverCore : public OvEigenValueSolverCoreI<double> {
 public:
  explicit OvEigenValueSolverCore(int nThreads)
      : m_solver(new Eigen::EigenSolver<Eigen::MatrixXd>()), m_threads(nThreads) {}

  void compute(const OvDenseMatrixI<double>& A, bool vectors) override {
    OvHandOverThreads(OvHandOver::Plain, m_threads);
    const OvDenseMap a = OvReadDense(A);
    OvCheckSquare(a.rows(), a.cols());
    m_computed = false;
    m_solver->compute(a, vectors);
    m_computed = true;
    m_withVectors = vectors;
  }

  // Kept at one address while the order stays the same.
  std::complex<double>* eigenvalues() override {
    OvCheckComputed(m_computed);
    m_values = m_solver->eigenvalues();
    return m_values.data();
  }

  // A new array on every call: the previous one is released.
  std::complex<double>* eigenvectors() override {
    OvCheckComputed(m_computed);
    OV_CHECK(m_withVectors, "The eigenvectors were not computed");
    Eigen::MatrixXcd vectors = m_solver->eigenvectors();
    m_vectors.swap(vectors);
    return m_vectors.data();
  }

 private:
  std::unique_ptr<Eigen::EigenSolver<Eigen::MatrixXd>> m_solver;
  Eigen::VectorXcd m_values;
  Eigen::MatrixXcd m_vectors;
  int m_threads;
  bool m_computed = false;
  bool m_withVectors = false;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
