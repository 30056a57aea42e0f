#ifndef OV_OVEIGENSOLVER_OVIRLMCORE_H
#define OV_OVEIGENSOLVER_OVIRLMCORE_H

// Implicitly restarted Lanczos on Op = (K - sigma M)^-1 M: an m-step factorisation
// Op V = V T + r e_m^T, Ritz pairs of T ordered by the selection rule, a convergence test on the
// first k of them, and restarts that apply the m - k unwanted Ritz values as shifts of implicit QR
// steps on T, rotate V and M V and extend the factorisation from step k again. A Ritz value is
// converged when its residual estimate |e_m^T y| |r|_M falls below tol times max(|theta|,
// eps |T|): the test does not depend on the units of K and M. Residuals that the Lanczos process
// dropped as vanished (Op V = V T + r e_m^T + F, F = sum f_l e_{j_l}^T) stay in the estimate as
// sum_l |f_l|_M |d_l^T y|, the rows d_l following the restarts, so that a value only counts as
// converged when the relation the estimate rests on holds to within its threshold.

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
#include "oveigensolver/ovlanghepcore.h"
#include "oveigensolver/ovtridiagcore.h"
#include "oveigensolver/ovtridiagqrcore.h"
#include "oveigensolver/ovtriorthopowermethodcore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"
#include "ovruntime/ovoutput.h"

struct RitzPair {
  double key;
  int index;
};

// The sort key of a value under a selection rule; 0 for an unknown rule.
inline double OvRitzKey(double x, SelectionRule rule) {
  switch (rule) {
    case NegMagnitude: return -std::abs(x);
    case NegAlgebraic: return -x;
    case Magnitude: return std::abs(x);
    case Algebraic: return x;
    default: return 0.0;
  }
}

// Positions of count values ordered by key: direction 1 ascending, 0 descending, other values
// leave them in place. NaN keys come last in either direction, so the order is total.
inline std::vector<int> SortRitzPairs(const double* values, int count, SelectionRule rule, int direction) {
  std::vector<RitzPair> pairs(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) pairs[static_cast<size_t>(i)] = RitzPair{OvRitzKey(values[i], rule), i};
  if (direction == 0 || direction == 1) {
    const bool ascending = direction == 1;
    std::stable_sort(pairs.begin(), pairs.end(), [ascending](const RitzPair& a, const RitzPair& b) {
      if (std::isnan(a.key)) return false;
      if (std::isnan(b.key)) return true;
      return ascending ? a.key < b.key : a.key > b.key;
    });
  }
  std::vector<int> order(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) order[i] = pairs[i].index;
  return order;
}

class OvIRLMCore {
 public:
  using VectorCore = ORVANE::Matrix::OvVectorCore<double>;
  using DenseCore = ORVANE::Matrix::OvDenseMatrixCore<double>;
  using Tridiag = ORVANE::Matrix::OvTridiagCore<double>;

  std::unique_ptr<OvLangHEPCore> m_lanczos;
  AnalysisType m_analysisType;
  double m_sigma;
  double m_tol;
  double m_eps;
  double m_zeroTol;
  int m_maxIter;
  int m_n;
  int m_k;
  int m_m;
  TridiagSolverType m_tridiagSolver;
  DenseCore m_V;
  DenseCore m_MV;
  Tridiag m_T;
  VectorCore m_resid;
  std::vector<double> m_beta;
  SelectionRule m_selectionRule;
  VectorCore m_ritz;
  DenseCore m_Y;
  VectorCore m_bounds;
  std::vector<bool> m_converged;
  bool m_print;
  int m_nconv;
  int m_status;
  int m_iterations;  // restarts of the last compute
  Eigen::MatrixXd m_defect;  // one row |f_l|_M d_l^T per dropped residual, in the current basis

