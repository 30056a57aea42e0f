/*
 * Implements the sparse matrix as a two-level handle: the handle points to a cell, and the cell
 * points to the core that holds the data. The constructors fill both levels, mostly through
 * NewCell, while moves and Swap only exchange core pointers between cells, so a moved-from handle
 * keeps its cell but has no core. The remaining members reach the core through CoreOf and adapt
 * the argument types on the way. Results that are new matrices pass through Wrap, which gives them
 * a cell and core of their own. The macro at the end instantiates a small subset of members for
 * value types that need no more.
 */
#ifndef OV_SOURCE_MATRICES_CSR_MEMBERS_H
#define OV_SOURCE_MATRICES_CSR_MEMBERS_H

// Member definitions of OvCSRMatrix<T, I>. The handle forwards every operation to its core;
// each instance's translation unit includes this file and instantiates what it carries.

#include <memory>
#include <utility>

#include "OvCSRMatrix.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {

namespace csrhandle {

// The core behind a handle; a handle without one fails "this->pimpl->core".
template <class H>
auto& CoreOf(H* handle) {
  // The check has to precede the dereference below, because a handle whose core was moved away
  // holds a null core pointer.
  OV_CHECK_CORE(handle);
  // Constness does not pass through the two pointers, so a const handle also yields a mutable core
  // here. Const members therefore pick the core's non-const overload wherever it has both.
  return *handle->pimpl->core;
}

// Wraps a result core into a new handle without copying its entries.
template <class T, class I>
OvCSRMatrix<T, I> Wrap(OvCSRMatrixCore<T, I>&& core) {
  // The rvalue selects the Core&& constructor, which moves the result into a heap core owned by
  // the new handle's cell.
  return OvCSRMatrix<T, I>(std::move(core));
}

// A new cell owning a core built by make(); nothing leaks when make() throws.
template <class Core, class Make>
OvHandleCell<Core>* NewCell(Make make) {
  // The smart pointer owns the cell until release(). This matters because a handle whose
  // constructor throws never runs its destructor, so nobody else would free the cell.
  auto cell = std::make_unique<OvHandleCell<Core>>();
  cell->core = make();
  return cell.release();
}

}  // namespace csrhandle

// ---- construction, destruction, assignment -------------------------------------------------------

template <class T, class I>
OvCSRMatrix<T, I>::OvCSRMatrix() : pimpl(csrhandle::NewCell<Core>([] { return new Core(); })) {}

// The index types instantiated here are signed, so widening keeps the sign: an int of -1 reaches
// the core as -1 and not as a large positive size.
template <class T, class I>
OvCSRMatrix<T, I>::OvCSRMatrix(I n)
    : pimpl(csrhandle::NewCell<Core>([n] { return new Core(static_cast<OvInt64>(n)); })) {}

template <class T, class I>
OvCSRMatrix<T, I>::OvCSRMatrix(I rows, I cols)
    : pimpl(csrhandle::NewCell<Core>([rows, cols] {
        // The casts give the core the same argument types for each I, so the int, long and 64-bit
        // instances all call it in one way.
        return new Core(static_cast<OvInt64>(rows), static_cast<OvInt64>(cols));
      })) {}

// In the usual CSR layout outerIndex has rows + 1 entries, innerIndex and values have nnz. A 2 x 3
// matrix with 5 at (0,1), 7 at (1,0) and 9 at (1,2) has outer {0, 1, 3}, inner {1, 0, 2} and
// values {5, 7, 9}.
template <class T, class I>
OvCSRMatrix<T, I>::OvCSRMatrix(I rows, I cols, I nnz, const I* outerIndex, const I* innerIndex,
                               const T* values)
    : pimpl(csrhandle::NewCell<Core>([=] {
        // The lambda holds copies of the pointers, not of the arrays, and runs before the
        // constructor returns, so the arrays must be readable during the call.
        return new Core(static_cast<OvInt64>(rows), static_cast<OvInt64>(cols),
                        static_cast<OvInt64>(nnz), outerIndex, innerIndex, values);
      })) {}

// Capturing by reference works because NewCell runs the lambda at once, while the argument still
// exists. The std::move is needed since a named rvalue reference is an lvalue and would otherwise
// be copied.
template <class T, class I>
OvCSRMatrix<T, I>::OvCSRMatrix(Core&& core)
    : pimpl(csrhandle::NewCell<Core>([&core] { return new Core(std::move(core)); })) {}

