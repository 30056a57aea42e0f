#ifndef OV_OVEIGENSOLVER_OVPOWERMETHODCORE_H
#define OV_OVEIGENSOLVER_OVPOWERMETHODCORE_H

// Power iterations on the shift-invert operator (K - sigma M)^-1 M of the generalised symmetric
// problem K x = lambda M x, over the host's mass operator (y = M x) and shift-invert operator:
//   - FullPowerMethod: block orthogonal iteration on a full n x n basis, one Givens QR per step
//     (OvGEOrthoPowerMethod); the diagonal of R estimates theta = 1 / (lambda - sigma).
//   - SinglePowerMethod: inverse iteration with the host's fixed shift; the Rayleigh quotient
//     estimates lambda - sigma.
//   - RayQuoPowerMethod: Rayleigh-quotient iteration, the shift updated every step; the final
//     shift estimates lambda itself.
// An iterate counts as vanished (status 39) when the value it is about to be divided by is not
// above the division guard 1e-30, so no division of the iteration can fail.

#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>

#include "OvEigenSolverEnums.h"
#include "OvInverseBaseCore.h"
#include "OvMVBaseCore.h"
#include "matrixlib/ovdensematrixcore.h"
#include "matrixlib/ovvectorcore.h"
#include "oveigensolver/ovgivensqrcore.h"
#include "oveigensolver/ovinverseoperator.h"
#include "platform/ovcheck.h"
#include "vizuzaro/ovlinitersparsesolver/ovlinearoperator.h"

namespace ORVANE {
namespace Matrix {
namespace detail {

// The value a vector is divided by must exceed this guard (compared in double).
constexpr double kOvPowerDivisionGuard = 1e-30;

inline bool OvPowerVanished(double divisor) { return !(std::abs(divisor) > kOvPowerDivisionGuard); }

// A title, a line end, the matrix in Eigen's default format and a line end.
template <class T>
void OvPrintTitled(const char* title, const OvDenseMatrixCore<T>& m) {
  std::cout << title << std::endl << m << std::endl;
}

}  // namespace detail
}  // namespace Matrix
}  // namespace ORVANE

// The single-vector iterations: inverse iteration and Rayleigh-quotient iteration.
template <class T, class I>
class OvVecPowerMethod {
 public:
  using VectorCore = ORVANE::Matrix::OvVectorCore<T>;
  using Operator = ORVANE::Matrix::OvLinearOperator<T>;
  using ShiftedOperator = ORVANE::Matrix::OvShiftedInvertOperator<T, I>;

  const Operator* m_mv;           // y = M x
  const Operator* m_inverse;      // y = (K - sigma M)^-1 x, the host's shift
  ShiftedOperator* m_shifted;     // y = (K - a M)^-1 x, the shift a set per step
  T m_sigma;
  T m_tol;
  I m_maxIter;
  I m_n;
  PowerMethodType m_type;
  bool m_print;
  int m_status;

  OvVecPowerMethod(const Operator* mv, const Operator* inverse, ShiftedOperator* shifted, T sigma, T tol,
                   I maxIter, I n, PowerMethodType type, bool print)
      : m_mv(mv), m_inverse(inverse), m_shifted(shifted), m_sigma(sigma), m_tol(tol), m_maxIter(maxIter),
        m_n(n), m_type(type), m_print(print), m_status(ORVANE::Matrix::OvEigenStatus::Success) {}

