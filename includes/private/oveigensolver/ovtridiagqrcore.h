#ifndef OV_OVEIGENSOLVER_OVTRIDIAGQRCORE_H
#define OV_OVEIGENSOLVER_OVTRIDIAGQRCORE_H

// One explicit shifted QR step on a symmetric tridiagonal matrix: T - sigma I = Q R by Givens
// rotations, T' = R Q + sigma I, with the rotations kept so that the caller can accumulate Q.
// Rotation i acts on rows (or columns) i and i + 1 as G(i) = [[c, -s], [s, c]]; after compute,
// R = G(n-2) ... G(0) (T - sigma I) and Q = G(0)^T ... G(n-2)^T. The implicit restart of the
// Lanczos solver applies one step per unwanted Ritz value.

#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>

#include "matrixlib/ovdensematrixcore.h"
#include "matrixlib/ovvectorcore.h"
#include "oveigensolver/ovtridiagcore.h"
#include "platform/ovcheck.h"

template <class T, class I>
class OvUpperHessenbergQRCore {
 public:
  using VectorCore = ORVANE::Matrix::OvVectorCore<T>;

  I m_rows;         // order n
  VectorCore m_cos; // c[0 .. n-2]
  VectorCore m_sin; // s[0 .. n-2]
  bool m_computed;  // a compute has run

  explicit OvUpperHessenbergQRCore(I n = I(0)) : m_rows(CheckedOrder(n)), m_computed(false) {
    m_cos.Resize(OffDiagCount(n));
    m_sin.Resize(OffDiagCount(n));
  }
  virtual ~OvUpperHessenbergQRCore() {}

  // The factorisation of a dense matrix; nothing in this base.
  virtual void compute(const ORVANE::Matrix::OvDenseMatrixCore<T>& mat, const T& shift) {}

 protected:
  static I CheckedOrder(I n) {
    OV_CHECK(n >= I(0), "Invalid input size!");
    return n;
  }
  // Entries of a diagonal k places off the main one: max(0, n - k).
  static size_t OffDiagCount(I n, I k = I(1)) { return n > k ? static_cast<size_t>(n - k) : 0; }
};

template <class T, class I>
class OvTridiagQRCore : public OvUpperHessenbergQRCore<T, I> {
 public:
  using Base = OvUpperHessenbergQRCore<T, I>;
  using VectorCore = typename Base::VectorCore;
  using DenseCore = ORVANE::Matrix::OvDenseMatrixCore<T>;
  using TridiagCore = ORVANE::Matrix::OvTridiagCore<T>;

  VectorCore m_main_diag;   // n: the diagonal of R
  VectorCore m_sub_diag;    // n - 1: the subdiagonal being eliminated (zero after compute)
  VectorCore m_super_diag;  // n - 1: the first superdiagonal of R
  VectorCore m_super_diag2; // max(0, n - 2): the second superdiagonal of R
  T m_shift;                // sigma of the last compute

  explicit OvTridiagQRCore(I n) : Base(n), m_shift(T(0)) {}

  // QR of mat - shift I, mat taken as symmetric tridiagonal (its diagonal and first subdiagonal);
  // prints the four diagonals before the rotations.
  void compute(const DenseCore& mat, const T& shift) override {
    OV_CHECK(mat.rows() == mat.cols(), "The input matrix should be a square matrix!");
    const I n = static_cast<I>(mat.rows());
    Load(n, shift, [&](I i) { return mat(i, i); }, [&](I i) { return mat(i + 1, i); });
    std::cout << "m_main_diag is" << std::endl
              << m_main_diag << std::endl
              << m_sub_diag << std::endl
              << m_super_diag << std::endl
              << m_super_diag2 << std::endl;
    Rotate();
  }

  // QR of T - shift I for the tridiagonal record; prints nothing.
  void compute(const TridiagCore& T_, const T& shift) {
    const I n = static_cast<I>(T_.m_rows);
    Load(n, shift, [&](I i) { return T_.MainDiag(i); }, [&](I i) { return T_.SubDiag(i); });
    Rotate();
  }

