#ifndef OV_PUBLIC_OVIRLM_H
#define OV_PUBLIC_OVIRLM_H

// OvIRLM<double, int>: k eigenpairs of K x = lambda M x near a shift sigma by the implicitly
// restarted Lanczos method on (K - sigma M)^-1 M with a basis of m vectors (k < m <= n, or
// k = m = n), over the host's mass operator (y = M x) and shift-invert operator
// (OvInverseBaseCore::Solve). SelectionRule picks the wanted Ritz values (Magnitude: nearest
// sigma), TridiagSolverType how the projected matrix is solved, AnalysisType the back-transform
// (ShiftInvert lambda = 1 / theta + sigma; IndefiniteB lambda = sigma theta / (theta - 1), sigma > 0).
// compute returns 1 when all k converged, 25 when the iteration limit (or a split of the projected
// matrix) ends it with fewer, 39 when no start vector can be found. eigenValues and eigenVectors
// give the converged pairs (eigenvectors of unit M-norm, or unit 2-norm with Normalized).
// Both operators stay the host's. Copies share one core.

#include "OvDenseMatrix.h"
#include "OvDenseVector.h"
#include "OvEigenSolverEnums.h"
#include "OvInverseBaseCore.h"
#include "OvMVBaseCore.h"
#include "OvSharedCell.h"
#include "OvTypes.h"

class OvIRLMCore;

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OV_API OvIRLM {
 public:
  using Cell = OvSharedCell<::OvIRLMCore>;

  OvIRLM(double sigma, int n, int k, int m, ReOrthType reOrth, double tol, int maxIter, SelectionRule rule,
         TridiagSolverType tridiagSolver, AnalysisType analysis, bool print, const OvInverseBaseCore<T, I>* inverse,
         const ::OvMVBaseCore<T, I>* mv);
  OvIRLM(const OvIRLM& other);
  OvIRLM& operator=(const OvIRLM& other);
  virtual ~OvIRLM();

  int compute();
  void eigenValues(OvDenseVector<T>& eigenVals);
  void eigenVectors(OvDenseMatrix<T>& eigenVecs, OutPutEigenVecType type);

  // The cell shared by every copy of this handle.
  Cell* pimpl;
};

extern template class OvIRLM<double, int>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
