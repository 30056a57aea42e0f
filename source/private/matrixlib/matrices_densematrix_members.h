/*
 * Implements the dense matrix as a handle that owns a cell, which in turn holds the core with the
 * elements. The constructors attach a core to a fresh cell, while moves and Swap exchange core
 * pointers, so a moved-from handle can be left without a core. The remaining members go through
 * DenseHandleCore, which keeps the handle's constness, and convert types where handle and core
 * differ. Results that are new objects are moved into handles by WrapDense and WrapVector, and
 * SparseView builds a CSR core and gives it to the sparse handle.
 */
#ifndef OV_MATRICES_DENSEMATRIX_MEMBERS_H
#define OV_MATRICES_DENSEMATRIX_MEMBERS_H

// Member definitions of OvDenseMatrix<T> and of the dense vector's outer product. Each
// matrices_densematrix_*.cpp includes this file and instantiates the members of its instance.
// The handle manages its cell and forwards everything else to the core.

#include <type_traits>
#include <utility>

#include "OvCSRMatrix.h"
#include "OvDenseMatrix.h"
#include "OvDenseVector.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "matrixlib/ovdensematrixcore.h"
#include "matrixlib/ovvectorcore.h"
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {
namespace detail {

// The core behind a matrix or vector handle, after the check that the handle has one; a const
// handle gives its core as const.
template <class Handle>
auto& DenseHandleCore(Handle* handle) {
  using Core = typename std::remove_const<Handle>::type::Core;
  using Result = typename std::conditional<std::is_const<Handle>::value, const Core&, Core&>::type;
  // Must run before the dereference below, since a moved-from handle holds a null core pointer.
  OV_CHECK_CORE(handle);
  // Constness does not pass through the pimpl and core pointers, so without this cast a const
  // handle would yield a mutable core. With it, members such as data() const select the core's
  // const overloads.
  return static_cast<Result>(*handle->pimpl->core);
}

// Moves a computed core into a new handle.
template <class T>
OvDenseMatrix<T> WrapDense(OvDenseMatrixCore<T>&& core) {
  // The default constructor already gives m a core, which the next line needs because it assigns
  // through the pointer.
  OvDenseMatrix<T> m;
  *m.pimpl->core = std::move(core);
  return m;
}

// The vector handle can be constructed straight from a core, so no empty core has to be made first
// as in WrapDense.
template <class T>
OvDenseVector<T> WrapVector(OvVectorCore<T>&& core) {
  return OvDenseVector<T>(std::move(core));
}

}  // namespace detail

// Uses this, so it works just inside member functions. All three macros are undefined at the end
// of the header to keep them out of the including files.
#define OV_DM_CORE (detail::DenseHandleCore(this))
#define OV_DM_CORE_OF(m) (detail::DenseHandleCore(&(m)))
// Expands to the same call as the macro above; the separate name shows the reader that the
// argument is a vector handle.
#define OV_DV_CORE_OF(v) (detail::DenseHandleCore(&(v)))

// ---------------------------------------------------------------- construction and cells

template <class T>
OvDenseMatrix<T>::OvDenseMatrix() : pimpl(new OvHandleCell<Core>()) {
  // Even a default matrix gets a core, so it passes the core check and can be resized or used as
  // an output argument.
  pimpl->core = new Core();
}

// One size means a square matrix: OvDenseMatrix(3) is 3 x 3.
template <class T>
OvDenseMatrix<T>::OvDenseMatrix(OvUInt64 n) : OvDenseMatrix(n, n) {}

template <class T>
OvDenseMatrix<T>::OvDenseMatrix(OvUInt64 rows, OvUInt64 cols) : pimpl(new OvHandleCell<Core>()) {
  try {
    pimpl->core = new Core(static_cast<size_t>(rows), static_cast<size_t>(cols));
  } catch (...) {
    // A handle whose constructor throws never runs its destructor, so the cell has to be freed
    // here. The core pointer was not yet set, so there is no core to free.
    delete pimpl;
    throw;
  }
}

template <class T>
OvDenseMatrix<T>::OvDenseMatrix(OvUInt64 rows, OvUInt64 cols, T value)
    : pimpl(new OvHandleCell<Core>()) {
  try {
    pimpl->core = new Core(static_cast<size_t>(rows), static_cast<size_t>(cols), value);
  } catch (...) {
    delete pimpl;
    throw;
  }
}

template <class T>
OvDenseMatrix<T>::OvDenseMatrix(const T* data, OvUInt64 rows, OvUInt64 cols)
    : pimpl(new OvHandleCell<Core>()) {
  try {
    // The input array is read row by row: with 2 rows, 3 columns and data {1, 2, 3, 4, 5, 6},
    // element (1,0) is data[1 * 3 + 0] = 4. This fixes the order of the input, not the order in
    // which data() later exposes the core's elements.
    pimpl->core = new Core(Core::FromRowMajor(data, static_cast<size_t>(rows), static_cast<size_t>(cols)));
  } catch (...) {
    delete pimpl;
    throw;
  }
}

template <class T>
OvDenseMatrix<T>::OvDenseMatrix(const M& other) : OvDenseMatrixI<T>(other), pimpl(new OvHandleCell<Core>()) {
  try {
    pimpl->core = new Core();
    // A source without a core is accepted: the copy then keeps the default core made just above.
    if (other.pimpl && other.pimpl->core) *pimpl->core = *other.pimpl->core;
  } catch (...) {
    // Unlike in the constructors above, the core may already exist when the copy throws, so both
    // levels are freed. If making the core itself failed, the pointer is still null and deleting
    // it does nothing.
    delete pimpl->core;
    delete pimpl;
    throw;
  }
}

template <class T>
OvDenseMatrix<T>::OvDenseMatrix(M&& other) : OvDenseMatrixI<T>(other), pimpl(new OvHandleCell<Core>()) {
  // The new cell has a null core, so the swap leaves the source with a cell but no core. Its
  // element calls then fail the core check until a matrix is assigned to it.
  std::swap(pimpl->core, other.pimpl->core);
}

template <class T>
OvDenseMatrix<T>::~OvDenseMatrix() {
  // The guard protects just the read of pimpl->core. Deleting a null pointer does nothing, so
  // neither delete needs a test of its own.
  if (pimpl) delete pimpl->core;
  delete pimpl;
}

// Four cases by which side holds a core: both: core copy; only the target: the target drops
// its core; only the source: a new core, then the copy; neither: nothing.
template <class T>
OvDenseMatrix<T>& OvDenseMatrix<T>::operator=(const M& other) {
  if (this == &other) return *this;
  // The source may lack a core but must have a cell, since pimpl is dereferenced here.
  Core* src = other.pimpl->core;
  if (pimpl->core && src) {
    *pimpl->core = *src;
  } else if (pimpl->core) {
    delete pimpl->core;
    // The handle stays in use, so the pointer must be cleared or the destructor would delete the
    // same core again.
    pimpl->core = nullptr;
  } else if (src) {
    // If this copy throws, the target still has no core, as before the call.
    Core* fresh = new Core(*src);
    pimpl->core = fresh;
  }
  return *this;
}

// No test for self-assignment is needed, because swapping a pointer with itself changes nothing.
// The target's former core ends up in the source and is freed when the source is destroyed.
template <class T>
OvDenseMatrix<T>& OvDenseMatrix<T>::operator=(M&& other) {
  std::swap(pimpl->core, other.pimpl->core);
  return *this;
}

template <class T>
void OvDenseMatrix<T>::Swap(M& other) {
  std::swap(pimpl->core, other.pimpl->core);
}

// ---------------------------------------------------------------- interface

template <class T>
const T* OvDenseMatrix<T>::data() const {
  return OV_DM_CORE.data();
}
template <class T>
T* OvDenseMatrix<T>::data() {
  return OV_DM_CORE.data();
}
template <class T>
OvUInt64 OvDenseMatrix<T>::rows() const {
  return OV_DM_CORE.rows();
}
template <class T>
OvUInt64 OvDenseMatrix<T>::cols() const {
  return OV_DM_CORE.cols();
}

// ---------------------------------------------------------------- element access and fills

template <class T>
T OvDenseMatrix<T>::operator()(OvUInt64 i, OvUInt64 j) const {
  return OV_DM_CORE(i, j);
}
// Makes the same core call as the const operator(). On a non-const matrix it still returns a
// value, where operator() would pick the reference overload.
template <class T>
T OvDenseMatrix<T>::Coeff(OvUInt64 i, OvUInt64 j) const {
  return OV_DM_CORE(i, j);
}
template <class T>
T& OvDenseMatrix<T>::operator()(OvUInt64 i, OvUInt64 j) {
  return OV_DM_CORE(i, j);
}
template <class T>
T& OvDenseMatrix<T>::CoeffRef(OvUInt64 i, OvUInt64 j) {
  return OV_DM_CORE(i, j);
}
template <class T>
void OvDenseMatrix<T>::SetValue(OvUInt64 i, OvUInt64 j, T value) {
  OV_DM_CORE.SetValue(i, j, value);
}
template <class T>
void OvDenseMatrix<T>::SetConstant(const T& value) {
  OV_DM_CORE.SetConstant(value);
}
template <class T>
void OvDenseMatrix<T>::SetZeros() {
  OV_DM_CORE.SetZeros();
}
template <class T>
void OvDenseMatrix<T>::SetOnes() {
  OV_DM_CORE.SetOnes();
}
template <class T>
void OvDenseMatrix<T>::SetRandom() {
  OV_DM_CORE.SetRandom();
}
template <class T>
void OvDenseMatrix<T>::SetIdentity() {
  OV_DM_CORE.SetIdentity();
}
template <class T>
void OvDenseMatrix<T>::Print() const {
  OV_DM_CORE.Print();
}

// ---------------------------------------------------------------- rows and columns

template <class T>
std::vector<OvUInt64> OvDenseMatrix<T>::nonZerosInRow(OvUInt64 i) const {
  // The core lists indices as size_t, which may be a different type from OvUInt64, so the vector
  // is rebuilt element by element. A row of {0, 4, 0, 7} gives {1, 3}.
  const std::vector<size_t> idx = OV_DM_CORE.nonZerosInRow(i);
  return std::vector<OvUInt64>(idx.begin(), idx.end());
}
template <class T>
std::vector<OvUInt64> OvDenseMatrix<T>::nonZerosInCol(OvUInt64 j) const {
  const std::vector<size_t> idx = OV_DM_CORE.nonZerosInCol(j);
  return std::vector<OvUInt64>(idx.begin(), idx.end());
}
// The result is a vector handle with its own core and not a view of the matrix; SetRowVec writes a
// changed row back.
template <class T>
OvDenseVector<T> OvDenseMatrix<T>::row(OvUInt64 i) const {
  return detail::WrapVector(OV_DM_CORE.row(i));
}
template <class T>
OvDenseVector<T> OvDenseMatrix<T>::col(OvUInt64 j) const {
  return detail::WrapVector(OV_DM_CORE.col(j));
}
template <class T>
void OvDenseMatrix<T>::SetRowVec(OvUInt64 i, const V& v) {
  OV_DM_CORE.SetRowVec(i, OV_DV_CORE_OF(v));
}
template <class T>
void OvDenseMatrix<T>::SetColVec(OvUInt64 j, const V& v) {
  OV_DM_CORE.SetColVec(j, OV_DV_CORE_OF(v));
}
// The vector comes first and the column index second, the opposite of SetColVec.
template <class T>
void OvDenseMatrix<T>::SetColWithVec(std::vector<T>& v, OvUInt64 j) {
  OV_DM_CORE.SetColWithVec(v, j);
}
// In this and the following members that take a source matrix, A is a non-const reference, so a
// temporary cannot be passed and the core receives A's core as mutable.
template <class T>
void OvDenseMatrix<T>::SetCol(M& A, OvUInt64 a, OvUInt64 b) {
  OV_DM_CORE.SetCol(OV_DM_CORE_OF(A), a, b);
}
template <class T>
void OvDenseMatrix<T>::SetRow(M& A, OvUInt64 a, OvUInt64 b) {
  OV_DM_CORE.SetRow(OV_DM_CORE_OF(A), a, b);
}
template <class T>
T OvDenseMatrix<T>::GetColNorm(OvUInt64 j) const {
  return OV_DM_CORE.GetColNorm(j);
}
template <class T>
T OvDenseMatrix<T>::GetRowNorm(OvUInt64 i) const {
  return OV_DM_CORE.GetRowNorm(i);
}
template <class T>
void OvDenseMatrix<T>::ScaleCol(OvUInt64 j, T value) {
  OV_DM_CORE.ScaleCol(j, value);
}
template <class T>
void OvDenseMatrix<T>::ScaleRow(OvUInt64 i, T value) {
  OV_DM_CORE.ScaleRow(i, value);
}
template <class T>
void OvDenseMatrix<T>::SetColWithScale(M& A, OvUInt64 a, OvUInt64 b, T value) {
  OV_DM_CORE.SetColWithScale(OV_DM_CORE_OF(A), a, b, value);
}
template <class T>
void OvDenseMatrix<T>::SetRowWithScale(M& A, OvUInt64 a, OvUInt64 b, T value) {
  OV_DM_CORE.SetRowWithScale(OV_DM_CORE_OF(A), a, b, value);
}
// Both source matrices must have a core; the four indices go on to the core in the order given.
template <class T>
void OvDenseMatrix<T>::SetColProduct(M& A, OvUInt64 a, M& B, OvUInt64 b, OvUInt64 i, OvUInt64 j) {
  OV_DM_CORE.SetColProduct(OV_DM_CORE_OF(A), a, OV_DM_CORE_OF(B), b, i, j);
}
template <class T>
void OvDenseMatrix<T>::SetRowProduct(M& A, OvUInt64 a, M& B, OvUInt64 b, OvUInt64 i, OvUInt64 j) {
  OV_DM_CORE.SetRowProduct(OV_DM_CORE_OF(A), a, OV_DM_CORE_OF(B), b, i, j);
}
template <class T>
T OvDenseMatrix<T>::GetColProduct(M& A, OvUInt64 a, OvUInt64 b) const {
  return OV_DM_CORE.GetColProduct(OV_DM_CORE_OF(A), a, b);
}
template <class T>
T OvDenseMatrix<T>::GetRowProduct(M& A, OvUInt64 a, OvUInt64 b) const {
  return OV_DM_CORE.GetRowProduct(OV_DM_CORE_OF(A), a, b);
}
// The scale stands between the two indices here, while SetColWithScale takes it last. Numbers
// convert implicitly between T and OvUInt64, so a call with the two swapped can still compile.
template <class T>
void OvDenseMatrix<T>::ColUpdateWithScale(M& A, OvUInt64 a, T value, OvUInt64 b) {
  OV_DM_CORE.ColUpdateWithScale(OV_DM_CORE_OF(A), a, value, b);
}
template <class T>
void OvDenseMatrix<T>::RowUpdateWithScale(M& A, OvUInt64 a, T value, OvUInt64 b) {
  OV_DM_CORE.RowUpdateWithScale(OV_DM_CORE_OF(A), a, value, b);
}

// ---------------------------------------------------------------- arithmetic

template <class T>
OvDenseMatrix<T>& OvDenseMatrix<T>::operator*=(T value) {
  OV_DM_CORE *= value;
  return *this;
}
template <class T>
OvDenseMatrix<T>& OvDenseMatrix<T>::MultScaleInPlace(double value) {
  // The factor is a double for every instance. For the float instance this cast rounds it, so 0.1
  // becomes the nearest float before the multiplication.
  OV_DM_CORE *= static_cast<T>(value);
  return *this;
}
template <class T>
OvDenseMatrix<T>& OvDenseMatrix<T>::operator*=(const M& B) {
  OV_DM_CORE *= OV_DM_CORE_OF(B);
  return *this;
}
// Calls the core's named method, whereas operator*= calls the core's operator, so a change to
// matrix products has to consider both.
template <class T>
OvDenseMatrix<T>& OvDenseMatrix<T>::MultMatInPlace(const M& B) {
  OV_DM_CORE.MultMatInPlace(OV_DM_CORE_OF(B));
  return *this;
}
template <class T>
OvDenseMatrix<T>& OvDenseMatrix<T>::operator/=(T b) {
  OV_DM_CORE /= b;
  return *this;
}
template <class T>
OvDenseMatrix<T>& OvDenseMatrix<T>::operator+=(const M& B) {
  OV_DM_CORE += OV_DM_CORE_OF(B);
  return *this;
}
template <class T>
OvDenseMatrix<T>& OvDenseMatrix<T>::operator-=(const M& B) {
  OV_DM_CORE -= OV_DM_CORE_OF(B);
  return *this;
}
template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::operator*(T value) const {
  return detail::WrapDense(OV_DM_CORE * value);
}
// Uses the core's MultVec just as the named member below does, so the two spellings give the same
// product.
template <class T>
OvDenseVector<T> OvDenseMatrix<T>::operator*(const V& x) const {
  return detail::WrapVector(OV_DM_CORE.MultVec(OV_DV_CORE_OF(x)));
}
template <class T>
OvDenseVector<T> OvDenseMatrix<T>::MultVec(const V& x) const {
  return detail::WrapVector(OV_DM_CORE.MultVec(OV_DV_CORE_OF(x)));
}
template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::operator*(const M& B) const {
  return detail::WrapDense(OV_DM_CORE * OV_DM_CORE_OF(B));
}
template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::MultMat(const M& B) const {
  return detail::WrapDense(OV_DM_CORE.MultMat(OV_DM_CORE_OF(B)));
}
template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::operator/(T b) const {
  return detail::WrapDense(OV_DM_CORE / b);
}
template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::operator+(const M& B) const {
  return detail::WrapDense(OV_DM_CORE + OV_DM_CORE_OF(B));
}
template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::operator-(const M& B) const {
  return detail::WrapDense(OV_DM_CORE - OV_DM_CORE_OF(B));
}

// ---------------------------------------------------------------- comparison and reductions

template <class T>
bool OvDenseMatrix<T>::IsApprox(const M& B, double prec) const {
  return OV_DM_CORE.IsApprox(OV_DM_CORE_OF(B), prec);
}
// Equality is approximate: matrices that differ within the core's default precision compare equal.
// It is therefore not transitive, as a may equal b and b equal c while a and c differ by too much.
template <class T>
bool OvDenseMatrix<T>::operator==(const M& B) const {
  return OV_DM_CORE.IsApprox(OV_DM_CORE_OF(B), Core::DefaultPrecision());
}
template <class T>
bool OvDenseMatrix<T>::operator!=(const M& B) const {
  // Negates the same test with the same precision, so for a given pair exactly one of == and !=
  // holds.
  return !OV_DM_CORE.IsApprox(OV_DM_CORE_OF(B), Core::DefaultPrecision());
}

// This and the reductions that follow return T, so the float instance gives single precision even
// if the caller stores the result in a double.
template <class T>
T OvDenseMatrix<T>::SquaredNorm() const {
  return OV_DM_CORE.SquaredNorm();
}
template <class T>
T OvDenseMatrix<T>::Norm() const {
  return OV_DM_CORE.Norm();
}
template <class T>
T OvDenseMatrix<T>::BlueNorm() const {
  return OV_DM_CORE.BlueNorm();
}
template <class T>
T OvDenseMatrix<T>::InfNorm() const {
  return OV_DM_CORE.InfNorm();
}
template <class T>
T OvDenseMatrix<T>::Norm1() const {
  return OV_DM_CORE.Norm1();
}
template <class T>
T OvDenseMatrix<T>::Sum() const {
  return OV_DM_CORE.Sum();
}
template <class T>
T OvDenseMatrix<T>::Mean() const {
  return OV_DM_CORE.Mean();
}
template <class T>
T OvDenseMatrix<T>::Trace() const {
  return OV_DM_CORE.Trace();
}
template <class T>
T OvDenseMatrix<T>::Prod() const {
  return OV_DM_CORE.Prod();
}
template <class T>
T OvDenseMatrix<T>::MinCoeff() const {
  return OV_DM_CORE.MinCoeff();
}
template <class T>
T OvDenseMatrix<T>::MaxCoeff() const {
  return OV_DM_CORE.MaxCoeff();
}
template <class T>
T OvDenseMatrix<T>::Det() const {
  return OV_DM_CORE.Det();
}

// ---------------------------------------------------------------- new matrices, transforms

template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::Transpose() const {
  return detail::WrapDense(OV_DM_CORE.Transpose());
}
// The instances are real: the adjoint is the transpose, conjugate and real part are copies.
template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::Adjoint() const {
  return detail::WrapDense(OV_DM_CORE.Transpose());
}
template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::Conjugate() const {
  // WrapDense moves from its argument, so it is given a temporary copy, and this matrix keeps its
  // elements. Real does the same.
  return detail::WrapDense(Core(OV_DM_CORE));
}
template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::Real() const {
  return detail::WrapDense(Core(OV_DM_CORE));
}
template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::Reverse() const {
  return detail::WrapDense(OV_DM_CORE.Reverse());
}
template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::abs() const {
  return detail::WrapDense(OV_DM_CORE.Abs());
}
template <class T>
OvDenseMatrix<T> OvDenseMatrix<T>::inverse() const {
  return detail::WrapDense(OV_DM_CORE.inverse());
}
template <class T>
void OvDenseMatrix<T>::TransposeInPlace() {
  OV_DM_CORE.TransposeInPlace();
}
// A plain transpose suffices for real values. A complex instance would also have to conjugate the
// elements.
template <class T>
void OvDenseMatrix<T>::AdjointInPlace() {
  OV_DM_CORE.TransposeInPlace();
}
template <class T>
void OvDenseMatrix<T>::ReverseInPlace() {
  OV_DM_CORE.ReverseInPlace();
}

// ---------------------------------------------------------------- shape

template <class T>
void OvDenseMatrix<T>::Resize(OvUInt64 rows, OvUInt64 cols) {
  OV_DM_CORE.Resize(rows, cols);
}
template <class T>
void OvDenseMatrix<T>::clear() {
  OV_DM_CORE.clear();
}
template <class T>
void OvDenseMatrix<T>::ResizeCols(OvUInt64 n) {
  OV_DM_CORE.ResizeCols(n);
}
template <class T>
void OvDenseMatrix<T>::ResizeLike(const M& B) {
  OV_DM_CORE.ResizeLike(OV_DM_CORE_OF(B));
}
template <class T>
void OvDenseMatrix<T>::ConservativeResize(OvUInt64 rows, OvUInt64 cols) {
  OV_DM_CORE.ConservativeResize(rows, cols);
}

// ---------------------------------------------------------------- conversion

// A CSR core of the same (32-bit) dimensions receives the core's sparse view.
template <class T>
OvCSRMatrix<T, int> OvDenseMatrix<T>::SparseView() const {
  const Core& dense = OV_DM_CORE;
  // The CSR core is made first because the next line assigns through its m_Matrix pointer. The
  // index type is int for each T, so the dimensions and the number of stored entries must fit in
  // an int.
  OvCSRMatrixCore<T, int> sparse(static_cast<OvInt64>(dense.rows()), static_cast<OvInt64>(dense.cols()));
  *sparse.m_Matrix = dense.template SparseView<int>();
  // The local core is moved into the returned handle, so the entries just built are handed over
  // through the Core&& constructor.
  return OvCSRMatrix<T, int>(std::move(sparse));
}

// ---------------------------------------------------------------- the dense vector's outer product

template <class T>
OvDenseMatrix<T> OvDenseVector<T>::CrossProduct(const OvDenseVector<T>& B) const {
  // Each element is a product of one entry from each vector: {1, 2} with {3, 4, 5} gives a 2 x 3
  // matrix with rows 3 4 5 and 6 8 10. The vectors may thus differ in length. This vector member
  // is defined here because it needs WrapDense and the full matrix type.
  return detail::WrapDense(OvOuterProduct(OV_DV_CORE_OF(*this), OV_DV_CORE_OF(B)));
}

#undef OV_DM_CORE
#undef OV_DM_CORE_OF
#undef OV_DV_CORE_OF

}  // namespace Matrix
}  // namespace ORVANE

#endif
