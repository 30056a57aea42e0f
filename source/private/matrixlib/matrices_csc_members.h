// Member definitions of OvCSCMatrix<T, I> and the CSR matrix's constructor from a CSC matrix,
// shared by the translation units that instantiate them. The handle forwards to its core.
#ifndef OV_SOURCE_MATRICES_CSC_MEMBERS_H
#define OV_SOURCE_MATRICES_CSC_MEMBERS_H

#include <memory>
#include <utility>

#include "OvCSCMatrix.h"
#include "OvCSRMatrix.h"
#include "matrixlib/ovcscmatrixcore.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {
namespace detail {

// A new cell owning `core`.
template <class Core>
OvHandleCell<Core>* OvNewCell(std::unique_ptr<Core> core) {
  // The cell is allocated while the unique_ptr still owns the core, so a failed allocation frees
  // the core. After that, neither release can throw, and the caller receives a cell that owns the
  // core.
  auto cell = std::make_unique<OvHandleCell<Core>>();
  cell->core = core.release();
  return cell.release();
}

}  // namespace detail

// ---- construction, destruction, assignment -----------------------------------------------------

template <class T, class I>
OvCSCMatrix<T, I>::OvCSCMatrix() : pimpl(detail::OvNewCell(std::make_unique<Core>())) {}

template <class T, class I>
OvCSCMatrix<T, I>::OvCSCMatrix(I n)
    : pimpl(detail::OvNewCell(std::make_unique<Core>(static_cast<int>(n)))) {}

template <class T, class I>
OvCSCMatrix<T, I>::OvCSCMatrix(I rows, I cols)
    : pimpl(detail::OvNewCell(
          std::make_unique<Core>(static_cast<int>(rows), static_cast<int>(cols)))) {}

template <class T, class I>
OvCSCMatrix<T, I>::OvCSCMatrix(OvUInt64 rows, OvUInt64 cols, OvUInt64 nnz, const I* outerIndex,
                               const I* innerIndex, const T* values)
    : pimpl(detail::OvNewCell(std::make_unique<Core>(static_cast<int>(rows), static_cast<int>(cols),
                                                     static_cast<I>(nnz), outerIndex, innerIndex,
                                                     values))) {}

// A CSR source without a cell or core is accepted and gives a default matrix, so converting a
// moved-from CSR matrix does not dereference null. Otherwise the core's converting constructor
// does the work.
template <class T, class I>
OvCSCMatrix<T, I>::OvCSCMatrix(const OvCSRMatrix<T, I>& A)
    : pimpl(detail::OvNewCell(A.pimpl && A.pimpl->core ? std::make_unique<Core>(*A.pimpl->core)
                                                       : std::make_unique<Core>())) {}

// Takes over a core computed by value. Transpose, Adjoint, the products with a matrix and the
// arithmetic operators use it to wrap their results, each in a new cell.
template <class T, class I>
OvCSCMatrix<T, I>::OvCSCMatrix(Core&& core)
    : pimpl(detail::OvNewCell(std::make_unique<Core>(std::move(core)))) {}

// The copy is made before the cell exists, so a copy that fails leaves nothing allocated.
template <class T, class I>
OvCSCMatrix<T, I>::OvCSCMatrix(const M& other)
    : OvSparseMatrixI<T, I>(other), pimpl(detail::OvNewCell([&other] {
        auto fresh = std::make_unique<Core>();
        // A source without a core leaves fresh as a default core, so the copy can be used at once.
        // Copy assignment differs: there the target loses its core as well.
        if (other.pimpl->core) *fresh = *other.pimpl->core;
        return fresh;
      }())) {}

// The new cell starts with a null core, and the swap passes that null to the source. The source
// keeps its cell, so it can still be destroyed, swapped or assigned to, but members that need a
// core must not be called on it until it has one again.
template <class T, class I>
OvCSCMatrix<T, I>::OvCSCMatrix(M&& other) : pimpl(new OvHandleCell<Core>()) {
  std::swap(pimpl->core, other.pimpl->core);
}

// Each handle owns its cell and core alone, unlike the coordinate matrix with its shared cell, so
// both are deleted without counting. Deleting the null core of a moved-from handle does nothing.
template <class T, class I>
OvCSCMatrix<T, I>::~OvCSCMatrix() {
  delete pimpl->core;
  delete pimpl;
}