  // Inverse iteration from x; on return x holds the last iterate (not normalised) and, at
  // convergence, eigenValue the Rayleigh quotient (an estimate of lambda - sigma).
  int computeSingle(VectorCore& x, T& eigenValue) {
    namespace S = ORVANE::Matrix::OvEigenStatus;
    m_status = S::Success;
    VectorCore A(static_cast<size_t>(m_n)), B(static_cast<size_t>(m_n));
    m_mv->Apply(x.data(), A.data());
    if (m_maxIter <= I(0)) return m_status = (m_maxIter == I(0) ? S::IterationLimit : m_status);
    T previous = T(0);
    for (I i = 0;;) {
      m_inverse->Apply(A.data(), x.data());
      m_mv->Apply(x.data(), B.data());
      const T l = x.Dot(B);
      const T t = std::sqrt(std::abs(l));
      if (ORVANE::Matrix::detail::OvPowerVanished(static_cast<double>(t))) return m_status = S::VanishedIterate;
      const T o = x.Dot(A);
      const T u = o / l;
      B = B / static_cast<double>(t);
      if (i > 0) {
        const T change = std::abs(std::abs(u - previous) / u);
        if (m_print) std::cout << "residual : " << change << std::endl;
        if (m_tol > change) {
          eigenValue = u;
          return m_status = S::Success;
        }
      }
      previous = u;
      A = B;
      ++i;
      if (i >= m_maxIter) return m_status = S::IterationLimit;
    }
  }

  // Rayleigh-quotient iteration from x (shift starting at sigma); on return x holds the last
  // normalised iterate and, at convergence, eigenValue the final shift (an estimate of lambda).
  int computeRayQuo(VectorCore& x, T& eigenValue) {
    namespace S = ORVANE::Matrix::OvEigenStatus;
    m_status = S::Success;
    T a = m_sigma;
    VectorCore y(static_cast<size_t>(m_n)), z(static_cast<size_t>(m_n));
    for (I i = 0; i < m_maxIter; ++i) {
      m_mv->Apply(x.data(), y.data());
      m_shifted->SetShift(a);
      m_shifted->Apply(y.data(), z.data());
      const T c = z.Dot(x);
      const T d = static_cast<T>(z.Norm());
      if (ORVANE::Matrix::detail::OvPowerVanished(static_cast<double>(d))) return m_status = S::VanishedIterate;
      const double dd = static_cast<double>(d);
      a = a + static_cast<T>(static_cast<double>(c) / (dd * dd));
      x = z / dd;
      const double res = std::abs(static_cast<double>(a)) / dd;
      if (m_print) std::cout << "residual : " << res << std::endl;
      if (static_cast<double>(m_tol) > res) {
        eigenValue = a;
        return m_status = S::Success;
      }
    }
    return m_status = S::IterationLimit;
  }
};

// The block orthogonal iteration of the full power method.
template <class T, class I>
class OvGEOrthoPowerMethod {
 public:
  using DenseCore = ORVANE::Matrix::OvDenseMatrixCore<T>;
  using VectorCore = ORVANE::Matrix::OvVectorCore<T>;
  using Operator = ORVANE::Matrix::OvLinearOperator<T>;

  const Operator* m_mv;
  const Operator* m_inverse;
  T m_tol;
  I m_maxIter;
  I m_n;
  bool m_print;
  int m_status;

  OvGEOrthoPowerMethod(const Operator* mv, const Operator* inverse, T tol, I maxIter, I n, bool print)
      : m_mv(mv), m_inverse(inverse), m_tol(tol), m_maxIter(maxIter), m_n(n), m_print(print),
        m_status(ORVANE::Matrix::OvEigenStatus::Success) {}
  virtual ~OvGEOrthoPowerMethod() {}