// A deep copy; a source without a core gives a 0 x 0 matrix. The copy is made before the cell
// exists, so a copy that fails leaves nothing allocated.
template <class T, class I>
OvCSRMatrix<T, I>::OvCSRMatrix(const M& other)
    : OvSparseMatrixI<T, I>(other), pimpl(csrhandle::NewCell<Core>([&other] {
        // The cell is already allocated when this runs, and both it and the new core are held by
        // smart pointers, so a throwing copy frees both. A source without a core leaves the
        // default core in place, so the copy has a core, whereas assigning from such a source
        // leaves the target without one.
        auto fresh = std::make_unique<Core>();
        if (other.pimpl && other.pimpl->core) *fresh = *other.pimpl->core;
        return fresh.release();
      })) {}

// Takes the source's core; the source keeps its cell without a core.
template <class T, class I>
OvCSRMatrix<T, I>::OvCSRMatrix(M&& other) : pimpl(new OvHandleCell<Core>()) {
  // The fresh cell has a null core, and swapping it over is what empties the source. Copy
  // assignment can later give the source a new core.
  if (other.pimpl) std::swap(pimpl->core, other.pimpl->core);
}

template <class T, class I>
OvCSRMatrix<T, I>::~OvCSRMatrix() {
  // A moved-from handle passes this test, since it still has a cell; then just the cell is
  // deleted.
  if (!pimpl) return;
  // The core goes first, because the cell holds the pointer to it.
  if (pimpl->core) Core::DeleteCore(pimpl->core);
  delete pimpl;
}

// By which side holds a core: both: the core's copy-assignment; only the target: its core is
// released; only the source: a new core, then the copy; neither: nothing.
template <class T, class I>
OvCSRMatrix<T, I>& OvCSRMatrix<T, I>::operator=(const M& other) {
  // Keeps the core's copy-assignment from being handed its own object as the source.
  if (this == &other) return *this;
  // A source without a cell counts as one without a core. The target, in contrast, must have a
  // cell, since its core pointer is read and written directly.
  Core* source = other.pimpl ? other.pimpl->core : nullptr;
  if (pimpl->core && source) {
    *pimpl->core = *source;
  } else if (pimpl->core) {
    Core::DeleteCore(pimpl->core);
    // The handle lives on after this, and both CoreOf and the destructor test the pointer. Left as
    // it was, it would be used or freed a second time.
    pimpl->core = nullptr;
  } else if (source) {
    // The new core stays in the smart pointer while the entries are copied, so a copy that throws
    // leaves the target without a core, as it was before.
    auto fresh = std::make_unique<Core>();
    *fresh = *source;
    pimpl->core = fresh.release();
  }
  return *this;
}

// The target's old core is not freed here but moves into the source. With a holding core A and b
// holding core B, a = std::move(b) leaves B in a and A in b, and A is released when b is
// destroyed.
template <class T, class I>
OvCSRMatrix<T, I>& OvCSRMatrix<T, I>::operator=(M&& other) {
  if (this != &other) std::swap(pimpl->core, other.pimpl->core);
  return *this;
}

// Either side may be without a core, since just the pointers change places and no entries are
// touched. Both handles must have a cell.
template <class T, class I>
void OvCSRMatrix<T, I>::Swap(M& other) {
  std::swap(pimpl->core, other.pimpl->core);
}

// ---- the sparse matrix interface ---------------------------------------------------------------

