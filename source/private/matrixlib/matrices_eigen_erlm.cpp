// Public explicitly restarted Lanczos handle: forwards to the core in its shared cell.

#include <memory>

#include "OvERLM.h"
#include "matrices_shared_handles.h"
#include "oveigensolver/overlmcore.h"

namespace ORVANE {
namespace Matrix {

// Arguments are checked before anything is allocated. The unique_ptr then holds the core until the
// cell exists, so a failing cell allocation does not leak it.
template <class T, class I>
OvERLM<T, I>::OvERLM(T sigma, int n, int k, int m, ReOrthType reOrth, T tol, int maxRestarts, bool print,
                     const OvInverseBaseCore<T, I>* inverse, const ::OvMVBaseCore<T, I>* mv)
    : pimpl(nullptr) {
  ::OvERLMCore<T>::CheckArguments(sigma, n, k, m, maxRestarts);
  std::unique_ptr<::OvERLMCore<T>> core(
      new ::OvERLMCore<T>(sigma, n, k, m, reOrth, tol, maxRestarts, print, inverse, mv));
  pimpl = new Cell();
  pimpl->core = core.release();
}

// The copy shares the cell, so both handles work on one core and a compute() through either is
// seen by the other.
template <class T, class I>
OvERLM<T, I>::OvERLM(const OvERLM& other) : pimpl(Cell::Acquire(other.pimpl)) {}

template <class T, class I>
OvERLM<T, I>& OvERLM<T, I>::operator=(const OvERLM& other) {
  detail::OvShareCell(pimpl, other.pimpl);
  return *this;
}

template <class T, class I>
OvERLM<T, I>::~OvERLM() {
  Cell::Release(pimpl);
}

template <class T, class I>
void OvERLM<T, I>::compute() {
  detail::OvCoreOf(*this).compute();
}

// The core writes straight into the core of eigenVals, which must therefore exist before the call.
template <class T, class I>
void OvERLM<T, I>::eigenValues(OvDenseVector<T>& eigenVals) {
  detail::OvCoreOf(*this).eigenValues(detail::OvCoreOf(eigenVals));
}

template <class T, class I>
void OvERLM<T, I>::eigenVectors(OvDenseMatrix<T>& eigenVecs) {
  detail::OvCoreOf(*this).eigenVectors(detail::OvCoreOf(eigenVecs));
}

// Only these two instances are generated here; the core is built from T alone, without the index
// type.
template class OvERLM<double, int>;
template class OvERLM<float, int>;

}  // namespace Matrix
}  // namespace ORVANE
