#ifndef OV_OVEIGENSOLVER_OVLANGHEPCORE_H
#define OV_OVEIGENSOLVER_OVLANGHEPCORE_H

// The Lanczos process of the implicitly restarted solver on Op = (K - sigma M)^-1 M: an
// M-orthonormal basis V with MV = M V beside it, the tridiagonal T of the projection and the list
// beta of the M-norms of the successive residuals, so that Op V = V T + r e_m^T. Factorize runs
// steps 0 .. m - 1 from a start vector, Extend steps k .. m - 1 after an implicit restart. A
// residual that vanishes against the image Op v_j it is the remainder of (an invariant subspace)
// is replaced by a random vector M-orthogonal to the basis and left uncoupled, in both entry
// points, and is recorded in m_dropped: the relation then holds up to it, which the solver adds
// to its residual estimates. The test is local, not against the largest value of Op, so that the
// small residual of a vector whose values are tiny is kept; every test is relative, so K and M in
// any units give the same steps.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <utility>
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

class OvLangHEPCore {
 public:
  using VectorCore = ORVANE::Matrix::OvVectorCore<double>;
  using DenseCore = ORVANE::Matrix::OvDenseMatrixCore<double>;
  using Tridiag = ORVANE::Matrix::OvTridiagCore<double>;

  double m_sigma;
  int m_n;
  int m_k;
  int m_m;
  ReOrthType m_reOrthType;
  double m_tol;
  double m_eps;
  double m_eps23;
  double m_tiny;
  const ORVANE::Matrix::OvInverseBaseCore<double, int>* m_inverse;
  const ::OvMVBaseCore<double, int>* m_mv;
  int m_status;
  double m_opScale;  // estimate of the M-norm of Op, from the steps run so far
  // The residuals the last Factorize or Extend dropped as vanished: (column j, M-norm of the part
  // of Op v_j that left the relation).
  std::vector<std::pair<int, double>> m_dropped;

  OvLangHEPCore(double sigma, int n, int k, int m, ReOrthType reOrth, double tol,
                const ORVANE::Matrix::OvInverseBaseCore<double, int>* inverse, const ::OvMVBaseCore<double, int>* mv)
      : m_sigma(sigma), m_n(n), m_k(k), m_m(m), m_reOrthType(reOrth), m_tol(tol), m_eps(2.220446049250313e-16),
        m_eps23(std::pow(2.220446049250313e-16, 2.0 / 3.0)), m_tiny(2.2250738585072014e-307), m_inverse(inverse),
        m_mv(mv), m_status(ORVANE::Matrix::OvEigenStatus::Success), m_opScale(0.0) {
    const bool valid = 0 < k && k <= m && m <= n;
    if (!valid) m_status = ORVANE::Matrix::OvEigenStatus::InvalidInput;
    OV_CHECK(valid, "Invalid input size!");
  }

  int Status() const { return m_status; }

  // A new solve starts from a clean process (a breakdown of an earlier solve does not stick).
  void ResetStatus() {
    if (m_status != ORVANE::Matrix::OvEigenStatus::InvalidInput) m_status = ORVANE::Matrix::OvEigenStatus::Success;
  }

  // Steps 0 .. m - 1 from r. Returns 1, or 39 when no start vector can be found.
  int Factorize(VectorCore& r, DenseCore& MV, DenseCore& V, std::vector<double>& beta, Tridiag& T) {
    if (m_status != ORVANE::Matrix::OvEigenStatus::Success) return m_status;
    Prepare(r, MV, V, beta, T);
    m_opScale = 0.0;
    m_dropped.clear();
    return m_status = Steps(r, MV, V, beta, T, 0, true);
  }

  // Steps k .. m - 1 from the residual r that the restart left; the first k columns are kept.
  int Extend(VectorCore& r, DenseCore& MV, DenseCore& V, std::vector<double>& beta, Tridiag& T, int k) {
    if (m_status != ORVANE::Matrix::OvEigenStatus::Success) return m_status;
    OV_CHECK(k > 0 && k < m_m, "Invalid input index!");
    Prepare(r, MV, V, beta, T);
    m_dropped.clear();
    return m_status = Steps(r, MV, V, beta, T, k, false);
  }