template <class T, class I>
bool OvCSRMatrix<T, I>::isCompressed() {
  return csrhandle::CoreOf(this).isCompressed();
}
template <class T, class I>
void OvCSRMatrix<T, I>::makeCompressed() {
  csrhandle::CoreOf(this).makeCompressed();
}
template <class T, class I>
OvUInt64 OvCSRMatrix<T, I>::rows() const {
  // The count passes through the signed 64-bit type before it takes the interface's unsigned one:
  // 5 stays 5, while a negative count of -1 would come out as 2^64 - 1.
  return static_cast<OvUInt64>(static_cast<OvInt64>(csrhandle::CoreOf(this).rows()));
}
template <class T, class I>
OvUInt64 OvCSRMatrix<T, I>::cols() const {
  return static_cast<OvUInt64>(static_cast<OvInt64>(csrhandle::CoreOf(this).cols()));
}
template <class T, class I>
OvUInt64 OvCSRMatrix<T, I>::nonZeros() const {
  return static_cast<OvUInt64>(csrhandle::CoreOf(this).nonZeros());
}
// Returns the core's pointer as it is. The pointer belongs to the core and not to the handle, so
// after a move or Swap it goes with the core to the other handle.
template <class T, class I>
I* OvCSRMatrix<T, I>::outerIndexPtr() {
  return csrhandle::CoreOf(this).outerIndexPtr();
}
// The const of the result comes from this signature, as CoreOf gives a mutable core even for a
// const handle.
template <class T, class I>
const I* OvCSRMatrix<T, I>::outerIndexPtr() const {
  return csrhandle::CoreOf(this).outerIndexPtr();
}
template <class T, class I>
I* OvCSRMatrix<T, I>::innerIndexPtr() {
  return csrhandle::CoreOf(this).innerIndexPtr();
}
template <class T, class I>
const I* OvCSRMatrix<T, I>::innerIndexPtr() const {
  return csrhandle::CoreOf(this).innerIndexPtr();
}
template <class T, class I>
T* OvCSRMatrix<T, I>::valuePtr() {
  return csrhandle::CoreOf(this).valuePtr();
}
template <class T, class I>
const T* OvCSRMatrix<T, I>::valuePtr() const {
  return csrhandle::CoreOf(this).valuePtr();
}

// ---- element access ----------------------------------------------------------------------------
// Indices above 2^63 arrive negative and fail the core's bounds test like any other bad index.

template <class T, class I>
T OvCSRMatrix<T, I>::operator()(OvUInt64 row, OvUInt64 col) const {
  // An index of 2^64 - 1, the usual result of 0 - 1 in unsigned arithmetic, is -1 after the cast.
  return csrhandle::CoreOf(this).coeff(static_cast<OvInt64>(row), static_cast<OvInt64>(col));
}
template <class T, class I>
T OvCSRMatrix<T, I>::Coeff(OvUInt64 row, OvUInt64 col) const {
  return csrhandle::CoreOf(this).coeff(static_cast<OvInt64>(row), static_cast<OvInt64>(col));
}
// On a non-const matrix this overload is chosen even for a plain read. Coeff is the way to ask for
// a value instead of a reference there.
template <class T, class I>
T& OvCSRMatrix<T, I>::operator()(OvUInt64 row, OvUInt64 col) {
  return csrhandle::CoreOf(this)(static_cast<OvInt64>(row), static_cast<OvInt64>(col));
}
template <class T, class I>
T& OvCSRMatrix<T, I>::CoeffReff(OvUInt64 row, OvUInt64 col) {
  return csrhandle::CoreOf(this).coeffRef(static_cast<OvInt64>(row), static_cast<OvInt64>(col));
}
// The returned reference points into the core, so use it before the next call that changes the
// matrix's structure.
template <class T, class I>
T& OvCSRMatrix<T, I>::Insert(OvUInt64 row, OvUInt64 col) {
  return csrhandle::CoreOf(this).Insert(static_cast<OvInt64>(row), static_cast<OvInt64>(col));
}

// ---- sizes and storage -------------------------------------------------------------------------

template <class T, class I>
OvUInt64 OvCSRMatrix<T, I>::innerSize() const {
  return static_cast<OvUInt64>(csrhandle::CoreOf(this).innerSize());
}
template <class T, class I>
OvUInt64 OvCSRMatrix<T, I>::outerSize() const {
  return static_cast<OvUInt64>(csrhandle::CoreOf(this).outerSize());
}
template <class T, class I>
void OvCSRMatrix<T, I>::SetIdentity() {
  csrhandle::CoreOf(this).SetIdentity();
}
template <class T, class I>
void OvCSRMatrix<T, I>::SetZero() {
  csrhandle::CoreOf(this).SetZero();
}
// Here and in Resize the handle casts without a range test of its own, so a count of 2^63 or more
// reaches the core as a negative number.
template <class T, class I>
void OvCSRMatrix<T, I>::Reserve(OvUInt64 n) {
  csrhandle::CoreOf(this).Reserve(static_cast<OvInt64>(n));
}
template <class T, class I>
void OvCSRMatrix<T, I>::Resize(OvUInt64 rows, OvUInt64 cols) {
  csrhandle::CoreOf(this).Resize(static_cast<OvInt64>(rows), static_cast<OvInt64>(cols));
}
template <class T, class I>
void OvCSRMatrix<T, I>::clear() {
  csrhandle::CoreOf(this).clear();
}

