#ifndef OV_TESTS_CONSTRAINTS_SUPPORT_H
#define OV_TESTS_CONSTRAINTS_SUPPORT_H

// Helpers of the constraint and reordering tests: the message of a failed check, constraint rows
// written compactly, the parametrisation u_s = a_s + sum_m b_sm u_m read from reduced rows, and
// a reference solve of K u = f under C u = g by Lagrange multipliers.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OvCheckFailure.h"
#include "OvMPC.h"
#include "platform/oveigen.h"
#include "support/ovtest_check.h"
#include "support/ovtest_param_names.h"
#include "support/ovtest_stream_capture.h"

namespace mpctest {

using ORVANE::Matrix::EliminationOrder;
using ORVANE::Matrix::MPC;
using ORVANE::Matrix::MPCReorderMethod;
using ORVANE::Matrix::OvMatrixType;
using ORVANE::Matrix::ReorderType;

template <class T = double, class I = int>
using Rows = std::vector<std::vector<std::pair<I, T>>>;

inline OvMatrixType Form(int value) { return static_cast<OvMatrixType>(value); }
inline const char* FormName(OvMatrixType t) { return t == OvMatrixType::Dense ? "Dense" : "Dok"; }

// Each reduced row expresses its slave (or fixes an SPC DOF): u_s = a_s + sum_m b_sm u_m.
struct Parametrisation {
  std::map<int, double> offset;                  // a_s
  std::map<int, std::map<int, double>> weights;  // b_sm
  std::set<int> fixed;                           // the DOFs rows fix or express

  // Reads the reduced rows of a selection; every term other than the row's slave or SPC DOF
  // must be a DOF no row fixes.
  template <class T, class I>
  static Parametrisation From(MPC<T, I>& mpc) {
    Rows<T, I> rows;
    std::vector<T> rhs;
    mpc.RebuildCoeffMatrix(rows, rhs);
    std::set<int> slaves;
    for (I s : mpc.getSlaveDof()) slaves.insert(static_cast<int>(s));
    for (I s : mpc.getSPCDof()) slaves.insert(static_cast<int>(s));
    Parametrisation p;
    for (size_t k = 0; k < rows.size(); ++k) {
      int slave = -1;
      double cs = 0.0;
      for (const auto& term : rows[k])
        if (slaves.count(static_cast<int>(term.first))) {
          EXPECT_EQ(slave, -1) << "row " << k << " holds two slave or SPC DOFs";
          slave = static_cast<int>(term.first);
          cs = static_cast<double>(term.second);
        }
      EXPECT_NE(slave, -1) << "row " << k << " holds no slave";
      if (slave == -1) continue;
      EXPECT_EQ(p.fixed.count(slave), 0u) << "DOF " << slave << " is expressed twice";
      p.fixed.insert(slave);
      p.offset[slave] = static_cast<double>(rhs[k]) / cs;
      for (const auto& term : rows[k])
        if (static_cast<int>(term.first) != slave)
          p.weights[slave][static_cast<int>(term.first)] -= static_cast<double>(term.second) / cs;
    }
    return p;
  }

  // u = T q + u0 over n DOFs numbered 0 .. n-1; q holds the DOFs no row fixes, ascending.
  void Transformation(int n, Eigen::MatrixXd& T, Eigen::VectorXd& u0, std::vector<int>& free) const {
    free.clear();
    std::map<int, int> position;
    for (int d = 0; d < n; ++d)
      if (!fixed.count(d)) {
        position[d] = static_cast<int>(free.size());
        free.push_back(d);
      }
    T = Eigen::MatrixXd::Zero(n, static_cast<Eigen::Index>(free.size()));
    u0 = Eigen::VectorXd::Zero(n);
    for (int d : free) T(d, position[d]) = 1.0;
    for (const auto& [s, a] : offset) {
      u0(s) = a;
      auto w = weights.find(s);
      if (w == weights.end()) continue;
      for (const auto& [mdof, b] : w->second) {
        EXPECT_EQ(fixed.count(mdof), 0u) << "slave " << s << " depends on the fixed DOF " << mdof;
        if (position.count(mdof)) T(s, position[mdof]) += b;
      }
    }
  }
};

// K u = f with C u = g (rows possibly redundant): the minimum-norm solution of the KKT system.
inline Eigen::VectorXd LagrangeSolve(const Eigen::MatrixXd& K, const Eigen::VectorXd& f, const Rows<>& rows,
                                     const std::vector<double>& g) {
  const Eigen::Index n = K.rows();
  const Eigen::Index r = static_cast<Eigen::Index>(rows.size());
  Eigen::MatrixXd A = Eigen::MatrixXd::Zero(n + r, n + r);
  Eigen::VectorXd b = Eigen::VectorXd::Zero(n + r);
  A.topLeftCorner(n, n) = K;
  b.head(n) = f;
  for (Eigen::Index i = 0; i < r; ++i) {
    for (const auto& [dof, c] : rows[static_cast<size_t>(i)]) {
      A(n + i, dof) += c;
      A(dof, n + i) += c;
    }
    b(n + i) = g[static_cast<size_t>(i)];
  }
  return A.completeOrthogonalDecomposition().solve(b).head(n);
}

// The displacements of the reduced solve: T^T K T q = T^T (f - K u0), u = T q + u0.
inline Eigen::VectorXd ReducedSolve(const Eigen::MatrixXd& K, const Eigen::VectorXd& f, const Parametrisation& p) {
  Eigen::MatrixXd T;
  Eigen::VectorXd u0;
  std::vector<int> free;
  p.Transformation(static_cast<int>(K.rows()), T, u0, free);
  const Eigen::MatrixXd Kr = T.transpose() * K * T;
  const Eigen::VectorXd fr = T.transpose() * (f - K * u0);
  return T * Kr.ldlt().solve(fr) + u0;
}

}  // namespace mpctest

#endif