  // Sizes what the caller left empty: r (random), V and MV (n x m, zero), beta (m + 1 zeros).
  void Prepare(VectorCore& r, DenseCore& MV, DenseCore& V, std::vector<double>& beta, Tridiag& T) const {
    if (r.size() == 0) {
      r.Resize(static_cast<size_t>(m_n));
      r.SetRandom();
    }
    if (V.rows() == 0 || V.cols() == 0) V.Resize(static_cast<size_t>(m_n), static_cast<size_t>(m_m));
    if (MV.rows() == 0 || MV.cols() == 0) MV.Resize(static_cast<size_t>(m_n), static_cast<size_t>(m_m));
    if (beta.empty()) beta.assign(static_cast<size_t>(m_m + 1), 0.0);
    OV_CHECK(static_cast<int>(r.size()) == m_n && static_cast<int>(V.rows()) == m_n &&
                 static_cast<int>(V.cols()) == m_m && static_cast<int>(MV.rows()) == m_n &&
                 static_cast<int>(MV.cols()) == m_m && static_cast<int>(beta.size()) == m_m + 1 &&
                 T.rows() == m_m,
             "Invalid input size!");
  }

  // A start vector M-orthogonal to the first j basis vectors, from the minimal standard generator
  // (seeded by j and the try). Returns false when five tries all lie (numerically) in the span.
  bool RandomRestart(int j, VectorCore& r, const DenseCore& MV, const DenseCore& V) const {
    OV_CHECK(r.size() > 0, "The size of the vector should be larger than zero!");
    for (int t = 0; t < 5; ++t) {
      std::uint64_t s = static_cast<std::uint32_t>(2 * j + 123 * t);
      for (size_t i = 0; i < r.size(); ++i) {
        s = (16807u * s) % 2147483647u;
        r.at(i) = static_cast<double>(s) / 2147483647.0 - 0.5;
      }
      if (j > 0) {
        const Eigen::VectorXd h = MV.Mat().leftCols(j).transpose() * r.vec();
        r.vec().noalias() -= V.Mat().leftCols(j) * h;
      }
      if (r.vec().norm() >= std::sqrt(static_cast<double>(m_n)) * m_eps) return true;
    }
    return false;
  }

 private:
  int Steps(VectorCore& r, DenseCore& MVc, DenseCore& Vc, std::vector<double>& beta, Tridiag& T, int start,
            bool first) {
    const ORVANE::Matrix::OvHostOperator<double, int> mass(m_mv, m_n);
    const ORVANE::Matrix::OvShiftInvertOperator<double, int> inverse(m_inverse, m_n);
    auto& V = Vc.Mat();
    auto& MV = MVc.Mat();
    Eigen::VectorXd y(m_n), u(m_n);
    mass.Apply(r.data(), y.data());
    beta[start] = std::sqrt(std::abs(y.dot(r.vec())));
    // The M-norm of the image whose remainder r is: Op v_{start-1} = T(:, start - 1) + r after a
    // restart; a start vector is the remainder of nothing.
    double image = 0.0;
    if (start > 0) {
      const double sub = start > 1 ? T.SubDiag(start - 2) : 0.0, diag = T.MainDiag(start - 1);
      image = std::sqrt(sub * sub + diag * diag + beta[start] * beta[start]);
    }
    for (int j = start; j < m_m; ++j) {
      bool restarted = false;
      if (Vanished(beta[j], image)) {
        if (j > 0 && beta[j] > 0.0) m_dropped.emplace_back(j - 1, beta[j]);
        const bool found = RandomRestart(j, r, MVc, Vc);
        mass.Apply(r.data(), y.data());
        beta[j] = std::sqrt(std::abs(y.dot(r.vec())));
        restarted = true;
        if (!found || !(beta[j] > m_tiny)) return ORVANE::Matrix::OvEigenStatus::VanishedIterate;
      }
      V.col(j) = r.vec() / beta[j];
      u = y / beta[j];
      MV.col(j) = u;
      inverse.Apply(u.data(), r.data());
      if (j > 0 && !restarted) r.vec() -= beta[j] * V.col(j - 1);
      const double alpha = u.dot(r.vec());
      T.MainDiag(j) = alpha;
      r.vec() -= alpha * V.col(j);
      mass.Apply(r.data(), y.data());
      beta[j + 1] = std::sqrt(std::abs(y.dot(r.vec())));
      // |Op v_j|_M^2 = beta_j^2 + alpha_j^2 + beta_{j+1}^2 before the correction; a start vector
      // (j = 0) and a random restart have no coupling, beta_j is then only the norm of the start.
      const double coupling = restarted || j == 0 ? 0.0 : beta[j];
      image = std::sqrt(coupling * coupling + alpha * alpha + beta[j + 1] * beta[j + 1]);
      m_opScale = std::max(m_opScale, image);
      if (j > 0) T.SetSubDiag(j - 1, coupling);
      ReOrthogonalize(j, r, y, MV, V, beta, T, mass, first, image);
    }
    return ORVANE::Matrix::OvEigenStatus::Success;
  }

