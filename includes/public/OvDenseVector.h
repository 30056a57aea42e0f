#ifndef OV_PUBLIC_OVDENSEVECTOR_H
#define OV_PUBLIC_OVDENSEVECTOR_H

// OvDenseVector<T>: the library's dense column vector, and OvDenseVectorI<T>, its abstract
// interface. The vector is a handle: one pointer to a cell that owns the vector core. Copies copy
// the values; moves and Swap exchange cores. A moved-from vector holds no core: it may be
// destroyed, assigned to, swapped or copied (the copy is empty); every other method fails the
// check "this->pimpl->core".
//
// Instances: float, double and std::complex<float> carry the full method set; std::complex<double>,
// OvInt64, int and long carry the interface, the constructors, copy and move, and element access.

#include <complex>
#include <initializer_list>
#include <vector>

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

template <class T>
class OvVectorCore;
template <class T>
class OvDenseMatrix;

template <class T>
class OV_API OvDenseVectorI {
 public:
  OvDenseVectorI() {}
  OvDenseVectorI(const OvDenseVectorI&) {}
  OvDenseVectorI& operator=(const OvDenseVectorI&) { return *this; }
  virtual ~OvDenseVectorI() {}

  virtual void SetFromVector(const T* values, OvUInt64 count) = 0;
  virtual OvUInt64 size() const = 0;
  virtual const T* data() const = 0;
  virtual T* data() = 0;
};

template <class T>
class OV_API OvDenseVector : public OvDenseVectorI<T> {
 public:
  using V = OvDenseVector<T>;
  using Core = OvVectorCore<T>;

  // ---- construction, destruction, assignment ----
  OvDenseVector();
  explicit OvDenseVector(OvUInt64 n);            // n elements, values not set
  OvDenseVector(OvUInt64 n, T value);
  OvDenseVector(const T* values, OvUInt64 n);
  OvDenseVector(const std::vector<T>& v);
  OvDenseVector(std::initializer_list<T> list);  // by value: {3, 2.0} holds two elements
  explicit OvDenseVector(Core&& core);           // the library wraps a result core
  OvDenseVector(const V& other);
  OvDenseVector(V&& other);
  ~OvDenseVector() override;
  V& operator=(const V& other);
  V& operator=(V&& other);
  void Swap(V& other);

  // ---- access ----
  OvUInt64 size() const override;
  const T* data() const override;
  T* data() override;
  T* Begin();
  const T* Begin() const;
  T* valuePtr();
  const T* valuePtr() const;
  const T* End();
  const T* End() const;
  T Coeff(OvUInt64 i) const;
  T operator[](OvUInt64 i) const;
  T operator()(OvUInt64 i) const;
  T& CoeffRef(OvUInt64 i);
  T& operator[](OvUInt64 i);
  T& operator()(OvUInt64 i);

  // ---- filling and setting ----
  void SetConstant(OvUInt64 n, const T& value);
  void SetConstant(const T& value);
  void Fill(T value);
  void SetZeros();
  void SetOnes();
  void SetRandom();
  void SetIdentity();
  void SetLinSpaced(OvUInt64 n, const T& low, const T& high);
  void SetLinSpaced(const T& low, const T& high);
  void SetFromVector(const T* values, OvUInt64 count) override;
  void SetFromVector(const T* first, const T* last);  // copies first .. last, both included
  void SetFromVector(const std::vector<T>& v);

  // ---- size changes ----
  void Resize(OvUInt64 n);
  void ConservativeResize(OvUInt64 n);
  void ResizeLike(const V& other);
  void clear();

  // ---- arithmetic in place ----
  V& operator+=(const V& B);
  V& AddInPlace(const V& B);
  V& operator-=(const V& B);
  V& SubtractInPlace(const V& B);
  V& operator*=(T s);
  V& MultScaleInPlace(T s);
  V& operator/=(double b);
  V& DivideInPlace(double b);
  void ScaleVec(double s);
  void normalize();
  void ReverseInPlace();
  V& ScaleAndAddInplace(double a, const V& A, double b, const V& B, double c);
  V& ScaleAndAddInplace(double a, const V& A, double b);
  void SegmentFill(OvUInt64 start, OvUInt64 len, const V& B, OvUInt64 bStart, OvUInt64 bLen);

  // ---- arithmetic with a new result ----
  V operator+(const V& B) const;
  V Add(const V& B) const;
  V operator-(const V& B) const;
  V Subtract(const V& B) const;
  V operator*(T s) const;
  V MultScale(T s) const;
  V operator/(double b) const;
  V DivideScale(double b) const;
  V ScaleAndAdd(double a, const V& A, double b, const V& B, double c) const;
  V ScaleAndAdd(double a, const V& A, double b) const;
  void ScaleAndAdd(double a, const V& A, double b, V& result) const;
  V Reverse() const;
  V segment(OvUInt64 start, OvUInt64 n);
  V Real() const;
  V Conjugate() const;
  // The outer product; defined and instantiated together with the dense matrix.
  OvDenseMatrix<T> CrossProduct(const V& B) const;

  // ---- reductions ----
  T Dot(const V& B) const;
  T DotProduct(const V& B) const;
  double SquaredNorm() const;
  double Norm() const;
  double BlueNorm() const;
  T InfNorm() const;
  T Sum() const;
  T Mean() const;
  T Prod() const;
  T MinCoeff() const;  // the smallest element (complex: of smallest modulus); fails when empty
  bool IsApprox(const V& B, double prec) const;
  bool operator==(const V& B) const;
  bool operator!=(const V& B) const;

  // ---- printing (standard output) ----
  void Print() const;
  void Print(OvUInt64 start, OvUInt64 end, bool column) const;

  // The cell that owns the core; library code works on the core behind it.
  OvHandleCell<Core>* pimpl;
};

extern template class OvDenseVector<float>;
extern template class OvDenseVector<double>;
extern template class OvDenseVector<std::complex<float>>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
