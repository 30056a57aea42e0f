// OvCOOMatrix<T, I>: the public coordinate matrix forwards to its core; copies share the core's
// cell, and the last handle releases it.
#include <memory>

#include "OvCOOMatrix.h"
#include "matrixlib/ovcoomatrixcore.h"
#include "matrixlib/ovcoovectorcore.h"
#include "matrixlib/ovcscmatrixcore.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {

// Presents a coordinate (triplet) matrix whose data lives in a core object reached through pimpl
// and its cell. Constructors build the core or take a share in another handle's cell, and later
// calls go straight to that core. Because copies refer to one core, a change made through one
// handle is seen through the others. The conversions hand the core of a CSR or CSC target to
// FillCore, which writes the result there.
template <class T, class I>
OvCOOMatrix<T, I>::OvCOOMatrix() : pimpl(detail::OvNewSharedCell(std::make_unique<Core>())) {}

// Both sizes are narrowed to int before the core sees them, so they must fit in an int.
template <class T, class I>
OvCOOMatrix<T, I>::OvCOOMatrix(OvUInt64 rows, OvUInt64 cols)
    : pimpl(detail::OvNewSharedCell(
          std::make_unique<Core>(static_cast<int>(rows), static_cast<int>(cols)))) {}

// Unlike the two-argument constructor, this one passes its size to resize on a default core. The
// unique_ptr owns the core until the cell takes it, so an exception from resize frees it even
// though the destructor does not run for a half-built handle.
template <class T, class I>
OvCOOMatrix<T, I>::OvCOOMatrix(OvUInt64 n) : pimpl(nullptr) {
  auto core = std::make_unique<Core>();
  core->resize(n);
  pimpl = detail::OvNewSharedCell(std::move(core));
}

template <class T, class I>
OvCOOMatrix<T, I>::OvCOOMatrix(const OvCOOMatrix& other)
    : OvSparseMatrixI<T, I>(other), pimpl(detail::OvShareCell(other.pimpl)) {}

template <class T, class I>
OvCOOMatrix<T, I>::~OvCOOMatrix() {
  detail::OvReleaseSharedCell(pimpl);
}

// Assignment makes this handle refer to the other's cell instead of copying entries into its own
// core.
template <class T, class I>
OvCOOMatrix<T, I>& OvCOOMatrix<T, I>::operator=(const OvCOOMatrix& other) {
  detail::OvAssignSharedCell(pimpl, other.pimpl);
  return *this;
}

// ---- the sparse matrix interface ---------------------------------------------------------------

template <class T, class I>
bool OvCOOMatrix<T, I>::isCompressed() {
  return true;
}

// There is nothing to squeeze out of a triplet list, which is also why isCompressed answers with a
// constant. Code written against the sparse interface can call both without a special case.
template <class T, class I>
void OvCOOMatrix<T, I>::makeCompressed() {}

template <class T, class I>
OvUInt64 OvCOOMatrix<T, I>::rows() const {
  // Widening goes through the signed 64-bit type, so a negative count would come out as a huge
  // unsigned one: -1 gives 18446744073709551615.
  return static_cast<OvUInt64>(static_cast<OvInt64>(pimpl->core->m_row));
}

template <class T, class I>
OvUInt64 OvCOOMatrix<T, I>::cols() const {
  return static_cast<OvUInt64>(static_cast<OvInt64>(pimpl->core->m_col));
}

template <class T, class I>
OvUInt64 OvCOOMatrix<T, I>::nonZeros() const {
  return static_cast<OvUInt64>(static_cast<OvInt64>(pimpl->core->nnz));
}

template <class T, class I>
I* OvCOOMatrix<T, I>::outerIndexPtr() {
  // This is the row index of each entry, not the array of row starts that a compressed matrix
  // returns here. Loops over it run to nonZeros(), not to rows() + 1. The pointer is the core's
  // own, so writes through it reach each copy of the handle.
  return pimpl->core->row;
}

