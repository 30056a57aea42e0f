#ifndef OV_MATRIXLIB_OVVECTORCORE_H
#define OV_MATRIXLIB_OVVECTORCORE_H

// OvVectorCore<T>: the implementation object behind every dense column vector of the library.
// It records its element count (m_size) beside one owned Eigen column vector (m_VectorPtr) and
// leaves the numerical work to Eigen. Every operation is written once as a member template, so
// each value type (float, double, std::complex<float>, std::complex<double>, int, long, OvInt64)
// gets exactly the operations it uses. Checks are made before anything is changed.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <type_traits>
#include <utility>

#include "OvTypes.h"
#include "matrixlib/ovstoragecopy.h"
#include "platform/oveigen.h"
#include "platform/ovcheck.h"
#include "platform/ovrandom.h"
#include "ovruntime/ovoutput.h"

namespace ORVANE {
namespace Matrix {

namespace detail {
template <class T>
struct OvIsComplex : std::false_type {};
template <class R>
struct OvIsComplex<std::complex<R>> : std::true_type {};
}  // namespace detail

template <class T>
class OvVectorCore {
 public:
  using Scalar = T;
  using RealScalar = typename Eigen::NumTraits<T>::Real;
  using EigenVector = Eigen::Matrix<T, Eigen::Dynamic, 1>;
  static constexpr bool kIsComplex = detail::OvIsComplex<T>::value;

  size_t m_size;              // the element count every size test with a message compares
  EigenVector* m_VectorPtr;   // owned storage; null only after a move or a copy of such a core

  // ---- construction, copy, destruction -------------------------------------------------------

  OvVectorCore() : m_size(0), m_VectorPtr(new EigenVector()) {}

  // The full count reaches Eigen as a 64-bit index, so m_size always equals the storage length.
  explicit OvVectorCore(size_t n) : m_size(n), m_VectorPtr(new EigenVector(ToIndex(n))) {}

  OvVectorCore(size_t n, T value) : m_size(n), m_VectorPtr(new EigenVector(ToIndex(n))) {
    m_VectorPtr->setConstant(value);
  }

  OvVectorCore(const T* data, size_t n)
      : m_size(n), m_VectorPtr(new EigenVector(Eigen::Map<const EigenVector>(CheckedData(data, n), ToIndex(n)))) {}

  explicit OvVectorCore(const EigenVector& x)
      : m_size(static_cast<size_t>(x.size())), m_VectorPtr(new EigenVector(x)) {}

  explicit OvVectorCore(EigenVector&& x)
      : m_size(static_cast<size_t>(x.size())), m_VectorPtr(new EigenVector(std::move(x))) {}

  OvVectorCore(const OvVectorCore& src)
      : m_size(src.m_size), m_VectorPtr(src.m_VectorPtr ? new EigenVector(*src.m_VectorPtr) : nullptr) {}

  // A move hands the storage over; the source keeps no storage.
  OvVectorCore(OvVectorCore&& src) noexcept : m_size(src.m_size), m_VectorPtr(src.m_VectorPtr) {
    src.m_VectorPtr = nullptr;
  }

  OvVectorCore& operator=(const OvVectorCore& src) {
    if (this == &src) return *this;
    detail::OvAssignStorage(m_VectorPtr, src.m_VectorPtr);  // Eigen resizes to the source's count
    m_size = src.m_size;
    return *this;
  }

  OvVectorCore& operator=(OvVectorCore&& src) noexcept {
    std::swap(m_size, src.m_size);
    std::swap(m_VectorPtr, src.m_VectorPtr);
    return *this;
  }

  ~OvVectorCore() { delete m_VectorPtr; }

  // Drops a heap core: destructor plus freeing the core's memory.
  static void Release(OvVectorCore* core) { delete core; }

  // ---- plain access -----------------------------------------------------------------------------

  size_t size() const { return m_size; }
  T* data() { return m_VectorPtr->data(); }
  const T* data() const { return m_VectorPtr->data(); }
  EigenVector& vec() { return *m_VectorPtr; }
  const EigenVector& vec() const { return *m_VectorPtr; }

