// Public implicitly restarted Lanczos handle: forwards to the core in its shared cell.

#include <memory>

#include "OvIRLM.h"
#include "matrices_shared_handles.h"
#include "oveigensolver/ovirlmcore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
OvIRLM<T, I>::OvIRLM(double sigma, int n, int k, int m, ReOrthType reOrth, double tol, int maxIter,
                     SelectionRule rule, TridiagSolverType tridiagSolver, AnalysisType analysis, bool print,
                     const OvInverseBaseCore<T, I>* inverse, const ::OvMVBaseCore<T, I>* mv)
    : pimpl(nullptr) {
  // Runs before the core is built. With IndefiniteB a sigma of 0 or -1 is rejected and 0.5 passes;
  // for the other analysis types sigma is not restricted here.
  OV_CHECK(analysis != IndefiniteB || sigma > 0.0, "sigma can not be zero for the AnalysisType::IndefiniteB");
  std::unique_ptr<::OvIRLMCore> core(new ::OvIRLMCore(sigma, n, k, m, reOrth, tol, maxIter, rule, tridiagSolver,
                                                      analysis, print, inverse, mv));
  // The cell is allocated while the unique_ptr still owns the core, and release() follows once
  // there is a cell to take it.
  pimpl = new Cell();
  pimpl->core = core.release();
}

template <class T, class I>
OvIRLM<T, I>::OvIRLM(const OvIRLM& other) : pimpl(Cell::Acquire(other.pimpl)) {}

template <class T, class I>
OvIRLM<T, I>& OvIRLM<T, I>::operator=(const OvIRLM& other) {
  // Afterwards both handles refer to the same core, so no solver state is duplicated.
  detail::OvShareCell(pimpl, other.pimpl);
  return *this;
}

template <class T, class I>
OvIRLM<T, I>::~OvIRLM() {
  Cell::Release(pimpl);
}

template <class T, class I>
int OvIRLM<T, I>::compute() {
  return detail::OvCoreOf(*this).compute();
}

template <class T, class I>
void OvIRLM<T, I>::eigenValues(OvDenseVector<T>& eigenVals) {
  detail::OvCoreOf(*this).eigenValues(detail::OvCoreOf(eigenVals));
}

// eigenVecs needs a core of its own already; type goes through unchanged for the core to
// interpret.
template <class T, class I>
void OvIRLM<T, I>::eigenVectors(OvDenseMatrix<T>& eigenVecs, OutPutEigenVecType type) {
  detail::OvCoreOf(*this).eigenVectors(detail::OvCoreOf(eigenVecs), type);
}

// The core is not a template and sigma and tol are plain double, so double is the one element type
// instantiated.
template class OvIRLM<double, int>;

}  // namespace Matrix
}  // namespace ORVANE