template <class T, class I>
OvCSCMatrix<T, I>& OvCSCMatrix<T, I>::operator=(const M& other) {
  // Leaving early keeps the core from being assigned to itself.
  if (this == &other) return *this;
  Core* source = other.pimpl->core;
  // An empty source makes the target empty too. The pointer must be set to null after the delete,
  // or the destructor would delete the same core again.
  if (!source) {
    delete pimpl->core;
    pimpl->core = nullptr;
    return *this;
  }
  // A target emptied by a move needs a core before the contents can be copied into it. An existing
  // core is kept and overwritten, so its address stays the same.
  if (!pimpl->core) pimpl->core = new Core();
  *pimpl->core = *source;
  return *this;
}

// The source receives this handle's former core, which then lives until the source is destroyed or
// gives it up. After a = std::move(b), b therefore holds what a held before. Moving a matrix onto
// itself changes nothing.
template <class T, class I>
OvCSCMatrix<T, I>& OvCSCMatrix<T, I>::operator=(M&& other) {
  std::swap(pimpl->core, other.pimpl->core);
  return *this;
}

// Only the core pointers change places, so the cost does not depend on the matrix size, and either
// side may be without a core. Array pointers fetched earlier now belong to the other handle.
template <class T, class I>
void OvCSCMatrix<T, I>::Swap(M& other) {
  std::swap(pimpl->core, other.pimpl->core);
}

// ---- the sparse matrix interface ---------------------------------------------------------------

template <class T, class I>
bool OvCSCMatrix<T, I>::isCompressed() {
  // The check stands before the dereference because a moved-from handle has a null core. The
  // forwarding members below keep the same order.
  OV_CHECK_CORE(this);
  return pimpl->core->isCompressed();
}

template <class T, class I>
void OvCSCMatrix<T, I>::makeCompressed() {
  OV_CHECK_CORE(this);
  pimpl->core->makeCompressed();
}

template <class T, class I>
OvUInt64 OvCSCMatrix<T, I>::rows() const {
  OV_CHECK_CORE(this);
  return pimpl->core->rows();
}

template <class T, class I>
OvUInt64 OvCSCMatrix<T, I>::cols() const {
  OV_CHECK_CORE(this);
  return pimpl->core->cols();
}

template <class T, class I>
OvUInt64 OvCSCMatrix<T, I>::nonZeros() const {
  OV_CHECK_CORE(this);
  return pimpl->core->nonZeros();
}

// In column storage the outer array holds the column starts, and the inner array the row index of
// each entry. For the zero-based compressed matrix with rows (4, 0) and (5, 6), the outer array is
// 0, 2, 3, the inner array 0, 1, 1 and the values 4, 5, 6.
template <class T, class I>
I* OvCSCMatrix<T, I>::outerIndexPtr() {
  OV_CHECK_CORE(this);
  return pimpl->core->outerIndexPtr();
}

template <class T, class I>
const I* OvCSCMatrix<T, I>::outerIndexPtr() const {
  OV_CHECK_CORE(this);
  return pimpl->core->outerIndexPtr();
}

template <class T, class I>
I* OvCSCMatrix<T, I>::innerIndexPtr() {
  OV_CHECK_CORE(this);
  return pimpl->core->innerIndexPtr();
}

template <class T, class I>
const I* OvCSCMatrix<T, I>::innerIndexPtr() const {
  OV_CHECK_CORE(this);
  return pimpl->core->innerIndexPtr();
}

template <class T, class I>
T* OvCSCMatrix<T, I>::valuePtr() {
  OV_CHECK_CORE(this);
  return pimpl->core->valuePtr();
}

template <class T, class I>
const T* OvCSCMatrix<T, I>::valuePtr() const {
  OV_CHECK_CORE(this);
  return pimpl->core->valuePtr();
}

// ---- element access
// -------------------------------------------------------------------------------

template <class T, class I>
T OvCSCMatrix<T, I>::operator()(OvUInt64 row, OvUInt64 col) const {
  OV_CHECK_CORE(this);
  return pimpl->core->Coeff(row, col);
}

// Does the same as the const call operator. On a non-const matrix, m(r, c) picks the overload
// returning a reference even when the value is only read, so Coeff is the way to ask for a plain
// read there.
template <class T, class I>
T OvCSCMatrix<T, I>::Coeff(OvUInt64 row, OvUInt64 col) const {
  OV_CHECK_CORE(this);
  return pimpl->core->Coeff(row, col);
}