  T& at(size_t i) {
    OV_CHECK(i < m_size, "Invalid input index");
    return (*m_VectorPtr)(ToIndex(i));
  }
  const T& at(size_t i) const {
    OV_CHECK(i < m_size, "Invalid input index");
    return (*m_VectorPtr)(ToIndex(i));
  }

  // ---- operations that return a new core ---------------------------------------------------------

  OvVectorCore segment(const size_t& i, const size_t& n) const {
    OV_CHECK(FitsIn(i, n, m_size), "The segment exceeds this vector!");
    return OvVectorCore(EigenVector(m_VectorPtr->segment(ToIndex(i), ToIndex(n))));
  }

  OvVectorCore Reverse() const { return OvVectorCore(EigenVector(m_VectorPtr->reverse())); }

  OvVectorCore operator+(const OvVectorCore& B) const {
    OV_CHECK(m_size == B.m_size, "The Matrix size doesn't match vector size!");
    return OvVectorCore(EigenVector(*m_VectorPtr + *B.m_VectorPtr));
  }

  OvVectorCore operator-(const OvVectorCore& B) const {
    OV_CHECK(m_size == B.m_size, "The Matrix size doesn't match vector size!");
    return OvVectorCore(EigenVector(*m_VectorPtr - *B.m_VectorPtr));
  }

  OvVectorCore operator*(T b) const { return OvVectorCore(EigenVector(*m_VectorPtr * b)); }

  // Multiplies by the reciprocal, computed in double and then held in the element precision.
  OvVectorCore operator/(double b) const {
    OV_CHECK(std::abs(b) > 1e-30, "Divided by zero !");
    const RealScalar r = static_cast<RealScalar>(1.0 / b);
    return OvVectorCore(EigenVector(*m_VectorPtr * r));
  }

  OvVectorCore ScaleAndAdd(T a, const OvVectorCore& A, T b) const {
    OV_CHECK(m_size == A.m_size, "the size doesn't match");
    return OvVectorCore(EigenVector(a * *m_VectorPtr + b * *A.m_VectorPtr));
  }

  // B's length is guarded by Eigen's dimension check only.
  OvVectorCore ScaleAndAdd(T a, const OvVectorCore& A, T b, const OvVectorCore& B, T c) const {
    OV_CHECK(m_size == A.m_size, "the size doesn't match");
    return OvVectorCore(EigenVector(a * *m_VectorPtr + b * *A.m_VectorPtr + c * *B.m_VectorPtr));
  }

  // result = a v + b A; result's m_size is left as it is (it already equals A's).
  void ScaleAndAdd(T a, const OvVectorCore& A, T b, OvVectorCore& result) const {
    OV_CHECK(m_size == A.m_size && m_size == result.m_size, "the size doesn't match");
    *result.m_VectorPtr = a * *m_VectorPtr + b * *A.m_VectorPtr;
  }

  // Real part as (re, 0) and the conjugate; for real types both are plain copies.
  OvVectorCore Real() const {
    if constexpr (kIsComplex) {
      return OvVectorCore(EigenVector(m_VectorPtr->real().template cast<T>()));
    } else {
      return *this;
    }
  }
  OvVectorCore Conjugate() const {
    if constexpr (kIsComplex) {
      return OvVectorCore(EigenVector(m_VectorPtr->conjugate()));
    } else {
      return *this;
    }
  }

  // ---- operations that change this core ------------------------------------------------------------

  OvVectorCore& ScaleAndAddInplace(T a, const OvVectorCore& A, T b) {
    OV_CHECK(m_size == A.m_size, "the size doesn't match");
    *m_VectorPtr = a * *m_VectorPtr + b * *A.m_VectorPtr;
    return *this;
  }

  OvVectorCore& ScaleAndAddInplace(T a, const OvVectorCore& A, T b, const OvVectorCore& B, T c) {
    OV_CHECK(m_size == A.m_size, "the size doesn't match");
    *m_VectorPtr = a * *m_VectorPtr + b * *A.m_VectorPtr + c * *B.m_VectorPtr;
    return *this;
  }