  OvIRLMCore(double sigma, int n, int k, int m, ReOrthType reOrth, double tol, int maxIter, SelectionRule rule,
             TridiagSolverType tridiagSolver, AnalysisType analysis, bool print,
             const ORVANE::Matrix::OvInverseBaseCore<double, int>* inverse, const ::OvMVBaseCore<double, int>* mv)
      : m_analysisType(analysis), m_sigma(sigma), m_tol(tol), m_eps(2.220446049250313e-16),
        m_zeroTol(2.2250738585072014e-306), m_maxIter(maxIter), m_n(n), m_k(k), m_m(m),
        m_tridiagSolver(tridiagSolver), m_selectionRule(rule), m_print(print), m_nconv(0),
        m_status(ORVANE::Matrix::OvEigenStatus::Success), m_iterations(0) {
    OV_CHECK(analysis != IndefiniteB || sigma > 0.0, "sigma can not be zero for the AnalysisType::IndefiniteB");
    m_lanczos.reset(new OvLangHEPCore(sigma, n, k, m, reOrth, tol, inverse, mv));
    // A restart keeps k of m vectors, so it needs k < m; only a complete basis (k = n) may have k = m.
    OV_CHECK(k < m || k == n, "Invalid input size!");
    const size_t nn = static_cast<size_t>(n), mm = static_cast<size_t>(m);
    m_V = DenseCore(nn, mm, 0.0);
    m_MV = DenseCore(nn, mm, 0.0);
    m_T = Tridiag(m);
    m_resid = VectorCore(nn, 0.0);
    m_beta.assign(mm + 1, 0.0);
    m_ritz = VectorCore(mm, 0.0);
    m_Y = DenseCore(mm, mm, 0.0);
    m_bounds = VectorCore(mm, 0.0);
    m_converged.assign(mm, false);
  }
  virtual ~OvIRLMCore() {}

  int compute() {
    namespace S = ORVANE::Matrix::OvEigenStatus;
    m_status = S::Success;
    m_nconv = 0;
    m_iterations = 0;
    std::fill(m_converged.begin(), m_converged.end(), false);
    m_lanczos->ResetStatus();
    m_resid.SetRandom();
    m_defect.resize(0, m_m);
    m_status = m_lanczos->Factorize(m_resid, m_MV, m_V, m_beta, m_T);
    AddDropped();
    if (m_status != S::Success) return m_status;
    ComputeRitz();
    bool left = false;
    for (int iter = 0; iter < m_maxIter && !left; ++iter) {
      m_nconv = TestConvergence();
      left = m_nconv >= m_k || m_k == m_n || (m_k != 1 && Split());
      if (left) break;
      m_iterations = iter + 1;
      if (Restart() != S::Success) {
        m_nconv = 0;
        std::fill(m_converged.begin(), m_converged.end(), false);
        return m_status = S::VanishedIterate;
      }
    }
    // The flags must describe the Ritz values of the last restart, not those before it.
    if (!left && m_maxIter > 0) m_nconv = TestConvergence();
    m_status = m_nconv >= m_k ? S::Success : S::IterationLimit;
    FinalSort();
    return m_status;
  }

  // Eigen-decomposition of T, ordered by the selection rule into m_ritz (theta), m_bounds and m_Y.
  void ComputeRitz() {
    Eigen::MatrixXd E;
    Eigen::VectorXd theta;
    if (!ORVANE::Matrix::OvTridiagEigenPairs(m_T, m_tridiagSolver, m_tol, E, theta)) return;
    std::vector<int> order;
    if (m_analysisType == ShiftInvert) {
      order = SortRitzPairs(theta.data(), m_m, m_selectionRule, 0);
    } else if (m_analysisType == IndefiniteB) {
      VectorCore lambda;
      BackTransform(VectorCore(theta), lambda);
      order = SortRitzPairs(lambda.data(), m_m, m_selectionRule, 1);
    } else {
      return;
    }
    m_Y.Resize(static_cast<size_t>(m_m), static_cast<size_t>(m_m));
    for (int i = 0; i < m_m; ++i) {
      const int o = order[static_cast<size_t>(i)];
      m_ritz.at(static_cast<size_t>(i)) = theta(o);
      m_bounds.at(static_cast<size_t>(i)) = E(m_m - 1, o);
      m_Y.Mat().col(i) = E.col(o);
    }
  }

