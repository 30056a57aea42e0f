#ifndef OV_TESTS_EIGEN_SUPPORT_H
#define OV_TESTS_EIGEN_SUPPORT_H

// Shared pieces of the eigenvalue tests: spring-mass chains (K, M) with dense reference
// eigenvalues, host operators over them that count their calls, random tridiagonal matrices and
// conversions between the library's tridiagonal record and dense Eigen matrices.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvEigenSolverEnums.h"
#include "OvInverseBaseCore.h"
#include "OvMVBaseCore.h"
#include "oveigensolver/ovtridiagcore.h"
#include "platform/oveigen.h"
#include "support/ovtest_check.h"
#include "support/ovtest_stream_capture.h"

namespace eigen_test {

using namespace ORVANE::Matrix;
using ::ovtest::StreamCapture;
using Dense = Eigen::MatrixXd;
using DVec = Eigen::VectorXd;

// A chain of n masses between two fixed walls, joined by springs of stiffness 1: K is
// tridiag(-1, 2, -1), M = diag(masses).
struct Chain {
  Dense K, M;
  int n() const { return static_cast<int>(K.rows()); }
  // The generalised eigenvalues of K x = lambda M x, ascending.
  DVec Eigenvalues() const { return Eigen::GeneralizedSelfAdjointEigenSolver<Dense>(K, M).eigenvalues(); }
  // How many eigenvalues lie below sigma.
  int CountBelow(double sigma) const {
    const DVec l = Eigenvalues();
    return static_cast<int>(std::count_if(l.data(), l.data() + l.size(), [&](double x) { return x < sigma; }));
  }
};

inline Chain MakeChain(int n, bool uniformMasses) {
  Chain c{Dense::Zero(n, n), Dense::Zero(n, n)};
  for (int i = 0; i < n; ++i) {
    c.K(i, i) = 2.0;
    if (i + 1 < n) c.K(i, i + 1) = c.K(i + 1, i) = -1.0;
    c.M(i, i) = uniformMasses ? 1.0 : 1.0 + 0.75 * (i % 3) + 0.1 * i;
  }
  return c;
}

// y = M x for a chain, in the element type T; counts its calls.
template <class T>
class MassOperator : public ::OvMVBaseCore<T, int> {
 public:
  explicit MassOperator(const Dense& M) : m_M(M) {}
  void Apply(const T* x, int xSize, T* y, int ySize) const override {
    ++calls;
    EXPECT_EQ(xSize, m_M.rows());
    EXPECT_EQ(ySize, m_M.rows());
    for (int i = 0; i < m_M.rows(); ++i) {
      double s = 0.0;
      for (int j = 0; j < m_M.cols(); ++j) s += m_M(i, j) * static_cast<double>(x[j]);
      y[i] = static_cast<T>(s);
    }
  }
  mutable int calls = 0;

 private:
  Dense m_M;
};

// sol = (K - sigma M)^-1 rhs with a fixed sigma (Solve) or a given shift (SolveShifted); counts
// its calls. A scale other than 1 multiplies every solution (0 makes the operator vanish).
template <class T>
class ShiftInvertOperator : public OvInverseBaseCore<T, int> {
 public:
  ShiftInvertOperator(const Chain& c, double sigma) : m_K(c.K), m_M(c.M), m_lu((c.K - sigma * c.M).eval()) {}
  void Solve(const T* rhs, int rhsSize, T* sol, int solSize) const override {
    ++solveCalls;
    EXPECT_EQ(rhsSize, m_K.rows());
    EXPECT_EQ(solSize, m_K.rows());
    Write(m_lu, rhs, sol);
  }
  void SolveShifted(T shift, const T* rhs, int rhsSize, T* sol, int solSize) override {
    ++shiftedCalls;
    shifts.push_back(static_cast<double>(shift));
    EXPECT_EQ(rhsSize, m_K.rows());
    EXPECT_EQ(solSize, m_K.rows());
    // Partial pivoting: near an eigenvalue the solution grows as it should, with no rank cut-off.
    Write(Eigen::PartialPivLU<Dense>((m_K - static_cast<double>(shift) * m_M).eval()), rhs, sol);
  }
  mutable int solveCalls = 0;
  int shiftedCalls = 0;
  std::vector<double> shifts;
  double scale = 1.0;

 private:
  template <class Lu>
  void Write(const Lu& lu, const T* rhs, T* sol) const {
    const int n = static_cast<int>(m_K.rows());
    DVec b(n);
    for (int i = 0; i < n; ++i) b(i) = static_cast<double>(rhs[i]);
    const DVec x = lu.solve(b);
    for (int i = 0; i < n; ++i) sol[i] = static_cast<T>(scale * x(i));
  }
  Dense m_K, m_M;
  Eigen::FullPivLU<Dense> m_lu;
};

// ||K x - lambda M x|| / (||K x|| + |lambda| ||M x||).
inline double RelativeResidual(const Chain& c, const DVec& x, double lambda) {
  const DVec kx = c.K * x, mx = c.M * x;
  return (kx - lambda * mx).norm() / (kx.norm() + std::abs(lambda) * mx.norm());
}

// A symmetric tridiagonal matrix as diagonal and off-diagonal.
struct Tridiag {
  DVec d, e;
};

inline Dense ToDense(const Tridiag& t) {
  const int n = static_cast<int>(t.d.size());
  Dense T = Dense::Zero(n, n);
  for (int i = 0; i < n; ++i) T(i, i) = t.d(i);
  for (int i = 0; i + 1 < n; ++i) T(i, i + 1) = T(i + 1, i) = t.e(i);
  return T;
}

template <class T>
OvTridiagCore<T> ToCore(const Tridiag& t) {
  OvTridiagCore<T> core(static_cast<int>(t.d.size()));
  for (int i = 0; i < t.d.size(); ++i) core.MainDiag(i) = static_cast<T>(t.d(i));
  for (int i = 0; i < t.e.size(); ++i) core.SetSubDiag(i, static_cast<T>(t.e(i)));
  return core;
}

inline Tridiag FromCore(const OvTridiagCore<double>& core) {
  Tridiag t{core.m_mainDiag.vec(), core.m_subDiag.vec()};
  return t;
}

enum class TridiagKind { Definite, Indefinite, NearOpposite };

inline const char* KindName(TridiagKind k) {
  switch (k) {
    case TridiagKind::Definite: return "Definite";
    case TridiagKind::Indefinite: return "Indefinite";
    default: return "NearOpposite";
  }
}

// Random tridiagonals: diagonally dominant positive (definite), entries of both signs
// (indefinite), or d[i+1] = -d[i] (1 + 1e-9 noise) with small couplings.
inline Tridiag RandomTridiag(int n, TridiagKind kind, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Tridiag t{DVec(n), DVec(std::max(0, n - 1))};
  for (int i = 0; i + 1 < n; ++i) t.e(i) = u(gen);
  for (int i = 0; i < n; ++i) {
    switch (kind) {
      case TridiagKind::Definite: t.d(i) = 3.5 + u(gen); break;
      case TridiagKind::Indefinite: t.d(i) = 3.0 * u(gen); break;
      case TridiagKind::NearOpposite:
        t.d(i) = i == 0 ? 2.0 + u(gen) : -t.d(i - 1) * (1.0 + 1e-9 * u(gen));
        break;
    }
  }
  if (kind == TridiagKind::NearOpposite) t.e *= 1e-3;
  return t;
}

}  // namespace eigen_test

#endif
