#ifndef OV_VIZUZARO_OVSHELLHANDLE_H
#define OV_VIZUZARO_OVSHELLHANDLE_H

// Definitions behind the shell handles: the shared cell, reaching the core, and the adoption of
// a new core by New. Included only by the library's shell sources.

#include <memory>

#include "OvDenseSolvers.h"
#include "OvSolverShell.h"
#include "OvSparseShellSolvers.h"
#include "vizuzaro/ovsolvershell/ovshellcorei.h"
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

// The operations every dense shell forwards.
template <class Family, class T>
void OvDenseShell<Family, T>::compute(const M& A) {
  detail::OvShellCore<OvDenseShellCoreI<T>>(*this).compute(A);
}
template <class Family, class T>
T* OvDenseShell<Family, T>::Solve(const M& A, const V& b) {
  return detail::OvShellCore<OvDenseShellCoreI<T>>(*this).Solve(A, b);
}
template <class Family, class T>
T* OvDenseShell<Family, T>::Solve(const V& b) {
  return detail::OvShellCore<OvDenseShellCoreI<T>>(*this).Solve(b);
}
template <class Family, class T>
OvDenseVector<T> OvDenseShell<Family, T>::OvSolve(const M& A, const V& b) const {
  return detail::OvShellCore<OvDenseShellCoreI<T>>(*this).OvSolve(A, b);
}
template <class Family, class T>
OvDenseVector<T> OvDenseShell<Family, T>::OvSolve(const V& b) const {
  return detail::OvShellCore<OvDenseShellCoreI<T>>(*this).OvSolve(b);
}

// The operations every sparse shell forwards, and the iterative settings.
template <class Family, class T, class I>
void OvSparseShell<Family, T, I>::compute(const M& A) {
  detail::OvShellCore<OvSparseShellCoreI<T, I>>(*this).compute(A);
}
template <class Family, class T, class I>
T* OvSparseShell<Family, T, I>::Solve(const M& A, const V& b) {
  return detail::OvShellCore<OvSparseShellCoreI<T, I>>(*this).Solve(A, b);
}
template <class Family, class T, class I>
T* OvSparseShell<Family, T, I>::Solve(const V& b) {
  return detail::OvShellCore<OvSparseShellCoreI<T, I>>(*this).Solve(b);
}
template <class Family, class T, class I>
const OvDenseVector<T> OvSparseShell<Family, T, I>::OvSolve(const M& A, const V& b) const {
  return detail::OvShellCore<OvSparseShellCoreI<T, I>>(*this).OvSolve(A, b);
}
template <class Family, class T, class I>
const OvDenseVector<T> OvSparseShell<Family, T, I>::OvSolve(const V& b) const {
  return detail::OvShellCore<OvSparseShellCoreI<T, I>>(*this).OvSolve(b);
}
template <class Family, class T, class I>
void OvSparseShell<Family, T, I>::AnalyzePatternOf(const M& A) {
  detail::OvShellCore<OvSparseShellCoreI<T, I>>(*this).analyzePattern(A);
}
template <class Family, class T, class I>
void OvSparseShell<Family, T, I>::SetMaxIterationStepOf(OvInt64 n) {
  detail::OvShellCore<OvSparseIterShellCoreI<T, I>>(*this).SetMaxIterationStep(n);
}
template <class Family, class T, class I>
int OvSparseShell<Family, T, I>::GetMaxIterationStepOf() const {
  return static_cast<int>(detail::OvShellCore<const OvSparseIterShellCoreI<T, I>>(*this).GetMaxIterationStep());
}
template <class Family, class T, class I>
void OvSparseShell<Family, T, I>::SetToleranceOf(double tol) {
  detail::OvShellCore<OvSparseIterShellCoreI<T, I>>(*this).SetTolerance(tol);
}
template <class Family, class T, class I>
double OvSparseShell<Family, T, I>::GetToleranceOf() const {
  return detail::OvShellCore<const OvSparseIterShellCoreI<T, I>>(*this).GetTolerance();
}
template <class Family, class T, class I>
const OvDenseVector<T> OvSparseShell<Family, T, I>::SolveWithGuessOf(const V& b, const V& x0) const {
  return detail::OvShellCore<OvSparseIterShellCoreI<T, I>>(*this).SolveWithGuess(b, x0);
}

}  // namespace Matrix
}  // namespace ORVANE

#endif