  // v = a v + b x over a raw array of n values; n must equal the storage length (Eigen's check).
  OvVectorCore& ScaleAndAddInplace(T a, T b, const T* x, size_t n) {
    Eigen::Map<const EigenVector> xm(CheckedData(x, n), ToIndex(n));
    *m_VectorPtr = a * *m_VectorPtr + b * xm;
    return *this;
  }

  // v = a v + b M x, M a raw column-major rows x cols array (leading dimension rows).
  OvVectorCore& ScaleAndAddMultVec(T a, T b, const T* M, size_t rows, size_t cols, const T* x,
                                   size_t size) {
    OV_CHECK(cols == size && rows == static_cast<size_t>(m_VectorPtr->size()), "Invalid input size!");
    CheckedData(M, rows != 0 && cols != 0 ? 1 : 0);
    CheckedData(x, size);
    using EigenMatrix = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>;
    Eigen::Map<const EigenMatrix> Mm(M, ToIndex(rows), ToIndex(cols));
    Eigen::Map<const EigenVector> xm(x, ToIndex(size));
    EigenVector t = a * *m_VectorPtr;
    t.noalias() += b * (Mm * xm);
    *m_VectorPtr = std::move(t);
    return *this;
  }

  // A true division per element into new storage, which then replaces the old one.
  OvVectorCore& DivideInPlace(T b) {
    OV_CHECK(std::abs(b) > 1e-30, "Division by zero!");
    ReplaceStorage(*m_VectorPtr / b);
    return *this;
  }

  // The same division for a divisor given in double: the test is made on the double value,
  // then every element is divided by b held as T (complex: the number (b, 0)).
  OvVectorCore& DivideInPlaceByReal(double b) {
    OV_CHECK(std::abs(b) > 1e-30, "Division by zero!");
    const T d = static_cast<T>(static_cast<RealScalar>(b));
    ReplaceStorage(*m_VectorPtr / d);
    return *this;
  }

  // Multiplies into new storage, which then replaces the old one.
  OvVectorCore& operator*=(const double& b) {
    ReplaceStorage(*m_VectorPtr * static_cast<T>(static_cast<RealScalar>(b)));
    return *this;
  }

  // Every element *= s in the existing storage.
  OvVectorCore& MultScaleInPlace(const T& s) {
    *m_VectorPtr *= s;
    return *this;
  }

  // Every element *= s (s held as T; complex: (s, 0)), in the existing storage.
  void ScaleVec(double s) { *m_VectorPtr *= static_cast<T>(static_cast<RealScalar>(s)); }

  // Every element *= 1/b; the reciprocal is computed in double and applied as a real factor.
  OvVectorCore& operator/=(double b) {
    OV_CHECK(std::fabs(b) > 1e-30, "Division by zero !");
    const RealScalar r = static_cast<RealScalar>(1.0 / b);
    ReplaceStorage(*m_VectorPtr * r);
    return *this;
  }

  OvVectorCore& operator+=(const OvVectorCore& B) {
    OV_CHECK(m_size == B.m_size, "The Matrix size doesn't match vector size!");
    ReplaceStorage(*m_VectorPtr + *B.m_VectorPtr);
    return *this;
  }
  OvVectorCore& AddInPlace(const OvVectorCore& B) {
    OV_CHECK(m_size == B.m_size, "The Vector size doesn't match another vector size!");
    ReplaceStorage(*m_VectorPtr + *B.m_VectorPtr);
    return *this;
  }
  OvVectorCore& operator-=(const OvVectorCore& B) {
    OV_CHECK(m_size == B.m_size, "The Matrix size doesn't match vector size!");
    ReplaceStorage(*m_VectorPtr - *B.m_VectorPtr);
    return *this;
  }
  OvVectorCore& SubtractInPlace(const OvVectorCore& B) {
    OV_CHECK(m_size == B.m_size, "The Vector size doesn't match another vector size!");
    ReplaceStorage(*m_VectorPtr - *B.m_VectorPtr);
    return *this;
  }

  // Divides by the Euclidean norm when the squared norm is above 0 (a NaN norm fails the test).
  void normalize() {
    if (m_VectorPtr->size() == 0) return;
    const RealScalar z = m_VectorPtr->squaredNorm();
    if (z > RealScalar(0)) *m_VectorPtr /= std::sqrt(z);
  }

