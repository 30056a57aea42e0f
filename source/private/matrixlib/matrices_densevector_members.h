/*
 * Implements a vector handle as thin forwarding code over a core object that holds the elements
 * and does the arithmetic. Each handle owns one heap cell, and the cell holds a raw pointer to the
 * core, which may be null. Element access, arithmetic and printing fetch the core through one
 * checked accessor, convert sizes and scalars to the core's types, and then change the core in
 * place or wrap its result in a new handle. Construction, assignment, swapping and destruction
 * work on the cell's pointer directly, because they must also cope with a handle that has no core.
 */
#ifndef OV_MATRICES_DENSEVECTOR_MEMBERS_H
#define OV_MATRICES_DENSEVECTOR_MEMBERS_H

// Member definitions of OvDenseVector<T>. Each matrices_densevector_*.cpp includes this file and
// instantiates the members of its instances; another translation unit that needs a further
// instance (for example an index vector type) includes it and instantiates what it uses.
// The handle only forwards: checks and arithmetic live in the core.

#include <memory>
#include <type_traits>
#include <utility>

#include "OvDenseVector.h"
#include "matrixlib/ovvectorcore.h"
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {

namespace detail {
// A new cell owning core; the core is freed if the cell cannot be allocated.
template <class T>
OvHandleCell<OvVectorCore<T>>* OvNewVectorCell(std::unique_ptr<OvVectorCore<T>> core) {
  auto* cell = new OvHandleCell<OvVectorCore<T>>;
  // release() comes after the allocation, so the unique_ptr still owns the core if new throws.
  // From here on the cell's raw pointer is the only owner, and the handle's destructor gives the
  // core back.
  cell->core = core.release();
  return cell;
}
}  // namespace detail

namespace detail {
// The core behind a handle, after the check that the handle has one.
// A const handle gives its core as const.
template <class Handle>
auto& OvCoreOf(Handle* handle) {
  using Core = typename std::remove_const<Handle>::type::Core;
  using Result = typename std::conditional<std::is_const<Handle>::value, const Core&, Core&>::type;
  // Must stay ahead of the dereference below: copy assignment from a coreless vector leaves a null
  // pointer in the cell.
  OV_CHECK_CORE(handle);
  return static_cast<Result>(*handle->pimpl->core);
}
}  // namespace detail

// This handle's core and an argument's core.
#define OV_VEC_CORE (detail::OvCoreOf(this))
// Constness follows the argument: a const V& parameter yields a const core, while the non-const
// result parameter of ScaleAndAdd yields a writable one.
#define OV_ARG_CORE(v) (detail::OvCoreOf(&(v)))

// ---- construction, destruction, assignment -----------------------------------------------------

template <class T>
OvDenseVector<T>::OvDenseVector() : pimpl(detail::OvNewVectorCell(std::make_unique<Core>())) {}

template <class T>
OvDenseVector<T>::OvDenseVector(OvUInt64 n)
    : pimpl(detail::OvNewVectorCell(std::make_unique<Core>(static_cast<size_t>(n)))) {}

template <class T>
OvDenseVector<T>::OvDenseVector(OvUInt64 n, T value)
    : pimpl(detail::OvNewVectorCell(std::make_unique<Core>(static_cast<size_t>(n), value))) {}

// The caller must supply at least n readable values starting at the pointer; only the pointer and
// the count reach the core.
template <class T>
OvDenseVector<T>::OvDenseVector(const T* values, OvUInt64 n)
    : pimpl(detail::OvNewVectorCell(std::make_unique<Core>(values, static_cast<size_t>(n)))) {}

// For an empty v the size is 0 and data() may be null, so the core constructor must accept a null
// pointer together with a zero count.
template <class T>
OvDenseVector<T>::OvDenseVector(const std::vector<T>& v)
    : pimpl(detail::OvNewVectorCell(std::make_unique<Core>(v.data(), v.size()))) {}

// Braces select this constructor ahead of the size constructor: OvDenseVector<double>{3} gives one
// entry of 3.0, while OvDenseVector<double>(3) asks for a vector of size 3.
template <class T>
OvDenseVector<T>::OvDenseVector(std::initializer_list<T> list)
    : pimpl(detail::OvNewVectorCell(std::make_unique<Core>(list.begin(), list.size()))) {}

// The way core results become handles: the operators below return V(core result), and the
// temporary core is moved into a heap core owned by a new cell.
template <class T>
OvDenseVector<T>::OvDenseVector(Core&& core)
    : pimpl(detail::OvNewVectorCell(std::make_unique<Core>(std::move(core)))) {}

// Copying a vector without a core gives an empty vector.
template <class T>
OvDenseVector<T>::OvDenseVector(const V& other)
    : OvDenseVectorI<T>(other),
      pimpl(detail::OvNewVectorCell(other.pimpl->core ? std::make_unique<Core>(*other.pimpl->core)
                                                      : std::make_unique<Core>())) {}

// Allocates a cell of its own, so this move can throw, and other keeps its cell and can still be
// destroyed or assigned to.
template <class T>
OvDenseVector<T>::OvDenseVector(V&& other) : pimpl(new OvHandleCell<Core>) {
  // Relies on a new cell starting with a null core, because other is left holding that pointer and
  // its destructor tests it.
  std::swap(pimpl->core, other.pimpl->core);
}

template <class T>
OvDenseVector<T>::~OvDenseVector() {
  // The core goes first, since its pointer is read from the cell. Deleting the cell outright is
  // right only because no two vectors share one; copy, move and Swap exchange or duplicate cores
  // and leave each cell with its handle.
  if (pimpl->core) Core::Release(pimpl->core);
  delete pimpl;
}

// By which side holds a core: both: the core's copy-assignment; only the target: the target
// drops its core; only the source: a new core, then the copy; neither: nothing.
template <class T>
OvDenseVector<T>& OvDenseVector<T>::operator=(const V& other) {
  if (this == &other) return *this;
  // A reference to the cell's own pointer, so the assignments to dst below update the handle and
  // not a local copy.
  Core*& dst = pimpl->core;
  const Core* src = other.pimpl->core;
  if (src && dst) {
    *dst = *src;
  } else if (dst) {
    // The target ends up without a core like its source, whereas the copy constructor would create
    // an empty core. The pointer must be nulled afterwards, or the destructor would release the
    // same core again.
    Core::Release(dst);
    dst = nullptr;
  } else if (src) {
    // dst is written only after the copy has been built, so if the copy throws, the target simply
    // stays without a core.
    dst = new Core(*src);
  }
  return *this;
}

// Exchanges cores instead of freeing the old one. If a has 3 entries and b has 5, a = std::move(b)
// leaves a with 5 and b with 3, and the old storage of a lives until b lets go of it. Moving a
// vector onto itself changes nothing.
template <class T>
OvDenseVector<T>& OvDenseVector<T>::operator=(V&& other) {
  std::swap(pimpl->core, other.pimpl->core);
  return *this;
}

template <class T>
void OvDenseVector<T>::Swap(V& other) {
  // The cores themselves do not move, so a pointer taken from data() before the swap still reaches
  // the same elements, which now belong to the other handle.
  std::swap(pimpl->core, other.pimpl->core);
}

// ---- access ---------------------------------------------------------------------------------------

template <class T>
OvUInt64 OvDenseVector<T>::size() const {
  // A vector without a core ends in the core check and is not reported as having size 0.
  return OV_VEC_CORE.m_size;
}
template <class T>
const T* OvDenseVector<T>::data() const {
  return OV_VEC_CORE.data();
}
template <class T>
T* OvDenseVector<T>::data() {
  return OV_VEC_CORE.data();
}
template <class T>
T* OvDenseVector<T>::Begin() {
  // The constness of this handle selects the data() overload here, and likewise in the other Begin
  // and valuePtr variants.
  return data();
}
template <class T>
const T* OvDenseVector<T>::Begin() const {
  return data();
}
template <class T>
T* OvDenseVector<T>::valuePtr() {
  return data();
}
template <class T>
const T* OvDenseVector<T>::valuePtr() const {
  return data();
}
// Gives a pointer to const even on a writable handle, so Begin() and End() then differ in type and
// std::sort(v.Begin(), v.End()) does not compile. Code that writes through a range needs Begin() +
// size() as its end.
template <class T>
const T* OvDenseVector<T>::End() {
  const Core& c = OV_VEC_CORE;
  return c.data() + c.m_size;
}
template <class T>
const T* OvDenseVector<T>::End() const {
  // One past the last element: with 4 entries starting at p this is p + 4, and for an empty vector
  // it equals Begin().
  const Core& c = OV_VEC_CORE;
  return c.data() + c.m_size;
}
// Returns the element by value, so changing the result does not touch the vector; CoeffRef is the
// writable counterpart.
template <class T>
T OvDenseVector<T>::Coeff(OvUInt64 i) const {
  return OV_VEC_CORE.at(static_cast<size_t>(i));
}
template <class T>
T OvDenseVector<T>::operator[](OvUInt64 i) const {
  return Coeff(i);
}
template <class T>
T OvDenseVector<T>::operator()(OvUInt64 i) const {
  return Coeff(i);
}
// The reference points into the core's storage, so it must not be kept across a call that replaces
// that storage, such as operator*= of the double instance.
template <class T>
T& OvDenseVector<T>::CoeffRef(OvUInt64 i) {
  return OV_VEC_CORE.at(static_cast<size_t>(i));
}
// Chosen for every v[i] on a non-const handle, even when the element is only read; the by-value
// overload serves const handles.
template <class T>
T& OvDenseVector<T>::operator[](OvUInt64 i) {
  return CoeffRef(i);
}
template <class T>
T& OvDenseVector<T>::operator()(OvUInt64 i) {
  return CoeffRef(i);
}

// ---- filling and setting ----------------------------------------------------------------------------

template <class T>
void OvDenseVector<T>::SetConstant(OvUInt64 n, const T& value) {
  OV_VEC_CORE.SetConstant(static_cast<size_t>(n), value);
}
template <class T>
void OvDenseVector<T>::SetConstant(const T& value) {
  OV_VEC_CORE.SetConstant(value);
}
// Makes the same core call as the one-argument SetConstant, but takes the value by copy. An
// element of this very vector can therefore be passed without changing while the entries are
// overwritten.
template <class T>
void OvDenseVector<T>::Fill(T value) {
  OV_VEC_CORE.SetConstant(value);
}
template <class T>
void OvDenseVector<T>::SetZeros() {
  OV_VEC_CORE.SetZeros();
}
template <class T>
void OvDenseVector<T>::SetOnes() {
  OV_VEC_CORE.SetOnes();
}
template <class T>
void OvDenseVector<T>::SetRandom() {
  OV_VEC_CORE.SetRandom();
}
template <class T>
void OvDenseVector<T>::SetIdentity() {
  OV_VEC_CORE.SetIdentity();
}
template <class T>
void OvDenseVector<T>::SetLinSpaced(OvUInt64 n, const T& low, const T& high) {
  OV_VEC_CORE.SetLinSpaced(static_cast<size_t>(n), low, high);
}
template <class T>
void OvDenseVector<T>::SetLinSpaced(const T& low, const T& high) {
  OV_VEC_CORE.SetLinSpaced(low, high);
}
template <class T>
void OvDenseVector<T>::SetFromVector(const T* values, OvUInt64 count) {
  OV_VEC_CORE.SetFromVector(values, static_cast<size_t>(count));
}
// Here last points at the final value itself, not one past it, hence the + 1: first = p and last =
// p + 3 give 4 values, and last == first gives one. Passing an end pointer would read one value
// too many.
template <class T>
void OvDenseVector<T>::SetFromVector(const T* first, const T* last) {
  OV_VEC_CORE.SetFromVector(first, static_cast<size_t>(last - first + 1));
}
template <class T>
void OvDenseVector<T>::SetFromVector(const std::vector<T>& v) {
  OV_VEC_CORE.SetFromVector(v.data(), v.size());
}

// ---- size changes -------------------------------------------------------------------------------------

template <class T>
void OvDenseVector<T>::Resize(OvUInt64 n) {
  OV_VEC_CORE.Resize(static_cast<size_t>(n));
}
template <class T>
void OvDenseVector<T>::ConservativeResize(OvUInt64 n) {
  OV_VEC_CORE.ConservativeResize(static_cast<size_t>(n));
}
// Both handles need a core, since the argument is checked in the same way as this handle.
template <class T>
void OvDenseVector<T>::ResizeLike(const V& other) {
  OV_VEC_CORE.ResizeLike(OV_ARG_CORE(other));
}
template <class T>
void OvDenseVector<T>::clear() {
  OV_VEC_CORE.clear();
}

// ---- arithmetic in place --------------------------------------------------------------------------------

template <class T>
OvDenseVector<T>& OvDenseVector<T>::operator+=(const V& B) {
  OV_VEC_CORE += OV_ARG_CORE(B);
  return *this;
}
// Reaches the core through a different method than operator+= does, so the two are separate paths.
// Add, in contrast, is defined by operator+ of this class. SubtractInPlace and Subtract follow the
// same pattern.
template <class T>
OvDenseVector<T>& OvDenseVector<T>::AddInPlace(const V& B) {
  OV_VEC_CORE.AddInPlace(OV_ARG_CORE(B));
  return *this;
}
template <class T>
OvDenseVector<T>& OvDenseVector<T>::operator-=(const V& B) {
  OV_VEC_CORE -= OV_ARG_CORE(B);
  return *this;
}
template <class T>
OvDenseVector<T>& OvDenseVector<T>::SubtractInPlace(const V& B) {
  OV_VEC_CORE.SubtractInPlace(OV_ARG_CORE(B));
  return *this;
}

// The double instance's operator*= replaces the storage (the core's operator*=); every other
// scaling in place writes into the existing storage.
template <class T>
OvDenseVector<T>& OvDenseVector<T>::operator*=(T s) {
  // The choice is made at compile time for each instance. For double, pointers and references into
  // the data taken before the call must be fetched again afterwards; callers that need them to
  // stay valid use MultScaleInPlace.
  if constexpr (std::is_same<T, double>::value) {
    OV_VEC_CORE *= s;
  } else {
    OV_VEC_CORE.MultScaleInPlace(s);
  }
  return *this;
}
template <class T>
OvDenseVector<T>& OvDenseVector<T>::MultScaleInPlace(T s) {
  OV_VEC_CORE.MultScaleInPlace(s);
  return *this;
}
// Passes b on as double in every instance, while DivideInPlace first converts it to T for the real
// ones.
template <class T>
OvDenseVector<T>& OvDenseVector<T>::operator/=(double b) {
  OV_VEC_CORE /= b;
  return *this;
}

// Real instances divide by b held as T, tested in that precision; the complex instance tests the
// double value and divides by (b, 0).
template <class T>
OvDenseVector<T>& OvDenseVector<T>::DivideInPlace(double b) {
  if constexpr (Core::kIsComplex) {
    OV_VEC_CORE.DivideInPlaceByReal(b);
  } else {
    // The conversion can change the outcome of the core's test: for float, b = 1e-50 rounds to
    // 0.0f and is seen as zero, while the double and complex instances still see a non-zero value.
    OV_VEC_CORE.DivideInPlace(static_cast<T>(b));
  }
  return *this;
}
template <class T>
void OvDenseVector<T>::ScaleVec(double s) {
  OV_VEC_CORE.ScaleVec(s);
}
template <class T>
void OvDenseVector<T>::normalize() {
  OV_VEC_CORE.normalize();
}
template <class T>
void OvDenseVector<T>::ReverseInPlace() {
  OV_VEC_CORE.ReverseInPlace();
}

// Coefficients given in double become T (complex: (a, 0)).
template <class T>
OvDenseVector<T>& OvDenseVector<T>::ScaleAndAddInplace(double a, const V& A, double b, const V& B,
                                                       double c) {
  // The conversion happens before the core computes, so the float instance works with coefficients
  // already rounded to float; 0.1 arrives as 0.1f.
  OV_VEC_CORE.ScaleAndAddInplace(static_cast<T>(a), OV_ARG_CORE(A), static_cast<T>(b), OV_ARG_CORE(B),
                                 static_cast<T>(c));
  return *this;
}
template <class T>
OvDenseVector<T>& OvDenseVector<T>::ScaleAndAddInplace(double a, const V& A, double b) {
  OV_VEC_CORE.ScaleAndAddInplace(static_cast<T>(a), OV_ARG_CORE(A), static_cast<T>(b));
  return *this;
}
template <class T>
void OvDenseVector<T>::SegmentFill(OvUInt64 start, OvUInt64 len, const V& B, OvUInt64 bStart,
                                   OvUInt64 bLen) {
  // The two offsets and two lengths pass through without being compared here, so a len that
  // differs from bLen is a matter for the core.
  OV_VEC_CORE.SegmentFill(static_cast<size_t>(start), static_cast<size_t>(len), OV_ARG_CORE(B),
                          static_cast<size_t>(bStart), static_cast<size_t>(bLen));
}

// ---- arithmetic with a new result ---------------------------------------------------------------------

template <class T>
OvDenseVector<T> OvDenseVector<T>::operator+(const V& B) const {
  // The temporary core returned by the addition is moved into the new handle, and both operands
  // are only read.
  return V(OV_VEC_CORE + OV_ARG_CORE(B));
}
template <class T>
OvDenseVector<T> OvDenseVector<T>::Add(const V& B) const {
  return *this + B;
}
template <class T>
OvDenseVector<T> OvDenseVector<T>::operator-(const V& B) const {
  return V(OV_VEC_CORE - OV_ARG_CORE(B));
}
template <class T>
OvDenseVector<T> OvDenseVector<T>::Subtract(const V& B) const {
  return *this - B;
}
template <class T>
OvDenseVector<T> OvDenseVector<T>::operator*(T s) const {
  return V(OV_VEC_CORE * s);
}
template <class T>
OvDenseVector<T> OvDenseVector<T>::MultScale(T s) const {
  return *this * s;
}
template <class T>
OvDenseVector<T> OvDenseVector<T>::operator/(double b) const {
  return V(OV_VEC_CORE / b);
}
template <class T>
OvDenseVector<T> OvDenseVector<T>::DivideScale(double b) const {
  return *this / b;
}
template <class T>
OvDenseVector<T> OvDenseVector<T>::ScaleAndAdd(double a, const V& A, double b, const V& B,
                                               double c) const {
  return V(OV_VEC_CORE.ScaleAndAdd(static_cast<T>(a), OV_ARG_CORE(A), static_cast<T>(b),
                                   OV_ARG_CORE(B), static_cast<T>(c)));
}
template <class T>
OvDenseVector<T> OvDenseVector<T>::ScaleAndAdd(double a, const V& A, double b) const {
  return V(OV_VEC_CORE.ScaleAndAdd(static_cast<T>(a), OV_ARG_CORE(A), static_cast<T>(b)));
}
// Writes into the existing core of result instead of returning a handle. A result without a core
// fails the check; it is not given one.
template <class T>
void OvDenseVector<T>::ScaleAndAdd(double a, const V& A, double b, V& result) const {
  OV_VEC_CORE.ScaleAndAdd(static_cast<T>(a), OV_ARG_CORE(A), static_cast<T>(b), OV_ARG_CORE(result));
}
template <class T>
OvDenseVector<T> OvDenseVector<T>::Reverse() const {
  return V(OV_VEC_CORE.Reverse());
}
// Not const, although it returns a separate handle, so it cannot be called on a const vector.
template <class T>
OvDenseVector<T> OvDenseVector<T>::segment(OvUInt64 start, OvUInt64 n) {
  return V(OV_VEC_CORE.segment(static_cast<size_t>(start), static_cast<size_t>(n)));
}
// The element type stays T, so the complex instance returns a complex vector here and not a vector
// of float.
template <class T>
OvDenseVector<T> OvDenseVector<T>::Real() const {
  return V(OV_VEC_CORE.Real());
}
template <class T>
OvDenseVector<T> OvDenseVector<T>::Conjugate() const {
  return V(OV_VEC_CORE.Conjugate());
}

// ---- reductions ------------------------------------------------------------------------------------------

template <class T>
T OvDenseVector<T>::Dot(const V& B) const {
  return OV_VEC_CORE.Dot(OV_ARG_CORE(B));
}
template <class T>
T OvDenseVector<T>::DotProduct(const V& B) const {
  return Dot(B);
}
template <class T>
double OvDenseVector<T>::SquaredNorm() const {
  return OV_VEC_CORE.SquaredNorm();
}
template <class T>
double OvDenseVector<T>::Norm() const {
  return OV_VEC_CORE.Norm();
}
template <class T>
double OvDenseVector<T>::BlueNorm() const {
  return OV_VEC_CORE.BlueNorm();
}
// Returns T where the other norms return double: the float instance gives a float, and the complex
// instance delivers the norm as a complex number.
template <class T>
T OvDenseVector<T>::InfNorm() const {
  return OV_VEC_CORE.InfNorm();
}
template <class T>
T OvDenseVector<T>::Sum() const {
  return OV_VEC_CORE.Sum();
}
template <class T>
T OvDenseVector<T>::Mean() const {
  return OV_VEC_CORE.Mean();
}
template <class T>
T OvDenseVector<T>::Prod() const {
  return OV_VEC_CORE.Prod();
}
template <class T>
T OvDenseVector<T>::MinCoeff() const {
  return OV_VEC_CORE.MinCoeff();
}
template <class T>
bool OvDenseVector<T>::IsApprox(const V& B, double prec) const {
  // Converting to the core's real scalar type keeps the tolerance a real number in the complex
  // instance too, where a cast to T would make it complex.
  return OV_VEC_CORE.IsApprox(OV_ARG_CORE(B), static_cast<typename Core::RealScalar>(prec));
}
// Both sides need a core: comparing with a coreless vector ends in the check and does not yield
// false.
template <class T>
bool OvDenseVector<T>::operator==(const V& B) const {
  return OV_VEC_CORE == OV_ARG_CORE(B);
}
template <class T>
bool OvDenseVector<T>::operator!=(const V& B) const {
  // Uses the core's own inequality operator and not the negation of operator== above, so the two
  // must be kept consistent in the core.
  return OV_VEC_CORE != OV_ARG_CORE(B);
}

// ---- printing ------------------------------------------------------------------------------------------

template <class T>
void OvDenseVector<T>::Print() const {
  OV_VEC_CORE.Print();
}
template <class T>
void OvDenseVector<T>::Print(OvUInt64 start, OvUInt64 end, bool column) const {
  OV_VEC_CORE.Print(start, end, column);
}

#undef OV_ARG_CORE
#undef OV_VEC_CORE

}  // namespace Matrix
}  // namespace ORVANE

