#ifndef OV_OVEIGENSOLVER_OVTRIORTHOPOWERMETHODCORE_H
#define OV_OVEIGENSOLVER_OVTRIORTHOPOWERMETHODCORE_H

// Orthogonal (simultaneous power) iteration on a small symmetric tridiagonal matrix T: a full
// orthonormal basis Q is multiplied by T and re-orthonormalised by a QR factorisation with column
// pivoting until Q stops changing. At convergence the columns of Q approximate the eigenvectors
// and the diagonal of R the eigenvalues, by non-increasing magnitude (the pivoting's order).

#include "matrixlib/ovdensematrixcore.h"
#include "oveigensolver/ovtridiagcore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"

template <class T, class I>
class OvTriOrthoPowerCore {
 public:
  using DenseCore = ORVANE::Matrix::OvDenseMatrixCore<T>;
  using EigenMatrix = typename DenseCore::EigenMatrix;

  DenseCore m_Q;      // current basis; the eigenvector estimates after compute
  DenseCore m_R;      // zero until a converged compute: the last triangular factor
  T m_tol;            // stop tolerance on the change of Q (Frobenius norm)
  bool m_converged;
  I m_maxIter;        // 1000
  I m_rows;
  I m_cols;
  I m_iterations;     // iterations of the last compute

  OvTriOrthoPowerCore(I rows, I cols, T tol)
      : m_tol(tol), m_converged(false), m_maxIter(1000), m_rows(rows), m_cols(cols), m_iterations(0) {
    OV_CHECK(rows == cols, "Invalid input matrix size!");
    OV_CHECK(rows >= I(0), "Invalid input matrix size!");
    m_R = DenseCore(static_cast<size_t>(rows), static_cast<size_t>(cols), T(0));
    m_Q = DenseCore(static_cast<size_t>(rows), static_cast<size_t>(cols));
    m_Q.SetIdentity();
  }
  virtual ~OvTriOrthoPowerCore() {}

  // Runs the orthogonal iteration on tri (of order m_rows), from the current basis. Returns whether
  // it converged within m_maxIter iterations; without convergence m_R stays as it was.
  bool compute(const ORVANE::Matrix::OvTridiagCore<T>& tri) {
    EigenMatrix X = m_Q.Mat();
    EigenMatrix H(m_rows, m_cols);
    Eigen::ColPivHouseholderQR<EigenMatrix> qr(m_rows, m_cols);
    m_iterations = 0;
    m_converged = false;
    for (I i = 0; i < m_maxIter; ++i) {
      X = m_Q.Mat();
      tri.Mult(X, H);
      qr.compute(H);
      Eigen::Map<EigenMatrix> q(m_Q.Mat().data(), m_rows, m_rows);
      q = qr.householderQ();
      ++m_iterations;
      const T err = (m_Q.Mat() - X).norm();
      if (m_tol > err) {
        m_converged = true;
        break;
      }
    }
    if (m_converged) m_R.Mat() = qr.matrixQR().template triangularView<Eigen::Upper>();
    return m_converged;
  }

  const DenseCore& Q() const { return m_Q; }
  const DenseCore& R() const { return m_R; }
  bool Converged() const { return m_converged; }
  I Iterations() const { return m_iterations; }
};

#endif
