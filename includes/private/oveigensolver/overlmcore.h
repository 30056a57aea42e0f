#ifndef OV_OVEIGENSOLVER_OVERLMCORE_H
#define OV_OVEIGENSOLVER_OVERLMCORE_H

// Explicitly restarted Lanczos on Op = (K - sigma M)^-1 M. Each pass runs the Lanczos process from
// the first unlocked step, solves the projected (M-normalised) tridiagonal matrix on the steps it
// filled, and tests the k Ritz values of largest magnitude (nearest sigma) by their residual
// estimates |e_f^T y| |r|_M against tol |theta|. Converged Ritz vectors are locked as the first
// columns of the next pass (decoupled in T, so the Lanczos relation holds for them up to their
// residuals), and the next pass starts from the sum of the unconverged wanted Ritz vectors. The
// Ritz vectors (basis times the eigenvectors of the projected matrix) are what the solver returns.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

#include "OvEigenSolverEnums.h"
#include "OvInverseBaseCore.h"
#include "OvMVBaseCore.h"
#include "matrixlib/ovdensematrixcore.h"
#include "matrixlib/ovvectorcore.h"
#include "oveigensolver/ovidlanczoscore.h"
#include "oveigensolver/ovtridiagcore.h"
#include "oveigensolver/ovtriorthopowermethodcore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"
#include "vizuzaro/ovlinitersparsesolver/ovlinearoperator.h"
#include "ovruntime/ovoutput.h"

template <class T>
class OvERLMCore {
 public:
  using VectorCore = ORVANE::Matrix::OvVectorCore<T>;
  using DenseCore = ORVANE::Matrix::OvDenseMatrixCore<T>;
  using Tridiag = ORVANE::Matrix::OvTridiagCore<T>;
  using EigenMatrix = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>;
  using EigenVector = Eigen::Matrix<T, Eigen::Dynamic, 1>;

  std::unique_ptr<OvIDLanczosCore<T>> m_lanczos;
  T m_sigma;
  T m_tol;
  int m_maxRestarts;
  int m_n;
  int m_k;
  int m_m;
  DenseCore m_V;
  Tridiag m_T;
  VectorCore m_resid;
  std::vector<T> m_alpha;
  std::vector<T> m_mnorm;
  Tridiag m_TScaled;
  VectorCore m_ritz;
  DenseCore m_Y;
  VectorCore m_lastRow;
  std::vector<bool> m_converged;
  bool m_print;
  DenseCore m_X;      // the Ritz vectors of the first m_nritz Ritz values, M-normalised
  int m_nritz;        // Ritz values of the last pass that eigenValues may hand out (at most k)
  int m_filled;       // steps the last pass filled
  int m_passes;       // passes of the last compute

  OvERLMCore(T sigma, int n, int k, int m, ReOrthType reOrth, T tol, int maxRestarts, bool print,
             const ORVANE::Matrix::OvInverseBaseCore<T, int>* inverse, const ::OvMVBaseCore<T, int>* mv)
      : m_sigma(sigma), m_tol(tol), m_maxRestarts(maxRestarts), m_n(n), m_k(k), m_m(m), m_print(print),
        m_nritz(0), m_filled(0), m_passes(0) {
    CheckArguments(sigma, n, k, m, maxRestarts);
    m_lanczos.reset(new OvIDLanczosCore<T>(sigma, n, k, m, reOrth, tol, inverse, mv));
    const size_t nn = static_cast<size_t>(n), mm = static_cast<size_t>(m);
    m_V = DenseCore(nn, mm + 1, T(0));
    m_T = Tridiag(m);
    m_resid = VectorCore(nn, T(0));
    m_alpha.assign(mm + 1, T(0));
    m_mnorm.assign(mm + 1, T(0));
    m_TScaled = Tridiag(m);
    m_ritz = VectorCore(mm, T(0));
    m_Y = DenseCore(mm, mm, T(0));
    m_lastRow = VectorCore(mm, T(0));
    m_converged.assign(mm, false);
    m_X = DenseCore(nn, 0);
  }

