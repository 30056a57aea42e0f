#ifndef OV_OVEIGENSOLVER_OVTRIDIAGCORE_H
#define OV_OVEIGENSOLVER_OVTRIDIAGCORE_H

// OvTridiagCore<T>: the symmetric tridiagonal matrix T that the Lanczos processes fill (diagonal
// d[0 .. n-1], off-diagonal e[0 .. n-2] with e[i] = T(i+1, i) = T(i, i+1)). It multiplies dense
// blocks (orthogonal iteration) and, for double, computes its own eigen-decomposition by scaled
// implicit symmetric QR with Wilkinson shifts; the eigenvalues are left in the order the
// iteration leaves them, not sorted.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "matrixlib/ovdensematrixcore.h"
#include "matrixlib/ovvectorcore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"

namespace ORVANE {
namespace Matrix {

namespace detail {

// One implicit symmetric QR step with Wilkinson shift on the unreduced block start .. end of the
// tridiagonal (d, e); its rotations are applied to the columns of the column-major n x n matrix Q.
inline void OvTridiagonalQRStep(double* d, double* e, Eigen::Index start, Eigen::Index end, double* Q,
                                Eigen::Index n) {
  Eigen::internal::tridiagonal_qr_step<Eigen::ColMajor>(d, e, start, end, Q, n);
}

}  // namespace detail

template <class T>
class OvTridiagCore {
 public:
  using EigenMatrix = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>;  // column-major

  int m_rows;                           // order n
  OvVectorCore<T> m_mainDiag;           // d[0 .. n-1]
  OvVectorCore<T> m_subDiag;            // e[0 .. n-2]
  OvDenseMatrixCore<T> m_eigenVectors;  // column j belongs to eigenvalue j (ComputeEigen)
  OvVectorCore<T> m_eigenValues;        // unsorted eigenvalues (ComputeEigen)
  bool m_computed;                      // set by ComputeEigen
  double m_tiny;                        // a matrix whose largest magnitude is below counts as zero
  bool m_eigenConverged;                // the last ComputeEigen deflated within its step limit

  OvTridiagCore()
      : m_rows(0), m_computed(false), m_tiny(2.2250738585072014e-307), m_eigenConverged(false) {}

  explicit OvTridiagCore(int n) : OvTridiagCore() { Resize(n); }

  OvTridiagCore(const OvTridiagCore&) = default;
  OvTridiagCore& operator=(const OvTridiagCore&) = default;
  OvTridiagCore(OvTridiagCore&&) = default;
  OvTridiagCore& operator=(OvTridiagCore&&) = default;

  // Order n: the diagonal gets n and the off-diagonal max(0, n - 1) entries, values not set.
  void Resize(int n) {
    OV_CHECK(n >= 0, "Invalid input size!");
    m_mainDiag.Resize(static_cast<size_t>(n));
    m_subDiag.Resize(static_cast<size_t>(n > 0 ? n - 1 : 0));
    m_rows = n;
  }

  int rows() const { return m_rows; }

  T& MainDiag(int i) {
    CheckMainIndex(i);
    return m_mainDiag.at(static_cast<size_t>(i));
  }
  const T& MainDiag(int i) const {
    CheckMainIndex(i);
    return m_mainDiag.at(static_cast<size_t>(i));
  }
  T& SubDiag(int i) {
    CheckSubIndex(i);
    return m_subDiag.at(static_cast<size_t>(i));
  }
  const T& SubDiag(int i) const {
    CheckSubIndex(i);
    return m_subDiag.at(static_cast<size_t>(i));
  }
  void SetSubDiag(int i, T value) { SubDiag(i) = value; }

  // out = T in, column by column. An empty (0 x 0) out is first sized like in; otherwise out must
  // have n rows and at least as many columns as in (only in's columns are written). in and out
  // may be one matrix.
  void Mult(const EigenMatrix& in, EigenMatrix& out) const {
    const bool sizeOut = out.rows() == 0 && out.cols() == 0;
    OV_CHECK(in.rows() == m_rows && (sizeOut || (out.rows() == m_rows && out.cols() >= in.cols())),
             "Invalid input size!");
    if (&in == &out) {
      const EigenMatrix copy = in;
      MultInto(copy, out);
      return;
    }
    if (sizeOut) out.resize(in.rows(), in.cols());
    MultInto(in, out);
  }

