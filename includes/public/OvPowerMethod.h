#ifndef OV_PUBLIC_OVPOWERMETHOD_H
#define OV_PUBLIC_OVPOWERMETHOD_H

// OvPowerMethod<T, int>: eigenpairs of K x = lambda M x near a shift sigma by power iterations on
// (K - sigma M)^-1 M, over the host's mass operator (OvMVBaseCore::Apply, y = M x) and
// shift-invert operator (OvInverseBaseCore::Solve and, for the Rayleigh-quotient iteration,
// SolveShifted). The variant is chosen by PowerMethodType:
//   FullPowerMethod    all n eigenpairs (fullEigenValues, fullEigenVectors); prints its
//                      matrices on every step, and a "step " line when the print flag is set;
//   SinglePowerMethod  one eigenpair by inverse iteration (singleEigenValue, singleEigenVector);
//   RayQuoPowerMethod  one eigenpair by Rayleigh-quotient iteration (same accessors).
// compute returns 1 converged, 25 iteration limit reached, 39 an iterate vanished, 34 an unknown
// variant or a negative iteration limit. Both operators stay the host's; null pointers and n < 1
// are refused at construction. Copies share one core.

#include "OvDenseMatrix.h"
#include "OvDenseVector.h"
#include "OvEigenSolverEnums.h"
#include "OvInverseBaseCore.h"
#include "OvMVBaseCore.h"
#include "OvSharedCell.h"
#include "OvTypes.h"

template <class T, class I>
class OvPowerMethodCore;

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OV_API OvPowerMethod {
 public:
  using Cell = OvSharedCell<::OvPowerMethodCore<T, I>>;

  OvPowerMethod(T sigma, int n, T tol, int maxIter, PowerMethodType type, bool print,
                OvInverseBaseCore<T, I>* inverse, const ::OvMVBaseCore<T, I>* mv);
  OvPowerMethod(const OvPowerMethod& other);
  OvPowerMethod& operator=(const OvPowerMethod& other);
  virtual ~OvPowerMethod();

  int compute();

  // Full method: lambda_i = 1 / R(i, i) + sigma (an empty vector is sized n) and the eigenvectors
  // (column j belongs to eigenvalue j).
  void fullEigenValues(OvDenseVector<T>& values);
  void fullEigenVectors(OvDenseMatrix<T>& vectors);

  // Single-vector methods: the eigenvalue (NaN before a converged compute) and the normalised
  // eigenvector; the vector forms size an empty vector 1, the matrix form an empty matrix n x 1.
  void singleEigenValue(T& value);
  void singleEigenValue(OvDenseVector<T>& value);
  void singleEigenVector(OvDenseVector<T>& vector);
  void singleEigenVector(OvDenseMatrix<T>& vectors);

  // The cell shared by every copy of this handle.
  Cell* pimpl;
};

extern template class OvPowerMethod<double, int>;
extern template class OvPowerMethod<float, int>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