  void ReverseInPlace() { m_VectorPtr->reverseInPlace(); }

  void SetLinSpaced(size_t n, const T& low, const T& high) {
    EigenVector fresh(ToIndex(n));
    FillLinSpaced(fresh, low, high);
    *m_VectorPtr = std::move(fresh);
    m_size = n;
  }
  void SetLinSpaced(const T& low, const T& high) { FillLinSpaced(*m_VectorPtr, low, high); }

  // 2 * r / 32767 - 1 per element in index order, r from the 15-bit generator, in the element
  // precision; complex elements draw the imaginary part first, then the real part.
  void SetRandom() {
    const Eigen::Index n = m_VectorPtr->size();
    for (Eigen::Index k = 0; k < n; ++k) {
      if constexpr (kIsComplex) {
        const RealScalar im = RandomValue();
        const RealScalar re = RandomValue();
        (*m_VectorPtr)(k) = T(re, im);
      } else {
        (*m_VectorPtr)(k) = RandomValue();
      }
    }
  }

  void SetZeros() { m_VectorPtr->setZero(); }
  void SetOnes() { m_VectorPtr->setOnes(); }
  void SetConstant(const T& value) { m_VectorPtr->setConstant(value); }

  // Resizes to n (old values lost), then every element = value.
  void SetConstant(size_t n, const T& value) {
    m_VectorPtr->setConstant(ToIndex(n), value);
    m_size = n;
  }

  // Element 0 = 1, all others 0; an empty vector stays empty.
  void SetIdentity() {
    m_VectorPtr->setZero();
    if (m_VectorPtr->size() > 0) (*m_VectorPtr)(0) = T(1);
  }

  // Copies count values with one raw copy; reallocates only when the count changes.
  void SetFromVector(const T* values, size_t count) {
    CheckedData(values, count);
    if (count != m_size) {
      m_VectorPtr->resize(ToIndex(count));
      m_size = count;
    }
    if (count > 0) std::memcpy(m_VectorPtr->data(), values, count * sizeof(T));
  }

  // ---- size changes -------------------------------------------------------------------------------

  // Values are not set when the length changes and kept when it does not.
  void Resize(size_t n) {
    if (n != static_cast<size_t>(m_VectorPtr->size())) m_VectorPtr->resize(ToIndex(n));
    m_size = n;
  }

  // Keeps the first min(n, old length) values. A length beyond the signed index range is refused
  // (Eigen would answer it with std::bad_alloc).
  void ConservativeResize(size_t n) {
    OV_CHECK(n <= static_cast<size_t>(PTRDIFF_MAX), "The vector length exceeds the supported range");
    m_VectorPtr->conservativeResize(ToIndex(n));
    m_size = n;
  }

  void ResizeLike(const OvVectorCore& other) {
    m_VectorPtr->resize(other.m_VectorPtr->size());
    m_size = other.m_size;
  }

  void clear() {
    OV_CHECK_COND(this->m_VectorPtr);
    if (m_size != 0) m_VectorPtr->resize(0);
    m_size = 0;
  }

  // ---- segment copies and updates -------------------------------------------------------------------

  // v[startElement + k] = colVec[k] for k < segmentLength; returns a copy of this core.
  OvVectorCore SetSegment(const size_t& startElement, const size_t& segmentLength,
                          const OvVectorCore& colVec) {
    OV_CHECK(FitsIn(startElement, segmentLength, m_size), "The segment exceeds this vector!");
    OV_CHECK(segmentLength == colVec.m_size,
             "The input segment vector [colVec] does not match the input [segmentLength]!");
    m_VectorPtr->segment(ToIndex(startElement), ToIndex(segmentLength)) =
        colVec.m_VectorPtr->head(ToIndex(segmentLength)).eval();
    return *this;
  }

  // v[startElement + k] = colVec[segStart + k] for k < commonLength; returns a copy of this core.
  OvVectorCore SetSegment(const size_t& startElement, const size_t& commonLength,
                          const OvVectorCore& colVec, const size_t& segStart) {
    OV_CHECK(FitsIn(startElement, commonLength, m_size), "The segment exceeds this vector!");
    OV_CHECK(FitsIn(segStart, commonLength, colVec.m_size),
             "The input segment vector [colVec] does not match the input [segmentLength]!");
    m_VectorPtr->segment(ToIndex(startElement), ToIndex(commonLength)) =
        colVec.m_VectorPtr->segment(ToIndex(segStart), ToIndex(commonLength)).eval();
    return *this;
  }

