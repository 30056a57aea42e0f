#ifndef OV_VIZUZARO_OVSHELLHANDLE_H
#define OV_VIZUZARO_OVSHELLHANDLE_H

// Definitions behind the shell handles: the shared cell, reaching the core, and the adoption of
// a new core by New. Included only by the library's shell sources.

#include <memory>

#include "OvSolverShell.h"
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {

template <class CoreI>
OvShellHandle<CoreI>::OvShellHandle() : pimpl(new Cell()) {}

template <class CoreI>
OvShellHandle<CoreI>::OvShellHandle(const OvShellHandle& other) : pimpl(Cell::Acquire(other.pimpl)) {}

template <class CoreI>
OvShellHandle<CoreI>& OvShellHandle<CoreI>::operator=(const OvShellHandle& other) {
  Cell* shared = Cell::Acquire(other.pimpl);
  Cell::Release(pimpl);
  pimpl = shared;
  return *this;
}

template <class CoreI>
OvShellHandle<CoreI>::~OvShellHandle() {
  Cell::Release(pimpl);
}

namespace detail {

// The core behind a shell handle, as the interface Core (a handle made by New always has one).
template <class Core, class Handle>
Core& OvShellCore(const Handle& h) {
  OV_CHECK(h.pimpl && h.pimpl->core, "this->pimpl->core");
  return static_cast<Core&>(*h.pimpl->core);
}

// New: the core first, then the handle, then the core moves into the handle's cell; a failed
// allocation of the handle destroys the core.
template <class Handle, class Core, class... Args>
std::unique_ptr<Handle> OvNewShell(Handle* (*make)(), Args&&... args) {
  std::unique_ptr<Core> core(new Core(std::forward<Args>(args)...));
  std::unique_ptr<Handle> handle(make());
  handle->pimpl->core = core.release();
  return handle;
}

}  // namespace detail
}  // namespace Matrix
}  // namespace ORVANE

#endif