  // The constructor's requirements, also checked by the public class before it builds the core.
  static void CheckArguments(T sigma, int n, int k, int m, int maxRestarts) {
    OV_CHECK(sigma >= T(0), "sigma can not be less than zero!");
    OV_CHECK(k < m && m <= n, "k,m should satisfied k<m and m<=n !");
    OV_CHECK(maxRestarts >= 1, "The maximum number of restarts should be at least 1!");
  }

  void compute() {
    m_nritz = 0;
    m_passes = 0;
    std::fill(m_converged.begin(), m_converged.end(), false);
    m_resid.SetRandom();
    int locked = 0;
    for (int pass = 0; pass < m_maxRestarts; ++pass) {
      m_passes = pass + 1;
      m_filled = m_lanczos->Run(m_resid, m_V, m_alpha, m_mnorm, m_T, locked);
      ComputeRitz();
      const int count = CountConverged();
      FormRitzVectors();
      if (count >= m_k) break;
      if (pass + 1 < m_maxRestarts) locked = Restart();
    }
  }

  // Eigenpairs of the scaled tridiagonal matrix on the filled steps, by non-increasing |theta|.
  void ComputeRitz() {
    const int f = m_filled;
    ScaleTridiag(f);
    EigenMatrix E;
    EigenVector theta;
    ORVANE::Matrix::OvTridiagEigenPairs(m_TScaled, TriOrthoPower, m_tol, E, theta);
    std::vector<int> order(static_cast<size_t>(f));
    for (int i = 0; i < f; ++i) order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const T x = std::abs(theta(a)), y = std::abs(theta(b));
      if (std::isnan(x)) return false;
      if (std::isnan(y)) return true;
      return x > y;
    });
    m_Y.Resize(static_cast<size_t>(f), static_cast<size_t>(f));
    for (int i = 0; i < f; ++i) {
      const int o = order[static_cast<size_t>(i)];
      m_ritz.at(static_cast<size_t>(i)) = theta(o);
      m_lastRow.at(static_cast<size_t>(i)) = E(f - 1, o);
      m_Y.Mat().col(i) = E.col(o);
    }
  }

  // The symmetric matrix of the M-normalised basis on the leading f steps.
  void ScaleTridiag(int f) {
    OV_CHECK(f > 0, "Invalid input index!");
    if (m_TScaled.rows() != f) m_TScaled.Resize(f);
    std::vector<T> s(static_cast<size_t>(f)), g(static_cast<size_t>(f));
    for (int i = 0; i < f; ++i) {
      const T b = m_mnorm[static_cast<size_t>(i)];
      s[static_cast<size_t>(i)] = T(1) / std::sqrt(std::abs(b));
      g[static_cast<size_t>(i)] = b / std::abs(b);
    }
    for (int i = 0; i < f; ++i) {
      const size_t u = static_cast<size_t>(i);
      m_TScaled.MainDiag(i) = s[u] * g[u] * m_T.MainDiag(i) * s[u];
    }
    for (int j = 0; j + 1 < f; ++j) {
      const size_t u = static_cast<size_t>(j);
      m_TScaled.SetSubDiag(j, s[u + 1] * g[u + 1] * m_T.SubDiag(j) * s[u]);
    }
  }

  // Flags the wanted Ritz values whose residual estimate is below tol |theta|; returns the count.
  int CountConverged() {
    const int f = m_filled;
    const int wanted = std::min(m_k, f);
    const T rnorm = ResidualMNorm();
    int count = 0;
    for (int j = 0; j < m_m; ++j) m_converged[static_cast<size_t>(j)] = false;
    for (int j = 0; j < wanted; ++j) {
      const T res = std::abs(m_lastRow.at(static_cast<size_t>(j))) * rnorm;
      const T thr = m_tol * std::abs(m_ritz.at(static_cast<size_t>(j)));
      if (m_print) ORVANE::Matrix::OvPrint() << " thresh : " << thr << ", residual: " << res << std::endl;
      const bool ok = thr > res;
      m_converged[static_cast<size_t>(j)] = ok;
      if (ok) ++count;
    }
    return count;
  }

  // Locks the converged wanted Ritz vectors as columns 0 .. t - 1 (decoupled in T) and sets the
  // start of the next pass: the sum of the other wanted Ritz vectors, or a random vector
  // M-orthogonal to the locked ones when there is none. Returns t.
  int Restart() {
    const int wanted = m_nritz;
    auto& V = m_V.Mat();
    int t = 0;
    EigenVector start = EigenVector::Zero(m_n);
    for (int j = 0; j < wanted; ++j) {
      const auto x = m_X.Mat().col(j);
      if (!m_converged[static_cast<size_t>(j)]) {
        start += x;
        continue;
      }
      const T norm2 = static_cast<T>(x.norm());
      V.col(t) = x / norm2;
      m_mnorm[static_cast<size_t>(t)] = T(1) / (norm2 * norm2);
      m_T.MainDiag(t) = m_ritz.at(static_cast<size_t>(j)) * m_mnorm[static_cast<size_t>(t)];
      if (t < m_m - 1) m_T.SetSubDiag(t, T(0));
      ++t;
    }
    if (!(start.norm() > T(0))) {
      m_resid.SetRandom();
      start = m_resid.vec();
      if (t > 0) {
        EigenVector y(m_n);
        MassOperator().Apply(start.data(), y.data());
        const Eigen::Map<const EigenVector> b(m_mnorm.data(), t);
        const EigenVector h = ((V.leftCols(t).transpose() * y).array() / b.array()).matrix();
        start -= V.leftCols(t) * h;
      }
    }
    m_resid.vec() = start;
    return t;
  }

  // X = V_hat Y for the first min(k, f) Ritz values, V_hat the M-normalised basis.
  void FormRitzVectors() {
    const int f = m_filled;
    m_nritz = std::min(m_k, f);
    EigenMatrix W = m_Y.Mat().leftCols(m_nritz);
    for (int i = 0; i < f; ++i) W.row(i) /= std::sqrt(std::abs(m_mnorm[static_cast<size_t>(i)]));
    m_X.Resize(static_cast<size_t>(m_n), static_cast<size_t>(m_nritz));
    m_X.Mat() = m_V.Mat().leftCols(f) * W;
  }

  void eigenValues(VectorCore& values) const {
    if (values.size() == 0) {
      values.Resize(static_cast<size_t>(m_k));
      values.vec().setConstant(std::numeric_limits<T>::quiet_NaN());
    }
    OV_CHECK(static_cast<int>(values.size()) >= m_k, "Invalid input index");
    for (int i = 0; i < m_nritz; ++i)
      if (Usable(i)) values.at(static_cast<size_t>(i)) = T(1) / m_ritz.at(static_cast<size_t>(i)) + m_sigma;
  }

  void eigenVectors(DenseCore& vectors) const {
    if (vectors.rows() == 0 && vectors.cols() == 0) {
      vectors.Resize(static_cast<size_t>(m_n), static_cast<size_t>(m_k));
      vectors.Mat().setZero();
    }
    OV_CHECK(static_cast<int>(vectors.rows()) == m_n && static_cast<int>(vectors.cols()) >= m_k,
             "The input vector size does not match");
    for (int i = 0; i < m_nritz; ++i)
      if (Usable(i)) vectors.Mat().col(i) = m_X.Mat().col(i);
  }

 private:
  ORVANE::Matrix::OvHostOperator<T, int> MassOperator() const {
    return ORVANE::Matrix::OvHostOperator<T, int>(m_lanczos->m_mv, m_n);
  }

  bool Usable(int i) const {
    const T t = m_ritz.at(static_cast<size_t>(i));
    return std::abs(t) > T(1e-30) && !std::isinf(t);
  }

  // |r|_M of the residual of the M-normalised basis: the last residual over sqrt(b_{f-1}).
  T ResidualMNorm() const {
    EigenVector y(m_n);
    MassOperator().Apply(m_resid.data(), y.data());
    const T b = std::abs(m_mnorm[static_cast<size_t>(m_filled - 1)]);
    return std::sqrt(std::abs(y.dot(m_resid.vec()))) / std::sqrt(b);
  }
};

#endif