  // From the start matrix in R: Q R = R's start, then Q <- qr((K - sigma M)^-1 M Q) until Q stops
  // changing (largest entry change below the tolerance). Prints its matrices on every step.
  int compute(DenseCore& Q, DenseCore& R) {
    using ORVANE::Matrix::detail::OvPrintTitled;
    m_status = ORVANE::Matrix::OvEigenStatus::Success;
    OvGivensQRCore<T, I> G(m_n);
    DenseCore Y(static_cast<size_t>(m_n), static_cast<size_t>(m_n), T(0));
    OvPrintTitled("The output R is: ", R);
    G.compute(Q, R);
    OvPrintTitled("The output Q is: ", Q);
    OvPrintTitled("The output R is: ", R);
    DenseCore Qold = Q;
    I count = 0;
    if (m_maxIter >= I(1)) {
      while (true) {
        ApplyMVToCols(Q, Y);
        OvPrintTitled("RHS IS: ", Y);
        ApplyInverseToCols(Y, R);
        OvPrintTitled("R", R);
        G.compute(Q, R);
        OvPrintTitled("Q", Q);
        OvPrintTitled("R", R);
        const T err = (Qold - Q).InfNorm();
        if (m_print) std::cout << "step " << count << "err is: " << err << std::endl;
        if (m_tol > err) break;
        Qold = Q;
        ++count;
        if (count >= m_maxIter) break;
      }
    }
    if (count == m_maxIter) m_status = ORVANE::Matrix::OvEigenStatus::IterationLimit;
    return m_status;
  }

  // Y(:, i) <- M Q(:, i) for each column i < n.
  void ApplyMVToCols(const DenseCore& Q, DenseCore& Y) const { ApplyToCols(*m_mv, Q, Y); }

  // R(:, i) <- (K - sigma M)^-1 Y(:, i) for each column i < n.
  void ApplyInverseToCols(const DenseCore& Y, DenseCore& R) const { ApplyToCols(*m_inverse, Y, R); }

 private:
  void ApplyToCols(const Operator& op, const DenseCore& in, DenseCore& out) const {
    const size_t n = static_cast<size_t>(m_n);
    OV_CHECK(in.rows() == n && in.cols() >= n && out.rows() == n && out.cols() >= n, "Invalid input size!");
    VectorCore work(n);
    for (I i = 0; i < m_n; ++i) {
      op.Apply(in.Mat().col(i).data(), work.data());
      out.SetColVec(static_cast<size_t>(i), work);
    }
  }
};

template <class T, class I>
class OvPowerMethodCore {
 public:
  using DenseCore = ORVANE::Matrix::OvDenseMatrixCore<T>;
  using VectorCore = ORVANE::Matrix::OvVectorCore<T>;
  using Inverse = ORVANE::Matrix::OvInverseBaseCore<T, I>;

  const ::OvMVBaseCore<T, I>* m_mv;  // borrowed from the host
  Inverse* m_inverse;                // borrowed from the host
  T m_sigma;
  I m_n;
  T m_tol;
  I m_maxIter;
  DenseCore m_Q;                     // full method: the basis; the eigenvectors after compute
  DenseCore m_R;                     // full method: the random start, then the last R
  VectorCore m_x;                    // single-vector methods: the start, then the iterate
  T m_eigenValue;                    // NaN until a single-vector compute converges
  PowerMethodType m_type;
  bool m_print;
  int m_status;

  // The operators as linear operators (each refuses a null pointer).
  ORVANE::Matrix::OvHostOperator<T, I> m_massOp;
  ORVANE::Matrix::OvShiftInvertOperator<T, I> m_solveOp;
  ORVANE::Matrix::OvShiftedInvertOperator<T, I> m_shiftedOp;

  OvPowerMethodCore(T sigma, I n, T tol, I maxIter, PowerMethodType type, bool print, Inverse* inverse,
                    const ::OvMVBaseCore<T, I>* mv)
      : m_mv(mv), m_inverse(inverse), m_sigma(sigma), m_n(CheckedSize(n)), m_tol(tol), m_maxIter(maxIter),
        m_eigenValue(std::numeric_limits<T>::quiet_NaN()), m_type(type), m_print(print),
        m_status(ORVANE::Matrix::OvEigenStatus::Success), m_massOp(mv, n), m_solveOp(inverse, n),
        m_shiftedOp(inverse, n) {
    const size_t count = static_cast<size_t>(n);
    if (type == FullPowerMethod) {
      m_Q.Resize(count, count);
      m_R.Resize(count, count);
      m_R.SetRandom();
    } else if (type == SinglePowerMethod || type == RayQuoPowerMethod) {
      m_x = VectorCore(count, T(1));
    }
  }
  virtual ~OvPowerMethodCore() {}