// ---- filling from arrays -----------------------------------------------------------------------

template <class T, class I>
void OvCSRMatrix<T, I>::SetFromVector(const std::vector<I>& outer, const std::vector<I>& inner,
                                      const std::vector<T>& values, OvUInt64 cols) {
  // No row count is passed, because a CSR outer array has one entry more than there are rows: {0,
  // 2, 3} describes two rows.
  csrhandle::CoreOf(this).SetFromVector(outer, inner, values, static_cast<OvInt64>(cols));
}
// The arrays alone cannot show empty columns at the right edge: inner indices {0, 2} fit a matrix
// of 3 columns as well as one of 10. Use the overload with cols when the exact width matters.
template <class T, class I>
void OvCSRMatrix<T, I>::SetFromVector(const std::vector<I>& outer, const std::vector<I>& inner,
                                      const std::vector<T>& values) {
  csrhandle::CoreOf(this).SetFromVector(outer, inner, values);
}
template <class T, class I>
void OvCSRMatrix<T, I>::SetFromVector(const OvDenseVector<I>& outer, const OvDenseVector<I>& inner,
                                      const OvDenseVector<T>& values, OvUInt64 cols) {
  // Each vector handle goes through the same core check as the matrix, and all the checks finish
  // before the core starts to fill anything.
  csrhandle::CoreOf(this).SetFromVector(csrhandle::CoreOf(&outer), csrhandle::CoreOf(&inner),
                                        csrhandle::CoreOf(&values), static_cast<OvInt64>(cols));
}
template <class T, class I>
void OvCSRMatrix<T, I>::SetFromVector(const OvDenseVector<I>& outer, const OvDenseVector<I>& inner,
                                      const OvDenseVector<T>& values) {
  csrhandle::CoreOf(this).SetFromVector(csrhandle::CoreOf(&outer), csrhandle::CoreOf(&inner),
                                        csrhandle::CoreOf(&values));
}
// Raw pointers carry no length, so rows and nnz must be given too. The arrays come first and the
// sizes last, the reverse of the array constructor's order.
template <class T, class I>
void OvCSRMatrix<T, I>::SetFromVecPtr(const I* outer, const I* inner, const T* values,
                                      OvUInt64 rows, OvUInt64 cols, OvUInt64 nnz) {
  csrhandle::CoreOf(this).SetFromVecPtr(outer, inner, values, static_cast<OvInt64>(rows),
                                        static_cast<OvInt64>(cols), static_cast<OvInt64>(nnz));
}
// The three vectors go to the core by non-const reference, so a caller who needs them unchanged
// afterwards should pass copies.
template <class T, class I>
void OvCSRMatrix<T, I>::SetFromUpperTriangleCOO(std::vector<T>& values, std::vector<I>& rowIdx,
                                                std::vector<I>& colIdx, OvUInt64 rows,
                                                OvUInt64 cols, I start) {
  csrhandle::CoreOf(this).SetFromUpperTriangleCOO(values, rowIdx, colIdx, static_cast<size_t>(rows),
                                                  static_cast<size_t>(cols), start);
}
template <class T, class I>
void OvCSRMatrix<T, I>::CSR2COO(std::vector<I>& rowIdx, std::vector<I>& colIdx,
                                std::vector<T>& values, OvUInt64& nnz) const {
  // The core writes its count into a size_t, and a reference to OvUInt64 need not bind to that
  // type, hence the local. It also means nnz keeps its old value if the core throws.
  size_t count = 0;
  csrhandle::CoreOf(this).CSR2COO(rowIdx, colIdx, values, count);
  nnz = count;
}

// ---- reductions and printing -------------------------------------------------------------------

