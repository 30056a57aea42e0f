#ifndef OV_OVEIGENSOLVER_OVIDLANCZOSCORE_H
#define OV_OVEIGENSOLVER_OVIDLANCZOSCORE_H

// The Lanczos process of the explicitly restarted solver on Op = (K - sigma M)^-1 M, which is
// self-adjoint in the M inner product. The basis vectors q_i have unit 2-norm; the process records
// b_i = q_i . M q_i and the couplings a_{i+1} = nu_i b_{i+1}, so that the tridiagonal T it fills
// (T(i, i) = q_i . M Op q_i, T(i + 1, i) = a_{i+1}) scales into the symmetric matrix of the
// M-normalised basis. A run can start at any step s: the columns before s are kept, and the start
// vector is taken as M-orthogonal to them and uncoupled (the explicit restart locks converged Ritz
// vectors there).

#include <cmath>
#include <iostream>
#include <limits>
#include <vector>

#include "OvEigenSolverEnums.h"
#include "OvInverseBaseCore.h"
#include "OvMVBaseCore.h"
#include "matrixlib/ovdensematrixcore.h"
#include "matrixlib/ovvectorcore.h"
#include "oveigensolver/ovinverseoperator.h"
#include "oveigensolver/ovtridiagcore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"
#include "vizuzaro/ovlinitersparsesolver/ovlinearoperator.h"
#include "ovruntime/ovoutput.h"

template <class T>
class OvIDLanczosCore {
 public:
  using VectorCore = ORVANE::Matrix::OvVectorCore<T>;
  using DenseCore = ORVANE::Matrix::OvDenseMatrixCore<T>;
  using Tridiag = ORVANE::Matrix::OvTridiagCore<T>;
  using EigenVector = Eigen::Matrix<T, Eigen::Dynamic, 1>;

  T m_sigma;
  int m_n;
  int m_k;
  int m_m;
  ReOrthType m_reOrthType;
  T m_tol;
  T m_eps;
  const ORVANE::Matrix::OvInverseBaseCore<T, int>* m_inverse;
  const ::OvMVBaseCore<T, int>* m_mv;

  OvIDLanczosCore(T sigma, int n, int k, int m, ReOrthType reOrth, T tol,
                  const ORVANE::Matrix::OvInverseBaseCore<T, int>* inverse, const ::OvMVBaseCore<T, int>* mv)
      : m_sigma(sigma), m_n(n), m_k(k), m_m(m), m_reOrthType(reOrth), m_tol(tol),
        m_eps(std::numeric_limits<T>::epsilon()), m_inverse(inverse), m_mv(mv) {
    OV_CHECK(k > 0 && k <= m && m <= n, "k > 0 && k <= m && m <= n");
  }

  // Steps s .. m - 1 from the start vector q into V (n x (m + 1)), the couplings a, the squared
  // M-norms b (m + 1 values each) and T (m rows). Returns the number of filled steps: m, or i + 1
  // when the new residual of step i vanishes against Op q_i (an invariant subspace; T is then
  // valid on its leading i + 1 rows). On return q holds the last residual before normalisation.
  int Run(VectorCore& q, DenseCore& V, std::vector<T>& a, std::vector<T>& b, Tridiag& T_, int s) const {
    OV_CHECK(s >= 0 && s < m_m, "Invalid input index!");
    OV_CHECK(static_cast<int>(q.size()) == m_n && static_cast<int>(V.rows()) == m_n &&
                 static_cast<int>(V.cols()) == m_m + 1 && static_cast<int>(a.size()) == m_m + 1 &&
                 static_cast<int>(b.size()) == m_m + 1 && T_.rows() == m_m,
             "Invalid input size!");
    const ORVANE::Matrix::OvHostOperator<T, int> mass(m_mv, m_n);
    const ORVANE::Matrix::OvShiftInvertOperator<T, int> inverse(m_inverse, m_n);
    auto& Vm = V.Mat();
    EigenVector y(m_n);

    const T qnorm = static_cast<T>(q.vec().norm());
    OV_CHECK(qnorm > T(1e-30), "Divided by zero !");
    q.vec() /= qnorm;
    Vm.col(s) = q.vec();
    mass.Apply(q.data(), y.data());
    b[s] = y.dot(q.vec());
    // The start of a later run is uncoupled from the kept columns: no three-term term at step s.
    a[s] = s > 0 ? T(0) : qnorm;

    for (int i = s; i < m_m; ++i) {
      inverse.Apply(y.data(), q.data());  // q now holds w = Op q_i; V column i keeps q_i
      auto& w = q.vec();
      const T opNorm = static_cast<T>(w.norm());
      if (i > s) w -= (a[i] / b[i - 1]) * Vm.col(i - 1);
      const T alpha = y.dot(w);
      T_.MainDiag(i) = alpha;
      w -= (alpha / b[i]) * Vm.col(i);
      mass.Apply(q.data(), y.data());
      if (i > 0) ReOrthogonalize(i, q, y, Vm, a, b, mass);
      const T nu = static_cast<T>(q.vec().norm());
      // Breakdown: the residual is roundoff against Op q_i, whatever the scale of K and M.
      if (!(nu > std::sqrt(static_cast<T>(m_n)) * m_eps * opNorm)) return i + 1;
      OV_CHECK(nu > T(1e-30), "Divided by zero !");
      Vm.col(i + 1) = q.vec() / nu;
      y /= nu;
      b[i + 1] = y.dot(Vm.col(i + 1));
      a[i + 1] = nu * b[i + 1];
      if (i + 1 < m_m) T_.SetSubDiag(i, a[i + 1]);
    }
    return m_m;
  }

 private:
  // Classical Gram-Schmidt of w (in q) against V[:, 0..i] in the M inner product, y = M w kept.
  template <class Mat, class Op>
  void ReOrthogonalize(int i, VectorCore& q, EigenVector& y, const Mat& Vm, const std::vector<T>& a,
                       const std::vector<T>& b, const Op& mass) const {
    const auto basis = Vm.leftCols(i + 1);
    const Eigen::Map<const EigenVector> bi(b.data(), i + 1);
    EigenVector h;
    auto subtract = [&]() {
      h = (h.array() / bi.array()).matrix();
      q.vec().noalias() -= basis * h;
      mass.Apply(q.data(), y.data());
    };
    if (m_reOrthType == TwoPassReOrth) {
      for (int pass = 0; pass < 2; ++pass) {
        h.noalias() = basis.transpose() * y;
        subtract();
      }
    } else if (m_reOrthType == IterativeReOrth) {
      h.noalias() = basis.transpose() * y;
      for (int pass = 0; pass < 3 && h.template lpNorm<Eigen::Infinity>() >= std::abs(a[i] * m_eps); ++pass) {
        subtract();
        h.noalias() = basis.transpose() * y;
      }
    } else {
      ORVANE::Matrix::OvPrint() << "Invalid input parameters!" << std::endl;
    }
  }
};

#endif