  int TestConvergence() {
    const double rnorm = m_beta[static_cast<size_t>(m_m)];  // M-norm of the residual
    const double tnorm = TNorm();
    int count = 0;
    for (int i = 0; i < m_k; ++i) {
      m_converged[static_cast<size_t>(i)] = false;
      double res = std::abs(m_bounds.at(static_cast<size_t>(i))) * rnorm;
      if (m_defect.rows() > 0) res += (m_defect * m_Y.Mat().col(i)).cwiseAbs().sum();
      const double thr = std::max(m_eps * tnorm, std::abs(m_ritz.at(static_cast<size_t>(i)))) * m_tol;
      if (m_print)
        ORVANE::Matrix::OvPrint() << "The " << i << "th eigenvalue, residual is : " << res << "," << "Threshold is : " << thr
                  << std::endl;
      if (res < thr) {
        m_converged[static_cast<size_t>(i)] = true;
        ++count;
      }
    }
    return count;
  }

  // Implicit restart with the unwanted Ritz values as shifts, then the extension from step k.
  int Restart() {
    DenseCore Q(static_cast<size_t>(m_m), static_cast<size_t>(m_m));
    Q.SetIdentity();
    OvTridiagQRCore<double, int> qr(m_m);
    for (int i = m_k; i < m_m; ++i) {
      qr.compute(m_T, m_ritz.at(static_cast<size_t>(i)));
      qr.AccumulateQ(Q);
      qr.FormRQ(m_T);
    }
    m_MV.Mat() = m_MV.Mat() * Q.Mat();
    m_V.Mat() = m_V.Mat() * Q.Mat();
    RotateDefect(Q);
    UpdateResidual(Q);
    const int status = m_lanczos->Extend(m_resid, m_MV, m_V, m_beta, m_T, m_k);
    AddDropped();
    ComputeRitz();
    return status;
  }

  // r_k = v_{k+1} T(k, k - 1) + r_m Q(m - 1, k - 1), the residual of the k kept columns.
  void UpdateResidual(const DenseCore& Q) {
    const double s = m_T.SubDiag(m_k - 1);
    m_resid.vec() = m_V.Mat().col(m_k) * s + m_resid.vec() * Q(static_cast<size_t>(m_m - 1), static_cast<size_t>(m_k - 1));
  }

  // The dropped residuals of the last Factorize or Extend as rows of the defect.
  void AddDropped() {
    const auto& dropped = m_lanczos->m_dropped;
    if (dropped.empty()) return;
    const Eigen::Index old = m_defect.rows();
    m_defect.conservativeResize(old + static_cast<Eigen::Index>(dropped.size()), m_m);
    m_defect.bottomRows(static_cast<Eigen::Index>(dropped.size())).setZero();
    for (size_t l = 0; l < dropped.size(); ++l)
      m_defect(old + static_cast<Eigen::Index>(l), dropped[l].first) = dropped[l].second;
  }

  // The restart keeps V Q on its first k columns: the defect rows become d^T Q there, the columns
  // after k are rebuilt by the extension. Rows that vanish entirely are removed.
  void RotateDefect(const DenseCore& Q) {
    if (m_defect.rows() == 0) return;
    Eigen::MatrixXd D = m_defect * Q.Mat();
    D.rightCols(m_m - m_k).setZero();
    Eigen::Index kept = 0;
    for (Eigen::Index l = 0; l < D.rows(); ++l)
      if (D.row(l).cwiseAbs().maxCoeff() > 0.0) D.row(kept++) = D.row(l);
    m_defect = D.topRows(kept);
  }