template <class T, class I>
T OvCSRMatrix<T, I>::Norm() const {
  // The explicit conversion brings the result to the value type, whatever type the core computes
  // the norm in.
  return T(csrhandle::CoreOf(this).Norm());
}
template <class T, class I>
T OvCSRMatrix<T, I>::SquaredNorm() const {
  return T(csrhandle::CoreOf(this).SquaredNorm());
}
// BlueNorm and Sum are not const, so unlike Norm and SquaredNorm they cannot be called through a
// const reference.
template <class T, class I>
T OvCSRMatrix<T, I>::BlueNorm() {
  return T(csrhandle::CoreOf(this).BlueNorm());
}
template <class T, class I>
T OvCSRMatrix<T, I>::Sum() {
  return csrhandle::CoreOf(this).Sum();
}
template <class T, class I>
void OvCSRMatrix<T, I>::Print(int width) const {
  csrhandle::CoreOf(this).Print(width);
}
template <class T, class I>
void OvCSRMatrix<T, I>::Print() const {
  csrhandle::CoreOf(this).Print();
}

// ---- new matrices ------------------------------------------------------------------------------

template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::Transpose() {
  // The core returns its result by value, so the new handle gets a core of its own and may outlive
  // this matrix.
  return csrhandle::Wrap(csrhandle::CoreOf(this).Transpose());
}
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::Adjoint() {
  return csrhandle::Wrap(csrhandle::CoreOf(this).Adjoint());
}
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::UpperTri2Full() {
  return csrhandle::Wrap(csrhandle::CoreOf(this).UpperTri2Full());
}
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::LowerTri2Full() {
  return csrhandle::Wrap(csrhandle::CoreOf(this).LowerTri2Full());
}
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::UpperTriangular() {
  return csrhandle::Wrap(csrhandle::CoreOf(this).UpperTriangular());
}
// Has the same body as the non-const overload; it exists so that const matrices can be used too.
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::UpperTriangular() const {
  return csrhandle::Wrap(csrhandle::CoreOf(this).UpperTriangular());
}
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::LowerTriangular() {
  return csrhandle::Wrap(csrhandle::CoreOf(this).LowerTriangular());
}
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::LowerTriangular() const {
  return csrhandle::Wrap(csrhandle::CoreOf(this).LowerTriangular());
}
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::block(OvUInt64 startRow, OvUInt64 startCol,
                                           OvUInt64 blockRows, OvUInt64 blockCols) {
  // The four numbers are passed without a cast and convert to whatever parameter types the core
  // declares.
  return csrhandle::Wrap(csrhandle::CoreOf(this).block(startRow, startCol, blockRows, blockCols));
}
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::MultMat(const M& B) const {
  // The handle tests just that both operands have a core; it compares no dimensions itself.
  return csrhandle::Wrap(csrhandle::CoreOf(this).MultMat(csrhandle::CoreOf(&B)));
}
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::operator*(const M& B) const {
  return MultMat(B);
}
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::operator*(T s) const {
  return csrhandle::Wrap(csrhandle::CoreOf(this) * s);
}
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::operator/(T s) const {
  return csrhandle::Wrap(csrhandle::CoreOf(this) / s);
}
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::operator+(const M& B) const {
  return csrhandle::Wrap(csrhandle::CoreOf(this) + csrhandle::CoreOf(&B));
}
// B is a non-const reference, so it must be a named matrix: A + (C + D) compiles, while for A - (C
// + D) the sum has to be stored in a variable first.
template <class T, class I>
OvCSRMatrix<T, I> OvCSRMatrix<T, I>::operator-(M& B) const {
  return csrhandle::Wrap(csrhandle::CoreOf(this) - csrhandle::CoreOf(&B));
}

// ---- in place and into an argument -------------------------------------------------------------

