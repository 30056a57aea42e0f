// Both direct solvers as the operator y = A^-1 x.

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "OvCheckFailure.h"
#include "direct/direct_fixtures.h"
#include "vizuzaro/ovlindirectsolver/ovdirectsolveoperator.h"

namespace {

using namespace ORVANE::Matrix;

// Checks that each factorised direct solver, wrapped by OvSolveOperatorOf, acts as the inverse of
// its matrix. Multiply forms A x densely, and ExpectInverse applies the operator to that product
// and expects x back. The core must be factorised before it is wrapped; the PARDISO variant also
// takes the matrix arrays, the multifrontal one only the core.
std::vector<double> Multiply(const ovtest::DenseMatrix& A, const std::vector<double>& x) {
  std::vector<double> y(A.n, 0.0);
  for (int i = 0; i < A.n; ++i)
    for (int j = 0; j < A.n; ++j) y[i] += A(i, j) * x[j];
  return y;
}

void ExpectInverse(const OvLinearOperator<double>& op, const ovtest::DenseMatrix& A) {
  // Guards the loops below, which size and index y by A.n. A failed ASSERT leaves only this
  // helper, not the calling test.
  ASSERT_EQ(op.rows(), A.n);
  const std::vector<double> x = ovtest::RightHandSide(A.n);
  const std::vector<double> Ax = Multiply(A, x);
  std::vector<double> y(A.n);
  op.Apply(Ax.data(), y.data());
  for (int i = 0; i < A.n; ++i) EXPECT_NEAR(y[i], x[i], 1e-12) << i;
}

TEST(DirectSolveOperator, PardisoFactorsApplyTheInverse) {
  const ovtest::DenseMatrix A = ovtest::Spd();
  const ovtest::Csr csr = ovtest::ToCsr(A, true);
  OvPSolverCore<double, int> core;
  ovtest::CapturedOutput out;
  ASSERT_EQ(core.factorize(csr.a.data(), csr.ia.data(), csr.ja.data(), csr.n, csr.nnz(), OvPsolverRealSPD), 1);
  out.Take();
  ExpectInverse(OvSolveOperatorOf(core, csr.a.data(), csr.ia.data(), csr.ja.data()), A);
}

TEST(DirectSolveOperator, MultifrontalFactorsApplyTheInverseAndAnUnfactorisedSolverIsRefused) {
  const ovtest::DenseMatrix A = ovtest::Nonsymmetric();
  ovtest::Coo coo = ovtest::ToCoo(A, false);
  OvMultiFrontalSolverCore<double, int> core;
  try {
    // Wrapping is refused at once, before any Apply; the same core is accepted below after compute
    // returns 1.
    OvSolveOperatorOf(core);
    ADD_FAILURE() << "an unfactorised solver became an operator";
  } catch (const OvCheckFailure& e) {
    EXPECT_EQ(e.message(), "The matrix is not factorized");
  }
  ovtest::CapturedOutput out;
  ASSERT_EQ(core.compute(coo.a.data(), coo.irn.data(), coo.jcn.data(), coo.n, coo.nz()), 1);
  auto op = OvSolveOperatorOf(core);
  ExpectInverse(op, A);
  out.Take();
}

}  // namespace