  // v[vecStartIndex + k] += scale * M(matStart + k, columnIndex) for k < commonLength, M the
  // storage (m_MatrixPtr) of a dense matrix core; returns a copy of this core. The column must
  // exist, so columnIndex == cols() is rejected as well.
  template <class DenseMatrixCore>
  OvVectorCore SegmentUpdateWithScale(const size_t& vecStartIndex, const size_t& commonLength,
                                      const double& scale, const size_t& matStart,
                                      const size_t& columnIndex, const DenseMatrixCore& denseMat) {
    const auto& M = *denseMat.m_MatrixPtr;
    OV_CHECK(FitsIn(vecStartIndex, commonLength, m_size), "The segment exceeds this vector!");
    OV_CHECK(FitsIn(matStart, commonLength, static_cast<size_t>(M.rows())),
             "The segment exceeds the matrix column!");
    OV_CHECK(columnIndex < static_cast<size_t>(M.cols()), "The segment exceeds the matrix column!");
    const auto column = M.col(ToIndex(columnIndex));
    m_VectorPtr->segment(ToIndex(vecStartIndex), ToIndex(commonLength)) +=
        static_cast<T>(scale) * column.segment(ToIndex(matStart), ToIndex(commonLength));
    return *this;
  }

  // Elements start .. start+len-1 take B's elements bStart .. bStart+bLen-1. Both ranges are
  // tested before Eigen forms a segment (it computes the segment's address before its own test).
  void SegmentFill(size_t start, size_t len, const OvVectorCore& B, size_t bStart, size_t bLen) {
    OV_CHECK(FitsIn(start, len, m_size), "The segment exceeds this vector!");
    OV_CHECK(FitsIn(bStart, bLen, B.m_size), "The segment exceeds the source vector!");
    OV_CHECK(len == bLen, "The two segment lengths do not match!");
    if (len == 0) return;
    auto dst = m_VectorPtr->segment(ToIndex(start), ToIndex(len));
    dst = B.m_VectorPtr->segment(ToIndex(bStart), ToIndex(bLen)).eval();
  }

  // ---- reductions ----------------------------------------------------------------------------------

  // Sum of squared magnitudes in the element precision, widened to double.
  double SquaredNorm() const { return static_cast<double>(m_VectorPtr->squaredNorm()); }

  // Square root taken in the element precision, widened to double.
  double Norm() const { return static_cast<double>(m_VectorPtr->norm()); }

  double BlueNorm() const { return static_cast<double>(m_VectorPtr->blueNorm()); }

  // Sum of v[k] * b[k]; complex elements of this core are conjugated.
  T Dot(const OvVectorCore& b) const {
    OV_CHECK(m_size == b.m_size, "The Matrix size doesn't match vector size!");
    return m_VectorPtr->dot(*b.m_VectorPtr);
  }

  // Largest magnitude; complex: (largest modulus, 0). 0 for an empty vector.
  T InfNorm() const {
    if (m_VectorPtr->size() == 0) return T(0);
    return T(m_VectorPtr->cwiseAbs().maxCoeff());
  }

  T Sum() const { return m_VectorPtr->sum(); }
  T Mean() const { return m_VectorPtr->mean(); }  // Eigen rejects an empty vector
  T Prod() const { return m_VectorPtr->prod(); }

  // The smallest element (complex: the element of smallest modulus, the first one on ties).
  T MinCoeff() const {
    OV_CHECK(m_VectorPtr->size() > 0, "The vector is empty!");
    Eigen::Index k = 0;
    if constexpr (kIsComplex) {
      m_VectorPtr->cwiseAbs2().minCoeff(&k);
    } else {
      m_VectorPtr->minCoeff(&k);
    }
    return (*m_VectorPtr)(k);
  }