template <class T, class I>
OvCSRMatrix<T, I>& OvCSRMatrix<T, I>::operator+=(M& B) {
  csrhandle::CoreOf(this) += csrhandle::CoreOf(&B);
  return *this;
}
template <class T, class I>
OvCSRMatrix<T, I>& OvCSRMatrix<T, I>::operator-=(M& B) {
  csrhandle::CoreOf(this) -= csrhandle::CoreOf(&B);
  return *this;
}
// The result goes into a core that out must already have: a moved-from handle fails the check and
// is not given a new one. The returned reference is out and not this matrix, so a chained call
// acts on the result.
template <class T, class I>
OvCSRMatrix<T, I>& OvCSRMatrix<T, I>::UpperTriangular(M& out) const {
  csrhandle::CoreOf(this).UpperTriangular(csrhandle::CoreOf(&out));
  return out;
}
template <class T, class I>
OvCSRMatrix<T, I>& OvCSRMatrix<T, I>::LowerTriangular(M& out) const {
  csrhandle::CoreOf(this).LowerTriangular(csrhandle::CoreOf(&out));
  return out;
}
template <class T, class I>
void OvCSRMatrix<T, I>::DiagonalMat(M& out) const {
  csrhandle::CoreOf(this).DiagonalMat(csrhandle::CoreOf(&out));
}
// The vector likewise needs a core before the call.
template <class T, class I>
void OvCSRMatrix<T, I>::Diagonal2Vec(Vector& d) const {
  csrhandle::CoreOf(this).Diagonal2Vec(csrhandle::CoreOf(&d));
}
template <class T, class I>
void OvCSRMatrix<T, I>::blockKeep(OvUInt64 i, OvUInt64 j, OvUInt64 p, OvUInt64 q) {
  csrhandle::CoreOf(this).blockKeep(i, j, p, q);
}
template <class T, class I>
void OvCSRMatrix<T, I>::blockfill(OvUInt64 i, OvUInt64 j, OvUInt64 p, OvUInt64 q, const M& B) {
  // The sizes p and q are passed along with B and are not compared with B's own dimensions at this
  // level.
  csrhandle::CoreOf(this).blockfill(i, j, p, q, csrhandle::CoreOf(&B));
}

// ---- products with dense vectors ---------------------------------------------------------------

template <class T, class I>
OvDenseVector<T> OvCSRMatrix<T, I>::MultVec(const Vector& x) const {
  return Vector(csrhandle::CoreOf(this).MultVec(csrhandle::CoreOf(&x)));
}
template <class T, class I>
OvDenseVector<T> OvCSRMatrix<T, I>::operator*(const Vector& x) const {
  return MultVec(x);
}
// Writes into a vector the caller supplies, so a loop can reuse one res where the one-argument
// form makes a new vector handle on each call. As with the other output arguments, res must
// already have a core.
template <class T, class I>
OvDenseVector<T>& OvCSRMatrix<T, I>::MultVec(const Vector& x, Vector& res) const {
  csrhandle::CoreOf(this).MultVec(csrhandle::CoreOf(&x), csrhandle::CoreOf(&res));
  return res;
}
template <class T, class I>
OvDenseVector<T>& OvCSRMatrix<T, I>::MultVecSpstd(const Vector& x, Vector& res) const {
  csrhandle::CoreOf(this).MultVecSpstd(csrhandle::CoreOf(&x), csrhandle::CoreOf(&res));
  return res;
}

}  // namespace Matrix
}  // namespace ORVANE

// The members of a thin instance: the array constructor, the destructor, the interface
// operations and the non-const element access.
#define OV_INSTANTIATE_THIN_CSR_MATRIX(T, I)                                                   \
  template OvCSRMatrix<T, I>::OvCSRMatrix(I, I, I, const I*, const I*, const T*);              \
  template OvCSRMatrix<T, I>::~OvCSRMatrix();                                                  \
  template bool OvCSRMatrix<T, I>::isCompressed();                                             \
  template void OvCSRMatrix<T, I>::makeCompressed();                                           \
  template OvUInt64 OvCSRMatrix<T, I>::rows() const;                                           \
  template OvUInt64 OvCSRMatrix<T, I>::cols() const;                                           \
  template OvUInt64 OvCSRMatrix<T, I>::nonZeros() const;                                       \
  template I* OvCSRMatrix<T, I>::outerIndexPtr();                                              \
  template const I* OvCSRMatrix<T, I>::outerIndexPtr() const;                                  \
  template I* OvCSRMatrix<T, I>::innerIndexPtr();                                              \
  template const I* OvCSRMatrix<T, I>::innerIndexPtr() const;                                  \
  template T* OvCSRMatrix<T, I>::valuePtr();                                                   \
  template const T* OvCSRMatrix<T, I>::valuePtr() const;                                       \
  template T& OvCSRMatrix<T, I>::operator()(OvUInt64, OvUInt64);

#endif
