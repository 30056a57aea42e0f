// The dense eigenvalue solver over Eigen's EigenSolver.

#include "OvDenseSolvers.h"
#include "vizuzaro/ovsolvershell/ovdenseeigencore.h"
#include "vizuzaro/ovsolvershell/ovshellhandle.h"

namespace ORVANE {
namespace Matrix {

// ---- the eigenvalue solver
template <class T>
OvDenseEigenValueSolver<T>::OvDenseEigenValueSolver(int nThreads) {
  // Fills the core of a cell that the base class must have created before this body runs.
  this->pimpl->core = new OvEigenValueSolverCore(nThreads);
}
// The flag goes to the core unchanged. Pass true if eigenvectors() is to be called later, because
// Eigen computes the vectors only on request.
template <class T>
void OvDenseEigenValueSolver<T>::compute(const OvDenseMatrixI<T>& A, bool computeEigenvectors) {
  detail::OvShellCore<OvEigenValueSolverCoreI<T>>(*this).compute(A, computeEigenvectors);
}
// Complex because a real unsymmetric matrix can have conjugate pairs: the rows (0, -2) and (2, 0)
// give 2i and -2i.
template <class T>
std::complex<T>* OvDenseEigenValueSolver<T>::eigenvalues() {
  return detail::OvShellCore<OvEigenValueSolverCoreI<T>>(*this).eigenvalues();
}
template <class T>
std::complex<T>* OvDenseEigenValueSolver<T>::eigenvectors() {
  return detail::OvShellCore<OvEigenValueSolverCoreI<T>>(*this).eigenvectors();
}

template class OvShellHandle<OvEigenValueSolverCoreI<double>>;
template class OvDenseEigenValueSolver<double>;

}  // namespace Matrix
}  // namespace ORVANE
