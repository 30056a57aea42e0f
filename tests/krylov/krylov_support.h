#ifndef OV_TESTS_KRYLOV_SUPPORT_H
#define OV_TESTS_KRYLOV_SUPPORT_H

// Shared fixtures of the Krylov solver tests: captured standard streams, a spy preconditioner
// core and a spy host operator, test matrices and an independent residual.

#include <cmath>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvThreads.h"
#include "vizuzaro/ovlinitersparsesolver/ovlinbicgstabsparsesolvercore.h"
#include "vizuzaro/ovlinitersparsesolver/ovlingmressparsesolvercore.h"
#include "vizuzaro/ovlinitersparsesolver/ovlinitersparsesolvercore.h"
#include "support/ovtest_check.h"
#include "support/ovtest_model_problems.h"
#include "support/ovtest_stream_capture.h"
#include "support/ovtest_threads.h"

namespace krylov_test {

using namespace ORVANE::Matrix;
using Vec = OvVectorCore<double>;
using Csr = OvCSRMatrixCore<double, int>;
using Sparse = Eigen::SparseMatrix<double, Eigen::RowMajor, int>;
using Triplets = std::vector<Eigen::Triplet<double, int>>;
using PrecondI = OvLinSparsePrecondCoreI<double, int>;
using PCG = OvLinPCGSparseSolverCore<double, int>;
using BiCGSTAB = OvLinBICGSTABSparseSolverCore<double, int>;
using GMRES = OvLinGMRESSparseSolverCore<double, int>;

using ::ovtest::StreamCapture;

// Every solve applies the thread policy: the fixture puts the counts back.
using KrylovTest = ::ovtest::ThreadsRestoredTest;

inline Csr MakeCsr(int rows, int cols, const Triplets& t) {
  Sparse S(rows, cols);
  S.setFromTriplets(t.begin(), t.end());
  S.makeCompressed();
  return Csr(rows, cols, static_cast<int>(S.nonZeros()), S.outerIndexPtr(), S.innerIndexPtr(), S.valuePtr());
}

inline Csr MakeDense(int rows, int cols, const std::vector<double>& rowMajor) {
  Triplets t;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (rowMajor[i * cols + j] != 0) t.emplace_back(i, j, rowMajor[i * cols + j]);
  return MakeCsr(rows, cols, t);
}

inline Vec MakeVec(const std::vector<double>& v) { return Vec(v.data(), v.size()); }

// The entries of a shared model problem as triplets.
inline Triplets TripletsOf(const ovtest::CsrArrays& a) { return a.Triplets<Eigen::Triplet<double, int>>(); }

// Upwind convection-diffusion on a k x k grid of the unit square: -Laplace(u) + c (u_x + u_y),
// nonsymmetric; c h per grid step in both directions.
inline Triplets ConvectionDiffusion2D(int k, double c) {
  const double ch = c * (1.0 / (k + 1));
  return TripletsOf(ovtest::ConvectionDiffusion2D(k, ch, ch));
}

// |b - A x| from the triplets themselves, independent of the solver's products.
inline double ResidualNorm(const Triplets& t, const Vec& b, const Vec& x) {
  std::vector<double> r(b.data(), b.data() + b.size());
  for (const auto& e : t) r[e.row()] -= e.value() * x.data()[e.col()];
  double s = 0;
  for (double v : r) s += v * v;
  return std::sqrt(s);
}

inline double Norm(const Vec& v) {
  double s = 0;
  for (size_t i = 0; i < v.size(); ++i) s += v.data()[i] * v.data()[i];
  return std::sqrt(s);
}

// A preconditioner core that records how it is driven. Its solve is the identity, or the
// inverse of the diagonal of the matrix it was computed from (a Jacobi spy).
class SpyPrecond : public PrecondI {
 public:
  explicit SpyPrecond(OvPreCondType type = OvPreCondType::Jacobi, bool jacobi = false)
      : m_type(type), m_jacobi(jacobi) {}

  PrecondI& analyzePattern(const Csr&) override { return *this; }
  PrecondI& factorize(const Csr& A) override {
    ++factorizeCalls;
    m_diag.assign(A.rows(), 1.0);
    if (m_jacobi)
      for (int i = 0; i < A.rows(); ++i) m_diag[i] = A.coeff(i, i);
    factorized = true;
    errFlag = flagAfterFactorize;
    return *this;
  }
  PrecondI& compute() override { return *this; }
  PrecondI& compute(const Csr& A) override {
    ++computeCalls;
    if (!factorized) factorize(A);
    return *this;
  }
  int solve(const double* rhs, double* res, int size) override {
    ++solveCalls;
    if (!factorized && m_type != OvPreCondType::Identity) return errFlag = OvStatus::PrecondNotComputed;
    if (failFromCall > 0 && solveCalls >= failFromCall) return errFlag = failCode;
    for (int i = 0; i < size; ++i) res[i] = (m_jacobi && !m_diag.empty()) ? rhs[i] / m_diag[i] : rhs[i];
    return errFlag = solveCode;
  }
  int solve(const Vec& rhs, Vec& res) override {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    return solve(rhs.data(), res.data(), static_cast<int>(rhs.size()));
  }
  OvPreCondType GetPrecondType() const override { return m_type; }
  void SetEquNormalized(bool normalized) override { equNormalized = normalized; }
  bool IsSymmetry() const override { return static_cast<int>(m_type) < 20; }
  int GetErrFlag() const override { return errFlag; }
  int SetPreCond(int*, int*, double*, int, int, int, int, OvSpmvMatType) override { return 1; }
  void SetSpmvOp(::OvMVBaseCore<double, int>* op) override { spmvOp = op; }
  void SetNumThreads(int) override {}
  bool IsFactorized() const override { return factorized; }

  bool factorized = false;
  bool equNormalized = false;
  int errFlag = OvStatus::Success;
  int flagAfterFactorize = OvStatus::Success;
  int solveCode = OvStatus::Success;
  int failFromCall = 0;  // from this solve call on, return failCode
  int failCode = OvStatus::PrecondNotComputed;
  int computeCalls = 0;
  int factorizeCalls = 0;
  int solveCalls = 0;
  ::OvMVBaseCore<double, int>* spmvOp = nullptr;

 private:
  OvPreCondType m_type;
  bool m_jacobi;
  std::vector<double> m_diag;
};

// A host operator y = A x over triplets; counts its calls and can throw.
class SpyOperator : public ::OvMVBaseCore<double, int> {
 public:
  explicit SpyOperator(int n, Triplets t) : m_n(n), m_t(std::move(t)) {}
  void Apply(const double* x, int xSize, double* y, int ySize) const override {
    ++calls;
    lastSizes = {xSize, ySize};
    if (throwFromCall > 0 && calls >= throwFromCall) throw std::runtime_error("host operator failed");
    if (calls == lieOnCall) {  // one wrong product: y = lieFactor x
      for (int i = 0; i < m_n; ++i) y[i] = lieFactor * x[i];
      return;
    }
    for (int i = 0; i < m_n; ++i) y[i] = 0;
    for (const auto& e : m_t) y[e.row()] += e.value() * x[e.col()];
  }
  mutable int calls = 0;
  mutable std::pair<int, int> lastSizes{0, 0};
  int throwFromCall = 0;
  int lieOnCall = 0;
  double lieFactor = 1.0;

 private:
  int m_n;
  Triplets m_t;
};

}  // namespace krylov_test

#endif
