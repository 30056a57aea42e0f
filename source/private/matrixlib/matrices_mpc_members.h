/*
 * Turns calls on an MPC handle into the same calls on the core held by its cell. The first two
 * constructors build a new cell and core, while copying and assigning point a handle at an
 * existing cell. Handles that share a cell therefore work on one core, and a reorder or tolerance
 * set through one of them reaches the others. Forwarded calls go through OvCoreOf, which checks
 * that both the cell and the core exist.
 */
#ifndef OV_MATRICES_MPC_MEMBERS_H
#define OV_MATRICES_MPC_MEMBERS_H

// MPC<T, I>: every member forwards to the constraint core in the shared cell. Each instance is
// compiled in a translation unit of its own (matrices_mpc_<T>_<I>.cpp).

#include "OvMPC.h"
#include "matrices_shared_handles.h"
#include "matrixlib/applympcscore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
MPC<T, I>::MPC(const std::vector<Row>& rows, const std::vector<T>& rhs, OvMatrixType type,
               const std::vector<int>& preferredSlave)
    : pimpl(new Cell()) {
  try {
    pimpl->core = new Core(rows, rhs, type, preferredSlave);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the new cell has to
    // be freed here. The bare throw then passes the original exception on to the caller.
    delete pimpl;
    throw;
  }
}

template <class T, class I>
MPC<T, I>::MPC() : pimpl(new Cell()) {
  pimpl->core = new Core();
}

template <class T, class I>
MPC<T, I>::MPC(const MPC& other) : pimpl(Cell::Acquire(other.pimpl)) {}

template <class T, class I>
MPC<T, I>& MPC<T, I>::operator=(const MPC& other) {
  // The source cell is acquired before the own one is released, so assigning a handle to itself
  // does not drop its cell too early.
  detail::OvShareCell(pimpl, other.pimpl);
  return *this;
}

template <class T, class I>
MPC<T, I>::~MPC() {
  Cell::Release(pimpl);
}

template <class T, class I>
int MPC<T, I>::MasterSlaveSelection(bool preOrder, EliminationOrder order) {
  return detail::OvCoreOf(*this).MasterSlaveSelection(preOrder, order);
}

template <class T, class I>
void MPC<T, I>::RowReorder() {
  detail::OvCoreOf(*this).RowReorder();
}

template <class T, class I>
void MPC<T, I>::CuthillMckeeForCoeffInput(ReorderType type) {
  detail::OvCoreOf(*this).CuthillMckeeForCoeffInput(type);
}

template <class T, class I>
void MPC<T, I>::applyReorder(MPCReorderMethod method) {
  detail::OvCoreOf(*this).applyReorder(method);
}

template <class T, class I>
void MPC<T, I>::CuthillMckeeForDense(ReorderType type) {
  detail::OvCoreOf(*this).CuthillMckeeForDense(type);
}

template <class T, class I>
void MPC<T, I>::RebuildCoeffMatrix(std::vector<Row>& rows, std::vector<T>& rhs) {
  detail::OvCoreOf(*this).RebuildCoeffMatrix(rows, rhs);
}

template <class T, class I>
void MPC<T, I>::RebuildCoeffMatrix(std::vector<Row>& rows) {
  detail::OvCoreOf(*this).RebuildCoeffMatrix(rows);
}

// The blocks are double even when T is float. S is a mutable reference: OvBuildTransformation,
// which takes these arguments plus a tolerance, overwrites S with its inverse and fills Tm with
// the product. For n = 2 and m = 3 it requires at least 4 values in S and 6 in both B and Tm.
template <class T, class I>
void MPC<T, I>::buildTsm(const std::vector<double>& B, double ratio, int nnzB, int nnzS, int n, int m,
                         std::vector<double>& S, std::vector<double>& Tm) {
  detail::OvCoreOf(*this).buildTsm(B, ratio, nnzB, nnzS, n, m, S, Tm);
}

template <class T, class I>
void MPC<T, I>::setTolerance(T value) {
  detail::OvCoreOf(*this).setTolerance(value);
}

template <class T, class I>
T MPC<T, I>::getTolerance() {
  return detail::OvCoreOf(*this).getTolerance();
}

template <class T, class I>
std::vector<I> MPC<T, I>::getSlaveDof() {
  return detail::OvCoreOf(*this).getSlaveDof();
}

template <class T, class I>
std::vector<I> MPC<T, I>::getMasterDof() {
  return detail::OvCoreOf(*this).getMasterDof();
}

template <class T, class I>
std::vector<I> MPC<T, I>::getSPCDof() {
  return detail::OvCoreOf(*this).getSPCDof();
}

template <class T, class I>
std::vector<T> MPC<T, I>::getRhsVec() {
  return detail::OvCoreOf(*this).getRhsVec();
}

}  // namespace Matrix
}  // namespace ORVANE

#endif