// The members of a thin instance: the interface, construction, copy, move, Swap and element
// access. Used at namespace scope inside ORVANE::Matrix.
#define OV_INSTANTIATE_THIN_DENSE_VECTOR(T)                              \
  template OvDenseVector<T>::OvDenseVector();                            \
  template OvDenseVector<T>::OvDenseVector(OvUInt64);                    \
  template OvDenseVector<T>::OvDenseVector(OvUInt64, T);                 \
  template OvDenseVector<T>::OvDenseVector(const T*, OvUInt64);          \
  template OvDenseVector<T>::OvDenseVector(const std::vector<T>&);       \
  template OvDenseVector<T>::OvDenseVector(std::initializer_list<T>);    \
  template OvDenseVector<T>::OvDenseVector(OvVectorCore<T>&&);           \
  template OvDenseVector<T>::OvDenseVector(const OvDenseVector<T>&);     \
  template OvDenseVector<T>::OvDenseVector(OvDenseVector<T>&&);          \
  template OvDenseVector<T>::~OvDenseVector();                           \
  template OvDenseVector<T>& OvDenseVector<T>::operator=(const OvDenseVector<T>&); \
  template OvDenseVector<T>& OvDenseVector<T>::operator=(OvDenseVector<T>&&);      \
  template void OvDenseVector<T>::Swap(OvDenseVector<T>&);               \
  template void OvDenseVector<T>::SetFromVector(const T*, OvUInt64);     \
  template OvUInt64 OvDenseVector<T>::size() const;                      \
  template const T* OvDenseVector<T>::data() const;                      \
  template T* OvDenseVector<T>::data();                                  \
  template T OvDenseVector<T>::Coeff(OvUInt64) const;                    \
  template T OvDenseVector<T>::operator[](OvUInt64) const;               \
  template T OvDenseVector<T>::operator()(OvUInt64) const;               \
  template T& OvDenseVector<T>::CoeffRef(OvUInt64);                      \
  template T& OvDenseVector<T>::operator[](OvUInt64);                    \
  template T& OvDenseVector<T>::operator()(OvUInt64);

#endif