  // Eigenvalues and eigenvectors by scaled implicit symmetric QR (double only). Returns true when
  // every off-diagonal entry deflated within 30 n QR steps; otherwise the values reached are kept
  // and false is returned (also readable as m_eigenConverged).
  template <class U = T, std::enable_if_t<std::is_same<U, double>::value, int> = 0>
  bool ComputeEigen() {
    OV_CHECK(m_mainDiag.size() > 0 && m_rows > 0,
             "The tridiagonal matrix need to be filled before computing");
    const Eigen::Index n = m_rows;
    Eigen::VectorXd d = m_mainDiag.vec().head(n);
    Eigen::VectorXd e = m_subDiag.vec().head(n - 1);
    Eigen::MatrixXd Q = Eigen::MatrixXd::Identity(n, n);

    const double scale = std::max(n > 1 ? e.cwiseAbs().maxCoeff() : 0.0, d.cwiseAbs().maxCoeff());
    bool converged = true;
    if (scale < m_tiny) {
      d.setZero();
    } else {
      d /= scale;
      e /= scale;
      converged = DeflateByQR(d, e, Q);
      d *= scale;
    }
    m_eigenValues = OvVectorCore<T>(std::move(d));
    m_eigenVectors = OvDenseMatrixCore<T>(std::move(Q));
    m_computed = true;
    m_eigenConverged = converged;
    return converged;
  }

  const OvVectorCore<T>& EigenValues() const { return m_eigenValues; }
  const OvDenseMatrixCore<T>& EigenVectors() const { return m_eigenVectors; }

 private:
  void CheckMainIndex(int i) const { OV_CHECK(i >= 0 && i < m_rows, "Invalid input index!"); }
  void CheckSubIndex(int i) const { OV_CHECK(i >= 0 && i < m_rows - 1, "Invalid input index!"); }

  void MultInto(const EigenMatrix& in, EigenMatrix& out) const {
    const Eigen::Index n = m_rows;
    if (n == 0) return;
    const T* d = m_mainDiag.data();
    const T* e = m_subDiag.data();
    for (Eigen::Index k = 0; k < in.cols(); ++k) {
      if (n == 1) {
        out(0, k) = d[0] * in(0, k);
        continue;
      }
      out(0, k) = d[0] * in(0, k) + e[0] * in(1, k);
      for (Eigen::Index j = 1; j < n - 1; ++j)
        out(j, k) = e[j - 1] * in(j - 1, k) + d[j] * in(j, k) + e[j] * in(j + 1, k);
      out(n - 1, k) = e[n - 2] * in(n - 2, k) + d[n - 1] * in(n - 1, k);
    }
  }

  // The deflation loop around the QR step on the scaled matrix; false when the step limit ends it.
  static bool DeflateByQR(Eigen::VectorXd& d, Eigen::VectorXd& e, Eigen::MatrixXd& Q) {
    const double epsilon = 2.220446049250313e-16;
    const double considerAsZero = epsilon * epsilon * epsilon;
    const double precision = 2.0 * epsilon;
    const Eigen::Index n = d.size();
    const Eigen::Index maxSteps = 30 * n;
    Eigen::Index end = n - 1;
    Eigen::Index start = 0;
    Eigen::Index steps = 0;
    while (true) {
      for (Eigen::Index i = start; i < end; ++i) {
        const double a = std::abs(e(i));
        if (a <= considerAsZero || a <= precision * std::abs(d(i) + std::abs(d(i + 1)))) e(i) = 0.0;
      }
      while (end > 0 && e(end - 1) == 0.0) --end;
      if (end <= 0) return true;
      if (steps >= maxSteps) return false;
      start = end - 1;
      while (start > 0 && e(start - 1) != 0.0) --start;
      detail::OvTridiagonalQRStep(d.data(), e.data(), start, end, Q.data(), n);
      ++steps;
    }
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