  // A residual M-norm that is roundoff against the M-norm of the image it is the remainder of.
  bool Vanished(double b, double image) const {
    return !(std::abs(b) > std::sqrt(static_cast<double>(m_n)) * m_eps * image) || !(std::abs(b) > m_tiny);
  }

  // Classical Gram-Schmidt of r against V[:, 0..j] in the M inner product; the corrections go into
  // T(j, j) and T(j, j - 1), y = M r and beta[j + 1] follow r. A residual that vanishes against
  // image = |Op v_j|_M is dropped (r = 0, recorded in m_dropped).
  template <class Mat, class Op>
  void ReOrthogonalize(int j, VectorCore& r, Eigen::VectorXd& y, const Mat& MV, const Mat& V,
                       std::vector<double>& beta, Tridiag& T, const Op& mass, bool first, double image) {
    const double d = std::sqrt(static_cast<double>(m_n)) * m_eps * image;
    const auto basisM = MV.leftCols(j + 1);
    const auto basis = V.leftCols(j + 1);
    Eigen::VectorXd h;
    auto correct = [&]() {
      r.vec().noalias() -= basis * h;
      T.MainDiag(j) += h(j);
      if (j >= 1) T.SubDiag(j - 1) += h(j - 1);
    };
    auto renorm = [&]() {
      mass.Apply(r.data(), y.data());
      beta[j + 1] = std::sqrt(std::abs(y.dot(r.vec())));
    };
    auto drop = [&]() {
      if (beta[j + 1] > 0.0) m_dropped.emplace_back(j, std::abs(beta[j + 1]));
      r.vec().setZero();
      y.setZero();
      beta[j + 1] = 0.0;
    };
    if (m_reOrthType == TwoPassReOrth) {
      for (int pass = 0; pass < 2; ++pass) {
        if (d > std::abs(beta[j + 1])) return drop();
        h.noalias() = basisM.transpose() * r.vec();
        correct();
        renorm();
      }
    } else if (m_reOrthType == IterativeReOrth) {
      h.noalias() = basisM.transpose() * r.vec();
      double eta = h.lpNorm<Eigen::Infinity>();
      for (int pass = 0; pass < 6; ++pass) {
        if (!(eta >= beta[j + 1] * m_eps)) return;
        if (d > beta[j + 1]) return drop();
        correct();
        h.noalias() = basisM.transpose() * r.vec();
        renorm();
        eta = h.lpNorm<Eigen::Infinity>();
      }
    } else if (first) {
      ORVANE::Matrix::OvPrint() << "error message to be filled " << std::endl;
    }
  }
};

#endif