  // Q <- Q G(0)^T G(1)^T ... G(n-2)^T, over every row of Q; Q needs at least n columns.
  void AccumulateQ(DenseCore& Q) const {
    CheckComputed();
    const I n = this->m_rows;
    OV_CHECK(Q.cols() >= static_cast<size_t>(n), "Invalid input size!");
    auto& q = Q.Mat();
    for (I i = 0; i + 1 < n; ++i) {
      const T c = this->m_cos.at(i);
      const T s = this->m_sin.at(i);
      for (Eigen::Index r = 0; r < q.rows(); ++r) {
        const T a = q(r, i);
        const T b = q(r, i + 1);
        q(r, i) = c * a - s * b;
        q(r, i + 1) = s * a + c * b;
      }
    }
  }

  // T <- R Q + sigma I (symmetric tridiagonal).
  void FormRQ(TridiagCore& T_) const {
    CheckComputed();
    const I n = this->m_rows;
    if (T_.m_rows != static_cast<int>(n) || T_.m_mainDiag.size() != static_cast<size_t>(n) ||
        T_.m_subDiag.size() != this->OffDiagCount(n)) {
      T_.Resize(static_cast<int>(n));
    }
    for (I i = 0; i < n; ++i) T_.MainDiag(i) = m_main_diag.at(i);
    for (I j = 0; j + 1 < n; ++j) {
      const T a = T_.MainDiag(j);
      const T f = m_super_diag.at(j);
      const T h = m_main_diag.at(j + 1);
      const T c = this->m_cos.at(j);
      const T s = this->m_sin.at(j);
      T_.MainDiag(j) = c * a - s * f;
      T_.SetSubDiag(j, -s * h);
      T_.MainDiag(j + 1) = c * h;
    }
    for (I i = 0; i < n; ++i) T_.MainDiag(i) += m_shift;
  }

 private:
  void CheckComputed() const {
    OV_CHECK(this->m_computed, "The qr factorization need to be performed forehead!");
  }

  template <class Diag, class Off>
  void Load(I n, const T& shift, Diag diag, Off off) {
    OV_CHECK(n >= I(0), "Invalid input size!");
    VectorCore mainDiag(static_cast<size_t>(n)), subDiag(this->OffDiagCount(n));
    for (I i = 0; i < n; ++i) mainDiag.at(i) = diag(i) - shift;
    for (I i = 0; i + 1 < n; ++i) subDiag.at(i) = off(i);
    this->m_rows = n;
    this->m_cos.Resize(this->OffDiagCount(n));
    this->m_sin.Resize(this->OffDiagCount(n));
    m_shift = shift;
    m_super_diag = subDiag;
    m_sub_diag = std::move(subDiag);
    m_main_diag = std::move(mainDiag);
    m_super_diag2 = VectorCore(this->OffDiagCount(n, I(2)), T(0));
  }

  static T Sign(T x) { return x > T(0) ? T(1) : (x < T(0) ? T(-1) : T(0)); }

  void Rotate() {
    const I n = this->m_rows;
    const T smallest = std::numeric_limits<T>::min();
    for (I i = 0; i + 1 < n; ++i) {
      const T f = m_main_diag.at(i);
      const T g = m_sub_diag.at(i);
      T c, s, r;
      if (std::abs(f) > std::abs(g)) {
        const T q = std::abs(g) / std::abs(f);
        const T rho = std::sqrt(T(1) + q * q);
        c = Sign(f) / rho;
        r = std::abs(f) * rho;
        s = -g / r;
      } else if (std::abs(g) < smallest) {
        c = T(1);
        s = T(0);
        r = T(0);
      } else {
        const T q = std::abs(f) / std::abs(g);
        const T rho = std::sqrt(T(1) + q * q);
        s = -Sign(g) / rho;
        r = std::abs(g) * rho;
        c = f / r;
      }
      this->m_cos.at(i) = c;
      this->m_sin.at(i) = s;
      m_main_diag.at(i) = r;
      m_sub_diag.at(i) = T(0);
      const T t = m_super_diag.at(i);
      const T h = m_main_diag.at(i + 1);
      m_super_diag.at(i) = c * t - s * h;
      m_main_diag.at(i + 1) = c * h + s * t;
      if (i + 2 < n) {
        m_super_diag2.at(i) = -s * m_super_diag.at(i + 1);
        m_super_diag.at(i + 1) = c * m_super_diag.at(i + 1);
      }
    }
    this->m_computed = true;
  }
};

#endif
