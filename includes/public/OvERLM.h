#ifndef OV_PUBLIC_OVERLM_H
#define OV_PUBLIC_OVERLM_H

// OvERLM<T, int>: k eigenpairs of K x = lambda M x nearest a shift sigma >= 0 by the explicitly
// restarted Lanczos method on (K - sigma M)^-1 M, over the host's mass operator (y = M x) and
// shift-invert operator (OvInverseBaseCore::Solve). Needs k < m <= n and at least one pass.
// tol is relative: a Ritz value theta is converged when its residual estimate falls below
// tol |theta|. compute reports nothing; eigenValues gives lambda = 1 / theta + sigma (entries
// without a usable Ritz value stay as they were, NaN in a vector it sized itself) and
// eigenVectors the M-normalised Ritz vectors. Both operators stay the host's. Copies share one core.

#include "OvDenseMatrix.h"
#include "OvDenseVector.h"
#include "OvEigenSolverEnums.h"
#include "OvInverseBaseCore.h"
#include "OvMVBaseCore.h"
#include "OvSharedCell.h"
#include "OvTypes.h"

template <class T>
class OvERLMCore;

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OV_API OvERLM {
 public:
  using Cell = OvSharedCell<::OvERLMCore<T>>;

  OvERLM(T sigma, int n, int k, int m, ReOrthType reOrth, T tol, int maxRestarts, bool print,
         const OvInverseBaseCore<T, I>* inverse, const ::OvMVBaseCore<T, I>* mv);
  OvERLM(const OvERLM& other);
  OvERLM& operator=(const OvERLM& other);
  virtual ~OvERLM();

  void compute();
  void eigenValues(OvDenseVector<T>& eigenVals);
  void eigenVectors(OvDenseMatrix<T>& eigenVecs);

  // The cell shared by every copy of this handle.
  Cell* pimpl;
};

extern template class OvERLM<double, int>;
extern template class OvERLM<float, int>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
