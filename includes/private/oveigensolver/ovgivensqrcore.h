#ifndef OV_OVEIGENSOLVER_OVGIVENSQRCORE_H
#define OV_OVEIGENSOLVER_OVGIVENSQRCORE_H

// QR factorisation of a dense square matrix by Givens rotations: R is overwritten in place by
// the triangular factor and Q is formed from the stored rotations, so that Q R equals the matrix
// R held before. Every rotation acts on two neighbouring rows j - 1 and j:
// row(j-1) <- c row(j-1) - s row(j), row(j) <- s row(j-1) + c row(j).

#include <cmath>
#include <cstddef>
#include <vector>

#include "matrixlib/ovdensematrixcore.h"
#include "platform/ovcheck.h"

template <class T, class I>
class OvGivensQRCore {
 public:
  using DenseCore = ORVANE::Matrix::OvDenseMatrixCore<T>;

  std::vector<T> m_sin;  // sine of each rotation, in the order of generation
  std::vector<T> m_cos;  // cosine of each rotation
  I m_rows;
  I m_cols;
  I m_numRot;            // n (n - 1) / 2

  explicit OvGivensQRCore(I n) : m_rows(n), m_cols(n), m_numRot(n * (n - 1) / 2) {
    OV_CHECK(n >= I(0), "Invalid input size!");
  }
  virtual ~OvGivensQRCore() {}

  // On entry R holds A; on exit R is upper triangular and Q orthogonal with Q R = A. An empty Q is
  // sized n x n first.
  void compute(DenseCore& Q, DenseCore& R) {
    const bool sizeQ = Q.rows() == 0;
    const size_t n = static_cast<size_t>(m_rows);
    OV_CHECK((sizeQ ? n : Q.rows()) == (sizeQ ? n : Q.cols()) && (sizeQ ? n : Q.rows()) == R.rows(),
             "Number of rows of square matrix Q should equals to the number of rows of matrix R");
    if (sizeQ) Q.Resize(n, n);
    Q.SetIdentity();
    Rotate(R);
    FormQ(Q);
  }

  // Zeroes R below its diagonal column by column, bottom up, and stores the rotations.
  void Rotate(DenseCore& R) {
    auto& r = R.Mat();
    m_sin.assign(static_cast<size_t>(m_numRot), T(0));
    m_cos.assign(static_cast<size_t>(m_numRot), T(0));
    size_t m = 0;
    for (Eigen::Index k = 0; k < r.cols(); ++k) {
      for (Eigen::Index j = r.rows() - 1; j >= k + 1; --j) {
        OV_CHECK(j < static_cast<Eigen::Index>(m_rows) && m < m_cos.size(), "Invalid input!");
        const T h = r(j, k);
        const T o = r(j - 1, k);
        T c, s;
        if (static_cast<double>(std::abs(h)) < 1e-30) {
          c = T(1);
          s = T(0);
        } else if (std::abs(h) > std::abs(o)) {
          const T tau = -o / h;
          s = T(1) / std::sqrt(T(1) + tau * tau);
          c = tau * s;
        } else {
          const T tau = -h / o;
          c = T(1) / std::sqrt(T(1) + tau * tau);
          s = tau * c;
        }
        m_cos[m] = c;
        m_sin[m] = s;
        r(j - 1, k) = c * r(j - 1, k) - s * r(j, k);
        r(j, k) = T(0);
        for (Eigen::Index g = k + 1; g < r.cols(); ++g) {
          const T a = r(j - 1, g);
          const T b = r(j, g);
          r(j, g) = c * b + s * a;
          r(j - 1, g) = c * a - s * b;
        }
        ++m;
      }
    }
  }

  // Applies the stored rotations to Q, last rotation first.
  void FormQ(DenseCore& Q) {
    auto& q = Q.Mat();
    Eigen::Index i = static_cast<Eigen::Index>(m_cos.size()) - 1;
    for (Eigen::Index k = static_cast<Eigen::Index>(m_cols) - 1; k >= 0 && i >= 0; --k) {
      for (Eigen::Index j = k + 1; j < static_cast<Eigen::Index>(m_rows) && i >= 0; ++j) {
        OV_CHECK(j < q.rows(), "Invalid input!");
        const T c = m_cos[static_cast<size_t>(i)];
        const T s = m_sin[static_cast<size_t>(i)];
        for (Eigen::Index l = 0; l < q.cols(); ++l) {
          const T a = q(j - 1, l);
          const T b = q(j, l);
          q(j, l) = c * b - s * a;
          q(j - 1, l) = c * a + s * b;
        }
        --i;
      }
    }
  }
};

#endif