template <class T, class I>
T& OvCSCMatrix<T, I>::operator()(OvUInt64 row, OvUInt64 col) {
  OV_CHECK_CORE(this);
  return (*pimpl->core)(row, col);
}

template <class T, class I>
T& OvCSCMatrix<T, I>::CoeffReff(OvUInt64 row, OvUInt64 col) {
  OV_CHECK_CORE(this);
  return pimpl->core->CoeffReff(row, col);
}

template <class T, class I>
T& OvCSCMatrix<T, I>::Insert(OvUInt64 row, OvUInt64 col) {
  OV_CHECK_CORE(this);
  return pimpl->core->Insert(row, col);
}

// ---- storage and shape
// -----------------------------------------------------------------------------

template <class T, class I>
void OvCSCMatrix<T, I>::Resize(OvUInt64 rows, OvUInt64 cols) {
  // Both sizes pass through int, as in the constructors, so larger values cannot be requested
  // although the parameters are 64-bit.
  OV_CHECK_CORE(this);
  pimpl->core->Resize(static_cast<int>(rows), static_cast<int>(cols));
}

template <class T, class I>
void OvCSCMatrix<T, I>::Clear() {
  OV_CHECK_CORE(this);
  pimpl->core->Clear();
}

template <class T, class I>
void OvCSCMatrix<T, I>::SetZeros() {
  OV_CHECK_CORE(this);
  pimpl->core->SetZeros();
}

template <class T, class I>
void OvCSCMatrix<T, I>::SetIdentity() {
  OV_CHECK_CORE(this);
  pimpl->core->SetIdentity();
}

template <class T, class I>
void OvCSCMatrix<T, I>::Reserve(OvUInt64 n) {
  OV_CHECK_CORE(this);
  pimpl->core->Reserve(static_cast<int>(n));
}

template <class T, class I>
void OvCSCMatrix<T, I>::Reserve(const std::vector<int>& sizes) {
  OV_CHECK_CORE(this);
  pimpl->core->Reserve(sizes);
}

template <class T, class I>
void OvCSCMatrix<T, I>::Uncompressed() {
  OV_CHECK_CORE(this);
  pimpl->core->Uncompressed();
}

template <class T, class I>
void OvCSCMatrix<T, I>::SetFromUpperTriangleCOO(std::vector<T>& values, std::vector<I>& rowIdx,
                                                std::vector<I>& colIdx, OvUInt64 rows,
                                                OvUInt64 cols, I start) {
  OV_CHECK_CORE(this);
  pimpl->core->SetFromUpperTriangleCOO(values, rowIdx, colIdx, rows, cols, start);
}

// For column storage the inner dimension is the rows and the outer one the columns, the reverse of
// a CSR matrix.
template <class T, class I>
OvUInt64 OvCSCMatrix<T, I>::innerSize() const {
  OV_CHECK_CORE(this);
  return pimpl->core->innerSize();
}

template <class T, class I>
OvUInt64 OvCSCMatrix<T, I>::outerSize() const {
  OV_CHECK_CORE(this);
  return pimpl->core->outerSize();
}

// ---- reductions
// ------------------------------------------------------------------------------------

template <class T, class I>
T OvCSCMatrix<T, I>::Sum() {
  OV_CHECK_CORE(this);
  return pimpl->core->Sum();
}

template <class T, class I>
T OvCSCMatrix<T, I>::Norm() const {
  OV_CHECK_CORE(this);
  return pimpl->core->Norm();
}

// ---- new matrices
// ----------------------------------------------------------------------------------

template <class T, class I>
OvCSCMatrix<T, I> OvCSCMatrix<T, I>::Transpose() {
  OV_CHECK_CORE(this);
  // The core returns its result by value, and M(...) moves it into a handle of its own, so later
  // changes to the result do not touch this matrix.
  return M(pimpl->core->Transpose());
}

template <class T, class I>
OvCSCMatrix<T, I> OvCSCMatrix<T, I>::Adjoint() {
  OV_CHECK_CORE(this);
  return M(pimpl->core->Adjoint());
}