template <class T, class I>
const I* OvCOOMatrix<T, I>::outerIndexPtr() const {
  return pimpl->core->row;
}

template <class T, class I>
I* OvCOOMatrix<T, I>::innerIndexPtr() {
  return pimpl->core->col;
}

template <class T, class I>
const I* OvCOOMatrix<T, I>::innerIndexPtr() const {
  return pimpl->core->col;
}

template <class T, class I>
T* OvCOOMatrix<T, I>::valuePtr() {
  return pimpl->core->value;
}

template <class T, class I>
const T* OvCOOMatrix<T, I>::valuePtr() const {
  return pimpl->core->value;
}

// ---- entries
// -----------------------------------------------------------------------------------------

template <class T, class I>
void OvCOOMatrix<T, I>::SetFromVectors(I* row, I* col, T* value, OvUInt64 rows, OvUInt64 cols,
                                       OvUInt64 nnz) {
  pimpl->core->SetFromVectors(row, col, value, rows, cols, nnz);
}

template <class T, class I>
void OvCOOMatrix<T, I>::resize(OvUInt64 n) {
  pimpl->core->resize(n);
}

template <class T, class I>
void OvCOOMatrix<T, I>::push_back(I r, I c, T v) {
  pimpl->core->push_back(r, c, v);
}

template <class T, class I>
void OvCOOMatrix<T, I>::SetValue(OvUInt64 pos, I r, I c, T v) {
  pimpl->core->SetValue(pos, r, c, v);
}

template <class T, class I>
T& OvCOOMatrix<T, I>::operator()(OvUInt64 r, OvUInt64 c) {
  return (*pimpl->core)(r, c);
}

template <class T, class I>
void OvCOOMatrix<T, I>::setIdentity() {
  pimpl->core->setIdentity();
}

// ---- conversions
// ------------------------------------------------------------------------------------

template <class T, class I>
void OvCOOMatrix<T, I>::COO2CSR(OvCSRMatrix<T, I>& target) {
  // Only the target is checked: a CSR or CSC handle can be left without a core by a move, while
  // the constructors here each set up or share one.
  OV_CHECK_CORE(&target);
  pimpl->core->FillCore(*target.pimpl->core, false);
}

template <class T, class I>
void OvCOOMatrix<T, I>::COO2CSC(OvCSCMatrix<T, I>& target) {
  OV_CHECK_CORE(&target);
  pimpl->core->FillCore(*target.pimpl->core, false);
}

template <class T, class I>
void OvCOOMatrix<T, I>::LowerCOO2FullEigenCSR(OvCSRMatrix<T, I>& target) {
  OV_CHECK_CORE(&target);
  // The flag is the only difference from COO2CSR; both fill the same kind of target through
  // FillCore.
  pimpl->core->FillCore(*target.pimpl->core, true);
}

template <class T, class I>
void OvCOOMatrix<T, I>::COO2CSR(I** rowStarts, I** colIndices, T** values) {
  pimpl->core->COO2CSR(rowStarts, colIndices, values);
}

// ---- printing
// --------------------------------------------------------------------------------------

template <class T, class I>
void OvCOOMatrix<T, I>::print() const {
  pimpl->core->print();
}

template <class T, class I>
void OvCOOMatrix<T, I>::printTriplet() {
  pimpl->core->printTriplet();
}

template <class T, class I>
void OvCOOMatrix<T, I>::printBlock(int r0, int c0, int nr, int nc) {
  pimpl->core->printBlock(r0, c0, nr, nc);
}

// The member definitions live in this source file, so other translation units can link only
// against the pairs listed here. long and OvInt64 (long long) are distinct types even where both
// have 64 bits, hence a separate instance for each.
template class OvCOOMatrix<float, int>;
template class OvCOOMatrix<double, int>;
template class OvCOOMatrix<double, long>;
template class OvCOOMatrix<int, OvInt64>;
template class OvCOOMatrix<double, OvInt64>;
template class OvCOOMatrix<float, OvInt64>;

}  // namespace Matrix
}  // namespace ORVANE
