// Public multifrontal solver handle: forwards to its core in the shared cell.

#include "OvCOOMatrix.h"
#include "OvMultiFontalSolver.h"
#include "matrices_shared_handles.h"
#include "platform/ovcheck.h"
#include "vizuzaro/ovlindirectsolver/ovmultifrontalsolvercore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
OvMultiFontalSolver<T, I>::OvMultiFontalSolver() : pimpl(new Cell()) {
  pimpl->core = new OvMultiFrontalSolverCore<T, I>();
}

// A copy takes no new factorization core. It acquires the other handle's cell, so a compute
// through either handle replaces what both of them solve with.
template <class T, class I>
OvMultiFontalSolver<T, I>::OvMultiFontalSolver(const OvMultiFontalSolver& other)
    : pimpl(Cell::Acquire(other.pimpl)) {}

template <class T, class I>
OvMultiFontalSolver<T, I>& OvMultiFontalSolver<T, I>::operator=(const OvMultiFontalSolver& other) {
  detail::OvShareCell(pimpl, other.pimpl);
  return *this;
}

template <class T, class I>
OvMultiFontalSolver<T, I>::~OvMultiFontalSolver() {
  Cell::Release(pimpl);
}

template <class T, class I>
void OvMultiFontalSolver<T, I>::setMatInputType(OvMumpsInputType t) {
  detail::OvCoreOf(*this).setMatInputType(t);
}

// The unnamed fifth argument is ignored; only n and nz reach the core. The method can be const
// although it changes the core, because the handle itself only holds a pointer to the cell.
template <class T, class I>
int OvMultiFontalSolver<T, I>::compute(T* a, I* irn, I* jcn, I n, I, I nz) const {
  return detail::OvCoreOf(*this).compute(a, irn, jcn, n, nz);
}

// Only a coordinate matrix hands MUMPS row and column arrays of nonZeros() entries each; the
// compressed forms' outer array is shorter and means something else.
template <class T, class I>
void OvMultiFontalSolver<T, I>::compute(OvSparseMatrixI<T, I>& A) const {
  auto& core = detail::OvCoreOf(*this);
  // The check looks at the object's real type, since the base reference A could be any storage
  // form. After a refusal the method returns before it touches the arrays.
  if (!dynamic_cast<OvCOOMatrix<T, I>*>(&A)) {
    core.Refuse("The multifrontal solver takes a coordinate matrix only");
    return;
  }
  // In coordinate form the outer array holds the row indices and the inner array the column
  // indices, which gives the order the core expects. The core's int result is dropped here, so
  // callers of this overload have to ask GetErrFlag.
  T* values = A.valuePtr();
  I* rows = A.outerIndexPtr();
  I* cols = A.innerIndexPtr();
  core.compute(values, rows, cols, static_cast<I>(A.rows()), static_cast<I>(A.nonZeros()));
}

template <class T, class I>
int OvMultiFontalSolver<T, I>::Solve(T* rhs) const {
  return detail::OvCoreOf(*this).Solve(rhs);
}

template <class T, class I>
void OvMultiFontalSolver<T, I>::Solve(OvDenseVectorI<T>& b) const {
  auto& core = detail::OvCoreOf(*this);
  // The length is compared only once a factorization exists. Before that the call still goes on to
  // the core, which has to deal with the missing factorization itself.
  OV_CHECK(!core.IsFactorized() || b.size() == static_cast<OvUInt64>(core.Order()),
           "The vector size does not match the matrix size");
  core.Solve(b.data());
}

template <class T, class I>
int OvMultiFontalSolver<T, I>::GetErrFlag() const {
  return detail::OvCoreOf(*this).GetErrFlag();
}

template <class T, class I>
std::string OvMultiFontalSolver<T, I>::GetErrorText() const {
  return detail::OvCoreOf(*this).GetErrorText();
}

template class OvMultiFontalSolver<double, int>;

}  // namespace Matrix
}  // namespace ORVANE