template <class T, class I>
OvCSCMatrix<T, I> OvCSCMatrix<T, I>::MultMat(const M& B) const {
  OV_CHECK_CORE(this);
  // B is dereferenced as well, so it needs its own check; either operand may have been moved from.
  OV_CHECK_CORE(&B);
  return M(pimpl->core->MultMat(*B.pimpl->core));
}

template <class T, class I>
OvCSCMatrix<T, I> OvCSCMatrix<T, I>::operator+(const M& B) const {
  OV_CHECK_CORE(this);
  OV_CHECK_CORE(&B);
  return M(*pimpl->core + *B.pimpl->core);
}

template <class T, class I>
OvCSCMatrix<T, I> OvCSCMatrix<T, I>::operator-(const M& B) const {
  OV_CHECK_CORE(this);
  OV_CHECK_CORE(&B);
  return M(*pimpl->core - *B.pimpl->core);
}

template <class T, class I>
OvCSCMatrix<T, I> OvCSCMatrix<T, I>::operator*(T s) const {
  OV_CHECK_CORE(this);
  return M(*pimpl->core * s);
}

// Division follows the element type: in the integer instance an entry 7 divided by 2 becomes 3.
template <class T, class I>
OvCSCMatrix<T, I> OvCSCMatrix<T, I>::operator/(T s) const {
  OV_CHECK_CORE(this);
  return M(*pimpl->core / s);
}

// Works on this handle's core in place and returns the handle itself, so no new cell is made,
// unlike operator+.
template <class T, class I>
OvCSCMatrix<T, I>& OvCSCMatrix<T, I>::operator+=(const M& B) {
  OV_CHECK_CORE(this);
  OV_CHECK_CORE(&B);
  *pimpl->core += *B.pimpl->core;
  return *this;
}

template <class T, class I>
OvCSCMatrix<T, I>& OvCSCMatrix<T, I>::operator-=(const M& B) {
  OV_CHECK_CORE(this);
  OV_CHECK_CORE(&B);
  *pimpl->core -= *B.pimpl->core;
  return *this;
}

// ---- products and printing
// ---------------------------------------------------------------------------

template <class T, class I>
OvDenseVector<T> OvCSCMatrix<T, I>::MultVec(const Vector& x) const {
  // The vector is a handle with a core too, so both are checked before the product. The resulting
  // core is wrapped in a new Vector.
  OV_CHECK_CORE(this);
  OV_CHECK_CORE(&x);
  return Vector(pimpl->core->MultVec(*x.pimpl->core));
}

template <class T, class I>
OvDenseVector<T> OvCSCMatrix<T, I>::operator*(const Vector& x) const {
  // Needs no check of its own, since MultVec checks both operands.
  return MultVec(x);
}

template <class T, class I>
void OvCSCMatrix<T, I>::Print(int width) const {
  OV_CHECK_CORE(this);
  pimpl->core->Print(width);
}

// Not the width version with a default argument: it calls a different core routine, PrintEigen, so
// a change to one form of output does not carry over to the other.
template <class T, class I>
void OvCSCMatrix<T, I>::Print() const {
  OV_CHECK_CORE(this);
  pimpl->core->PrintEigen();
}

// ---- the CSR matrix's constructor from a CSC matrix
// ----------------------------------------------------

template <class T, class I>
OvCSRMatrix<T, I>::OvCSRMatrix(const OvCSCMatrix<T, I>& A)
    : pimpl(detail::OvNewCell(A.pimpl && A.pimpl->core
                                  ? std::make_unique<OvCSRMatrixCore<T, I>>(*A.pimpl->core)
                                  : std::make_unique<OvCSRMatrixCore<T, I>>())) {}

}  // namespace Matrix
}  // namespace ORVANE

// Instantiates one CSC matrix, and the CSR matrix's constructor from it when the pair converts.
#define OV_INSTANTIATE_CSC_MATRIX(T, I) template class OvCSCMatrix<T, I>;
// The constructor belongs to OvCSRMatrix, so instantiating OvCSCMatrix does not emit it. Keeping
// it in a separate macro lets a pair have the CSC class alone, as the OvInt64 instance does, while
// the complex one uses both macros.
#define OV_INSTANTIATE_CSR_FROM_CSC(T, I) \
  template OvCSRMatrix<T, I>::OvCSRMatrix(const OvCSCMatrix<T, I>&);

#endif