  // Eigen's relative rule: |a - b|^2 <= p^2 min(|a|^2, |b|^2); sizes must agree (Eigen's check).
  bool IsApprox(const OvVectorCore& B, RealScalar prec) const {
    return m_VectorPtr->isApprox(*B.m_VectorPtr, prec);
  }

  // Precision of == and of != in this element type: 1e-12 for both in double; in float
  // precision 1e-12 (held as a float) for == and 1e-5 for !=.
  static RealScalar EqualPrecision() { return static_cast<RealScalar>(1e-12); }
  static RealScalar UnequalPrecision() {
    return std::is_same<RealScalar, double>::value ? static_cast<RealScalar>(1e-12)
                                                    : static_cast<RealScalar>(1e-5);
  }
  bool operator==(const OvVectorCore& B) const { return IsApprox(B, EqualPrecision()); }
  bool operator!=(const OvVectorCore& B) const { return !IsApprox(B, UnequalPrecision()); }

  // ---- printing --------------------------------------------------------------------------------

  // The whole vector in Eigen's default stream format, then a line end.
  void Print() const { OvPrint() << *m_VectorPtr << std::endl; }

  // Elements start .. end-1 in column layout (one per line, then an empty line) or row layout
  // (" [   a   b ] "). The position is held as a 32-bit int; an index beyond the vector stops
  // the print after what was written. The left-adjust flag stays set on std::cout.
  void Print(OvUInt64 start, OvUInt64 end, bool column) const {
    OvPrint print;
    std::ostream& os = print.stream();
    os << std::endl;
    if (column) {
      for (int i = static_cast<int>(start); static_cast<OvUInt64>(i) < end; ++i) {
        os << at(static_cast<size_t>(i)) << std::endl;
      }
      os << std::endl;
    } else {
      os << " [";
      for (int i = static_cast<int>(start); static_cast<OvUInt64>(i) < end; ++i) {
        os << "   ";
        os.setf(std::ios::left, std::ios::adjustfield);
        os << at(static_cast<size_t>(i));
      }
      os << " ] " << std::endl;
    }
  }

 private:
  static Eigen::Index ToIndex(size_t n) { return static_cast<Eigen::Index>(n); }

  // A host array that is to be read for n elements must exist.
  static const T* CheckedData(const T* data, size_t n) {
    OV_CHECK(data != nullptr || n == 0, "The input data array is null");
    return data;
  }

  // i + n <= size without overflow.
  static bool FitsIn(size_t i, size_t n, size_t size) { return i <= size && n <= size - i; }

  static RealScalar RandomValue() {
    const RealScalar x = static_cast<RealScalar>(OvRand15());
    return (x + x) / static_cast<RealScalar>(OV_RAND15_MAX) - RealScalar(1);
  }

  // Evaluates expr into new storage first, so the old values survive a failed allocation.
  template <class Expr>
  void ReplaceStorage(const Expr& expr) {
    EigenVector* fresh = new EigenVector(expr);
    delete m_VectorPtr;
    m_VectorPtr = fresh;
  }

  // Eigen 3.3.4's linear spacing: one element is high; otherwise low + k * step with the last
  // element exactly high, or, when |high| < |low|, high - (n-1-k) * step with the first exactly low.
  static void FillLinSpaced(EigenVector& v, const T& low, const T& high) {
    const Eigen::Index n = v.size();
    if (n == 0) return;
    if (n == 1) {
      v(0) = high;
      return;
    }
    const Eigen::Index last = n - 1;
    const T step = (high - low) / T(static_cast<RealScalar>(last));
    const bool flip = std::abs(high) < std::abs(low);
    for (Eigen::Index i = 0; i < n; ++i) {
      if (flip) {
        v(i) = (i == 0) ? low : T(high - static_cast<RealScalar>(last - i) * step);
      } else {
        v(i) = (i == last) ? high : T(low + static_cast<RealScalar>(i) * step);
      }
    }
  }
};

// Printing a whole core: the Eigen vector in Eigen's default stream format.
template <class T>
std::ostream& operator<<(std::ostream& os, const OvVectorCore<T>& core) {
  return os << *core.m_VectorPtr;
}

}  // namespace Matrix
}  // namespace ORVANE

#endif