  // lambda from theta by the analysis type (+inf at the pole); an empty output is sized like theta.
  void BackTransform(const VectorCore& theta, VectorCore& lambda) const {
    OV_CHECK(theta.size() > 0, "The ritzValues must be provided ahead!");
    if (lambda.size() == 0) lambda.Resize(theta.size());
    OV_CHECK(lambda.size() >= theta.size(), "Invalid input vector size!");
    const double inf = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < theta.size(); ++i) {
      const double t = theta.at(i);
      if (m_analysisType == ShiftInvert)
        lambda.at(i) = std::abs(t) > m_zeroTol ? 1.0 / t + m_sigma : inf;
      else if (m_analysisType == IndefiniteB)
        lambda.at(i) = std::abs(t - 1.0) > m_zeroTol ? t * m_sigma / (t - 1.0) : inf;
    }
  }

  // The first k values become eigenvalues, ascending by key; vectors and flags move with them.
  void FinalSort() {
    VectorCore lambda;
    BackTransform(m_ritz, lambda);
    const std::vector<int> order = SortRitzPairs(lambda.data(), m_k, m_selectionRule, 1);
    DenseCore Y(static_cast<size_t>(m_m), static_cast<size_t>(m_k));
    std::vector<bool> flags = m_converged;
    for (int i = 0; i < m_k; ++i) {
      const int o = order[static_cast<size_t>(i)];
      m_ritz.at(static_cast<size_t>(i)) = lambda.at(static_cast<size_t>(o));
      Y.Mat().col(i) = m_Y.Mat().col(o);
      flags[static_cast<size_t>(i)] = m_converged[static_cast<size_t>(o)];
    }
    m_Y = std::move(Y);
    m_converged = std::move(flags);
  }

  void eigenValues(VectorCore& values) const {
    OV_CHECK(values.size() == 0 || static_cast<int>(values.size()) == m_k, "Invalid input vector size!");
    if (values.size() == 0) values.Resize(static_cast<size_t>(m_nconv));
    size_t next = 0;
    for (int j = 0; j < m_k && next < values.size(); ++j)
      if (m_converged[static_cast<size_t>(j)]) values.at(next++) = m_ritz.at(static_cast<size_t>(j));
  }

  void eigenVectors(DenseCore& vectors, OutPutEigenVecType type) const {
    const Eigen::MatrixXd X = m_V.Mat() * m_Y.Mat().leftCols(std::min<Eigen::Index>(m_k, m_Y.Mat().cols()));
    std::vector<int> columns;
    for (int j = 0; j < m_k && j < X.cols(); ++j)
      if (m_converged[static_cast<size_t>(j)]) columns.push_back(j);
    if (type == Normalized)
      for (int j : columns) OV_CHECK(X.col(j).norm() > 1e-30, "Zero Eigen Vector found!");
    if (!(static_cast<int>(vectors.rows()) == m_n && static_cast<int>(vectors.cols()) == m_nconv)) {
      vectors.Resize(static_cast<size_t>(m_n), static_cast<size_t>(m_nconv));
      vectors.Mat().setZero();
    }
    Eigen::Index next = 0;
    for (int j : columns) {
      if (next >= vectors.Mat().cols()) break;
      vectors.Mat().col(next) = X.col(j);
      if (type == Normalized) vectors.Mat().col(next) /= X.col(j).norm();
      ++next;
    }
  }

 private:
  // The largest Ritz magnitude: the scale of T.
  double TNorm() const {
    double t = 0.0;
    for (int i = 0; i < m_m; ++i) t = std::max(t, std::abs(m_ritz.at(static_cast<size_t>(i))));
    return t;
  }

  // T has split into diagonal form: its whole sub-diagonal is roundoff against its norm.
  bool Split() const {
    if (m_m < 2) return true;
    return m_T.m_subDiag.vec().head(m_m - 1).norm() < m_eps * TNorm();
  }
};

#endif
