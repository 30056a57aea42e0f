// CuthillMckeeDense<double, int>: the public handle forwards to the stateless reordering core.
#include "OvCuthillMckeeDense.h"
#include "matrices_shared_handles.h"
#include "matrixlib/cuthill_mckeecore.h"
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
CuthillMckeeDense<T, I>::CuthillMckeeDense() : pimpl(new Cell()) {
  pimpl->core = new CuthillMckeeCore();
}

// A copy does not clone the core: it acquires the other handle's cell, and the destructor releases
// it again, so the two calls have to stay paired.
template <class T, class I>
CuthillMckeeDense<T, I>::CuthillMckeeDense(const CuthillMckeeDense& other) : pimpl(Cell::Acquire(other.pimpl)) {}

template <class T, class I>
CuthillMckeeDense<T, I>& CuthillMckeeDense<T, I>::operator=(const CuthillMckeeDense& other) {
  detail::OvShareCell(pimpl, other.pimpl);
  return *this;
}

template <class T, class I>
CuthillMckeeDense<T, I>::~CuthillMckeeDense() {
  Cell::Release(pimpl);
}

template <class T, class I>
void CuthillMckeeDense<T, I>::ApplyCuthillMckeeDirectReorder(OvDenseMatrix<double>& A, std::vector<double>& rhs,
                                                             ReorderType type) {
  // The result is dropped because the reordering below is a static function and uses no instance;
  // this line just puts the handle through the same core access as A.
  detail::OvCoreOf(*this);
  CuthillMckeeCore::ApplyDirectReorder(detail::OvCoreOf(A), rhs, type);
}

template class CuthillMckeeDense<double, int>;

}  // namespace Matrix
}  // namespace ORVANE
