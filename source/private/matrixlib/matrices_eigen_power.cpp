// Public power-method handle: forwards to the core in its shared cell.

#include <memory>

#include "OvPowerMethod.h"
#include "matrices_shared_handles.h"
#include "oveigensolver/ovpowermethodcore.h"

namespace ORVANE {
namespace Matrix {

// No argument is tested here before the core constructor runs. pimpl starts as null and is set
// only once the core exists, and the unique_ptr frees the core if the cell allocation throws.
template <class T, class I>
OvPowerMethod<T, I>::OvPowerMethod(T sigma, int n, T tol, int maxIter, PowerMethodType type, bool print,
                                   OvInverseBaseCore<T, I>* inverse, const ::OvMVBaseCore<T, I>* mv)
    : pimpl(nullptr) {
  std::unique_ptr<::OvPowerMethodCore<T, I>> core(
      new ::OvPowerMethodCore<T, I>(sigma, n, tol, maxIter, type, print, inverse, mv));
  pimpl = new Cell();
  pimpl->core = core.release();
}

// Shares the cell of other, so results computed through one handle can be read through the other.
template <class T, class I>
OvPowerMethod<T, I>::OvPowerMethod(const OvPowerMethod& other) : pimpl(Cell::Acquire(other.pimpl)) {}

template <class T, class I>
OvPowerMethod<T, I>& OvPowerMethod<T, I>::operator=(const OvPowerMethod& other) {
  detail::OvShareCell(pimpl, other.pimpl);
  return *this;
}

template <class T, class I>
OvPowerMethod<T, I>::~OvPowerMethod() {
  Cell::Release(pimpl);
}

// Passes the core's integer result back unchanged.
template <class T, class I>
int OvPowerMethod<T, I>::compute() {
  return detail::OvCoreOf(*this).compute();
}

template <class T, class I>
void OvPowerMethod<T, I>::fullEigenValues(OvDenseVector<T>& values) {
  detail::OvCoreOf(*this).fullEigenValues(detail::OvCoreOf(values));
}

template <class T, class I>
void OvPowerMethod<T, I>::fullEigenVectors(OvDenseMatrix<T>& vectors) {
  detail::OvCoreOf(*this).fullEigenVectors(detail::OvCoreOf(vectors));
}

// The scalar overload hands value to the core directly, so it needs no vector handle. The overload
// below unwraps a vector instead, and that vector must already have a core.
template <class T, class I>
void OvPowerMethod<T, I>::singleEigenValue(T& value) {
  detail::OvCoreOf(*this).singleEigenValue(value);
}

template <class T, class I>
void OvPowerMethod<T, I>::singleEigenValue(OvDenseVector<T>& value) {
  detail::OvCoreOf(*this).singleEigenValue(detail::OvCoreOf(value));
}

template <class T, class I>
void OvPowerMethod<T, I>::singleEigenVector(OvDenseVector<T>& vector) {
  detail::OvCoreOf(*this).singleEigenVector(detail::OvCoreOf(vector));
}

// Overloaded on the container: a vector argument selects the method above and a matrix this one,
// and each passes its own core type on.
template <class T, class I>
void OvPowerMethod<T, I>::singleEigenVector(OvDenseMatrix<T>& vectors) {
  detail::OvCoreOf(*this).singleEigenVector(detail::OvCoreOf(vectors));
}

template class OvPowerMethod<double, int>;
template class OvPowerMethod<float, int>;

}  // namespace Matrix
}  // namespace ORVANE