  // Runs the variant: 1 converged, 25 iteration limit, 39 vanished iterate, 34 an unknown
  // variant or a negative iteration limit (nothing is run).
  int compute() {
    namespace S = ORVANE::Matrix::OvEigenStatus;
    if (!KnownType() || m_maxIter < I(0)) return m_status = S::InvalidInput;
    if (m_type == FullPowerMethod) {
      OvGEOrthoPowerMethod<T, I> worker(&m_massOp, &m_solveOp, m_tol, m_maxIter, m_n, m_print);
      m_status = worker.compute(m_Q, m_R);
    } else {
      OvVecPowerMethod<T, I> worker(&m_massOp, &m_solveOp, &m_shiftedOp, m_sigma, m_tol, m_maxIter, m_n,
                                    m_type, m_print);
      m_status = m_type == SinglePowerMethod ? worker.computeSingle(m_x, m_eigenValue)
                                             : worker.computeRayQuo(m_x, m_eigenValue);
    }
    return m_status;
  }

  int Status() const { return m_status; }

  // lambda_i = 1 / R(i, i) + sigma; an empty vector is sized n, a longer one keeps its tail.
  void fullEigenValues(VectorCore& values) const {
    CheckFull();
    if (values.size() == 0) values.Resize(static_cast<size_t>(m_n));
    OV_CHECK(values.size() >= static_cast<size_t>(m_n), "Invalid input index");
    for (I i = 0; i < m_n; ++i) values.at(static_cast<size_t>(i)) = T(1) / m_R(i, i) + m_sigma;
  }

  void fullEigenVectors(DenseCore& vectors) const {
    CheckFull();
    vectors = m_Q;
  }

  // Inverse iteration: the estimate plus sigma; Rayleigh quotient: the final shift itself.
  void singleEigenValue(T& value) const {
    CheckSingle();
    value = (m_type == SinglePowerMethod && m_sigma != T(0)) ? m_eigenValue + m_sigma : m_eigenValue;
  }

  void singleEigenValue(VectorCore& value) const {
    CheckSingle();
    if (value.size() == 0) value.Resize(1);
    singleEigenValue(value.at(0));
  }

  void singleEigenVector(VectorCore& vector) {
    CheckSingle();
    NormalizeIterate();
    vector = m_x;
  }

  // Column 0 of vectors <- the normalised iterate; an empty matrix is sized n x 1.
  void singleEigenVector(DenseCore& vectors) {
    CheckSingle();
    const bool sizeIt = vectors.rows() == 0 && vectors.cols() == 0;
    OV_CHECK(sizeIt || (vectors.rows() == m_x.size() && vectors.cols() >= 1),
             "The input vector size does not match");
    if (sizeIt) vectors.Resize(static_cast<size_t>(m_n), 1);
    NormalizeIterate();
    vectors.SetColVec(0, m_x);
  }

 private:
  static I CheckedSize(I n) {
    OV_CHECK(n >= I(1), "Invalid input size!");
    return n;
  }
  bool KnownType() const {
    return m_type == FullPowerMethod || m_type == SinglePowerMethod || m_type == RayQuoPowerMethod;
  }
  void CheckFull() const {
    OV_CHECK(m_type == FullPowerMethod, "Solver type SinglePowerMethod should not call this function!");
  }
  void CheckSingle() const {
    OV_CHECK(m_type == SinglePowerMethod || m_type == RayQuoPowerMethod,
             "Solver type FullPowerMethod should not call this function!");
  }
  void NormalizeIterate() {
    if (m_x.Norm() != 1.0) m_x.normalize();
  }
};

#endif
