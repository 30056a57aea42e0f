#ifndef OV_MATRICES_SHARED_HANDLES_H
#define OV_MATRICES_SHARED_HANDLES_H

// Pieces the solver and preconditioner handles share: reaching the core behind a handle, and
// re-pointing a handle at another handle's shared cell.

#include <iostream>

#include "OvSharedCell.h"
#include "platform/ovcheck.h"
#include "ovruntime/ovoutput.h"

namespace ORVANE {
namespace Matrix {
namespace detail {

template <class Handle>
bool OvHasCore(const Handle& h) {
  return h.pimpl && h.pimpl->core;
}

// The core behind a handle (matrix, vector, solver or preconditioner); a handle without one
// fails the check.
template <class Handle>
auto& OvCoreOf(const Handle& h) {
  OV_CHECK(OvHasCore(h), "this->pimpl->core");
  return *h.pimpl->core;
}

// Copy assignment of a sharing handle: take the source's cell, give up the own one.
template <class Core>
void OvShareCell(OvSharedCell<Core>*& target, OvSharedCell<Core>* source) {
  OvSharedCell<Core>* shared = OvSharedCell<Core>::Acquire(source);
  OvSharedCell<Core>::Release(target);
  target = shared;
}

// Printed when a kind-specific operation finds a core of another kind.
inline void OvPrintNotDerived() {
  OvPrint() << "The class isn't derived from the base of OvLinSolver class!" << std::endl;
}

}  // namespace detail
}  // namespace Matrix
}  // namespace ORVANE

#endif
