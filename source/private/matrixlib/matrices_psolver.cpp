// Public PARDISO solver handle: forwards to its core in the shared cell.

#include "OvPSolver.h"
#include "matrices_shared_handles.h"
#include "vizuzaro/ovlindirectsolver/ovpsolvercore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
OvPSolver<T, I>::OvPSolver() : pimpl(new Cell()) {
  pimpl->core = new OvPSolverCore<T, I>();
}

template <class T, class I>
OvPSolver<T, I>::OvPSolver(const OvPSolver& other) : pimpl(Cell::Acquire(other.pimpl)) {}

// Both handles end up on one cell, so a later factorize through either one also changes what the
// other solves with.
template <class T, class I>
OvPSolver<T, I>& OvPSolver<T, I>::operator=(const OvPSolver& other) {
  detail::OvShareCell(pimpl, other.pimpl);
  return *this;
}

template <class T, class I>
OvPSolver<T, I>::~OvPSolver() {
  Cell::Release(pimpl);
}

template <class T, class I>
int OvPSolver<T, I>::factorize(const T* a, const I* ia, const I* ja, I n, I nnz,
                               const OvPsolverInputType& type) {
  return detail::OvCoreOf(*this).factorize(a, ia, ja, n, nnz, type);
}

// The unnamed entry count is ignored and the length of a is used instead. If a holds 5 values and
// the caller passes 7, the core gets 5. The vector a must therefore hold exactly the matrix
// entries, with no spare room at its end.
template <class T, class I>
int OvPSolver<T, I>::factorize(std::vector<T>& a, std::vector<I>& ia, std::vector<I>& ja, I n, I,
                               OvPsolverInputType type) {
  return detail::OvCoreOf(*this).factorize(a.data(), ia.data(), ja.data(), n,
                                           static_cast<I>(a.size()), type);
}

// The matrix arrays are passed again because PARDISO takes them in its solve phase too. They
// should describe the matrix that was factorized. Of the arguments, only b can be written.
template <class T, class I>
int OvPSolver<T, I>::backSubstitute(const T* a, const I* ia, const I* ja, T* b, I n) const {
  return detail::OvCoreOf(*this).backSubstitute(a, ia, ja, b, n);
}

// No length is checked here: b must have room for the n values that the core is told about.
template <class T, class I>
int OvPSolver<T, I>::backSubstitute(const std::vector<T>& a, const std::vector<I>& ia,
                                    const std::vector<I>& ja, T* b, I n) const {
  return detail::OvCoreOf(*this).backSubstitute(a.data(), ia.data(), ja.data(), b, n);
}

template <class T, class I>
int OvPSolver<T, I>::GetErrFlag() const {
  return detail::OvCoreOf(*this).GetErrFlag();
}

template <class T, class I>
std::string OvPSolver<T, I>::GetErrorText() const {
  return detail::OvCoreOf(*this).GetErrorText();
}

template class OvPSolver<double, int>;

}  // namespace Matrix
}  // namespace ORVANE
