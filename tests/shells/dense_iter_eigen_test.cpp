// Dense iterative shells with the host preconditioner and Jacobi, their settings, GMRES's start
// from b, and the dense eigenvalue solver.

#include "platform/oveigen.h"

#include <memory>

#include "shells/shells_support.h"

namespace {

using namespace ORVANE::Matrix;
using namespace shelltest;

// A host preconditioner that applies the inverse diagonal and counts its calls.
class CountingJacobi : public OvDensePreconditioner<double> {
 public:
  void compute(const OvDenseMatrix<double>& A) override {
    ++computes;
    diag.resize(A.rows());
    // The diagonal sits at offset i + i * rows in either storage order; for the 4 x 4 fixture that
    // is 0, 5, 10 and 15, giving 5, 4, 6 and 7.
    for (OvUInt64 i = 0; i < A.rows(); ++i) diag[i] = A.data()[i + i * A.rows()];
  }
  const OvDenseVector<double>& solve(const OvDenseVector<double>& v) override {
    ++solves;
    // The copy gives out the length of v before the loop writes it. The caller gets a reference to
    // this member, so the next solve overwrites the result.
    out = v;
    for (OvUInt64 i = 0; i < v.size(); ++i) out[i] = v[i] / diag[i];
    return out;
  }
  int computes = 0, solves = 0;
  std::vector<double> diag;
  OvDenseVector<double> out;
};

class DenseIterative : public ::testing::Test {
 protected:
  // The K = 1 solvers share one host preconditioner, and the tests pass pointers to their own
  // locals. Clearing it after each test keeps a dead pointer from reaching the next test's
  // compute.
  void TearDown() override { OvDenseBICGSolver<double, 1>::New(1)->SetPreconditioner(nullptr); }
  const OvDenseMatrix<double> A = Dense(4, 4, Nonsymmetric());
  const OvDenseVector<double> b{Rhs4()};
};

TEST_F(DenseIterative, EveryFamilyAndPreconditionerSolves) {
  ThreadCountGuard guard;
  CountingJacobi host;
  auto bicg1 = OvDenseBICGSolver<double, 1>::New(1);
  bicg1->SetPreconditioner(&host);
  auto bicg2 = OvDenseBICGSolver<double, 2>::New(1);
  auto gmres1 = OvDenseGMRESSolver<double, 1>::New(1);
  auto gmres2 = OvDenseGMRESSolver<double, 2>::New(1);
  for (OvDenseSolverI<double, OvDenseMatrixI<double>, OvDenseVectorI<double>>* s :
       {static_cast<OvDenseSolverI<double, OvDenseMatrixI<double>, OvDenseVectorI<double>>*>(bicg1.get()),
        static_cast<OvDenseSolverI<double, OvDenseMatrixI<double>, OvDenseVectorI<double>>*>(bicg2.get()),
        static_cast<OvDenseSolverI<double, OvDenseMatrixI<double>, OvDenseVectorI<double>>*>(gmres1.get()),
        static_cast<OvDenseSolverI<double, OvDenseMatrixI<double>, OvDenseVectorI<double>>*>(gmres2.get())}) {
    EXPECT_LT(Residual(A, s->Solve(A, b), Rhs4()), 1e-10);
    EXPECT_LT(Residual(A, s->OvSolve(b).data(), Rhs4()), 1e-10);
  }
  // Solve (A, b) computes and OvSolve (b) reuses that state, so bicg1 and gmres1 add one each. The
  // count of 2 also shows that gmres1 sees the host although it was set through bicg1.
  EXPECT_EQ(host.computes, 2);  // one per K = 1 compute
  EXPECT_GT(host.solves, 0);
}

TEST_F(DenseIterative, TheHostPreconditionerIsProcessWideAndTakenAtCompute) {
  CountingJacobi p, q;
  auto a = OvDenseBICGSolver<double, 1>::New(1);
  auto g = OvDenseGMRESSolver<double, 1>::New(1);
  a->SetPreconditioner(&p);
  g->SetPreconditioner(&q);  // seen by the next compute of every K = 1 solver
  a->compute(A);
  // q was set last, through g, so it has replaced p even for a.
  EXPECT_EQ(p.computes, 0);
  EXPECT_EQ(q.computes, 1);
  g->SetPreconditioner(&p);  // a keeps applying q until its next compute
  (void)a->Solve(b);
  (void)a->SolveWithGuess(b, OvDenseVector<double>(4, 0.0));
  EXPECT_EQ(p.solves, 0);
  EXPECT_GT(q.solves, 0);
  // A K = 2 solver never calls a host preconditioner.
  auto jacobi = OvDenseGMRESSolver<double, 2>::New(1);
  jacobi->SetPreconditioner(&q);
  const int before = q.solves + q.computes;
  (void)jacobi->Solve(A, b);
  EXPECT_EQ(q.solves + q.computes, before);
}

TEST_F(DenseIterative, NoHostPreconditionerFailsACheck) {
  auto a = OvDenseBICGSolver<double, 1>::New(1);
  a->SetPreconditioner(nullptr);
  EXPECT_OV_CHECK(a->compute(A), "No host preconditioner has been set");
  // The refused compute leaves the solver uncomputed, so Solve has to refuse as well.
  EXPECT_OV_CHECK(a->Solve(b), "The solver has not been computed");
}

TEST_F(DenseIterative, HostPreconditionerSeesACopy) {
  class Scribbler : public CountingJacobi {
    void compute(const OvDenseMatrix<double>& M) override {
      CountingJacobi::compute(M);
      // The base compute has already copied the diagonal into diag, so the wipe cannot spoil this
      // host's later solves; it only shows whether M shares storage with the caller's matrix.
      const_cast<OvDenseMatrix<double>&>(M).SetZeros();
    }
  } host;
  auto s = OvDenseBICGSolver<double, 1>::New(1);
  s->SetPreconditioner(&host);
  // Residual reads A after the solve. Were A itself zeroed, each row sum would be 0 and the result
  // |b| / |b| = 1, far above the bound.
  EXPECT_LT(Residual(A, s->Solve(A, b), Rhs4()), 1e-10);
  EXPECT_EQ(A(0, 0), 5.0);
}

TEST_F(DenseIterative, SettingsAndTheirReadBack) {
  auto bicg = OvDenseBICGSolver<double, 2>::New(1);
  auto gmres = OvDenseGMRESSolver<double, 2>::New(1);
  EXPECT_EQ(bicg->GetTolerance(), 2.220446049250313e-16);
  EXPECT_EQ(gmres->GetTolerance(), 2.220446049250313e-16);
  // No matrix is known yet, so the limit reads 0. After compute an unset limit reads as twice the
  // column count, here 2 * 4 = 8.
  EXPECT_EQ(bicg->GetMaxIterationStep(), 0);
  EXPECT_EQ(gmres->GetRestart(), 30);
  bicg->compute(A);
  gmres->compute(A);
  EXPECT_EQ(bicg->GetMaxIterationStep(), 8);
  // Zero is kept as a real limit, while a negative value drops the setting and brings back the
  // default of 8.
  bicg->SetMaxIterationStep(0);
  EXPECT_EQ(bicg->GetMaxIterationStep(), 0);
  bicg->SetMaxIterationStep(-3);
  EXPECT_EQ(bicg->GetMaxIterationStep(), 8);
  gmres->SetMaxIterationStep(12);
  EXPECT_EQ(gmres->GetMaxIterationStep(), 12);
  gmres->SetMaxIterationStep(4294967295ull);  // low 32 bits: -1
  EXPECT_EQ(gmres->GetMaxIterationStep(), 8);
  gmres->SetRestart((1ull << 32) + 5);
  EXPECT_EQ(gmres->GetRestart(), 5);
  EXPECT_OV_CHECK(gmres->SolveWithGuess(b, OvDenseVector<double>(3, 0.0)),
                  "The start vector size does not match the matrix");
}

// One GMRES step from b differs from one step from zero: the shell starts from b.
TEST_F(DenseIterative, GmresStartsFromTheRightHandSide) {
  auto gmres = OvDenseGMRESSolver<double, 2>::New(1);
  // Both starts converge to the same solution when given enough steps; stopping after one keeps
  // the effect of the start visible.
  gmres->SetMaxIterationStep(1);
  const double* x = gmres->Solve(A, b);
  Eigen::Map<const Eigen::MatrixXd> a(A.data(), 4, 4);
  Eigen::Map<const Eigen::VectorXd> rhs(b.data(), 4);
  Eigen::GMRES<Eigen::MatrixXd, Eigen::DiagonalPreconditioner<double>> reference;
  reference.setMaxIterations(1);
  reference.compute(a);
  const Eigen::VectorXd fromB = reference.solveWithGuess(rhs, rhs);
  const Eigen::VectorXd fromZero = reference.solve(rhs);
  const Eigen::Map<const Eigen::VectorXd> got(x, 4);
  EXPECT_LT((got - fromB).norm(), 1e-14);
  // Without this lower bound the test would also pass if both starts gave the same vector.
  EXPECT_GT((got - fromZero).norm(), 1e-3);
}

TEST(DenseEigenValues, RotationDiagonalAndBuffers) {
  OvDenseEigenValueSolver<double> solver;
  // The rows (0, -1) and (1, 0) are a quarter turn with eigenvalues i and -i. The checks use
  // modulus, real part and opposite imaginary parts, so either order passes.
  solver.compute(Dense(2, 2, {0, -1, 1, 0}), true);
  const std::complex<double>* v = solver.eigenvalues();
  EXPECT_NEAR(std::abs(v[0]), 1.0, 1e-14);
  EXPECT_NEAR(v[0].real(), 0.0, 1e-14);
  EXPECT_NEAR(v[1].imag(), -v[0].imag(), 1e-14);

  solver.compute(Dense(3, 3, {2, 0, 0, 0, -1, 0, 0, 0, 5}), true);
  const std::complex<double>* values = solver.eigenvalues();
  EXPECT_EQ(values, solver.eigenvalues());  // same order, same address
  std::vector<double> got;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(values[i].imag(), 0.0);
    got.push_back(values[i].real());
  }
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<double>{-1, 2, 5}));
  const std::complex<double>* first = solver.eigenvectors();
  // The values are copied before the second call, so the comparison below does not depend on the
  // first buffer still holding them.
  std::vector<std::complex<double>> saved(first, first + 9);
  const std::complex<double>* second = solver.eigenvectors();
  EXPECT_NE(first, second);
  EXPECT_EQ(std::vector<std::complex<double>>(second, second + 9), saved);
  // A diagonal matrix with distinct entries has the coordinate axes as eigenvectors, fixed only up
  // to a factor of modulus 1. Vector j starts at j * 3 and must have a single nonzero entry.
  for (int j = 0; j < 3; ++j) {
    int nonzero = 0;
    for (int i = 0; i < 3; ++i)
      if (std::abs(second[j * 3 + i]) > 0) {
        ++nonzero;
        EXPECT_NEAR(std::abs(second[j * 3 + i]), 1.0, 1e-14);
      }
    EXPECT_EQ(nonzero, 1);
  }
}

TEST(DenseEigenValues, PreconditionsAndTheThreadCount) {
  ThreadCountGuard guard;
  OvDenseEigenValueSolver<double> solver(3);
  EXPECT_OV_CHECK(solver.eigenvalues(), "The solver has not been computed");
  EXPECT_OV_CHECK(solver.compute(Dense(2, 3, {1, 2, 3, 4, 5, 6}), false), "The matrix must be square");
  // A count other than 3 is set first, so reading back 3 shows that compute wrote the solver's own
  // count.
  SetNumThreads(1000);
  solver.compute(Dense(2, 2, {1, 2, 3, 4}), false);
  EXPECT_EQ(GetNumThreads(), 3);
  (void)solver.eigenvalues();
  EXPECT_OV_CHECK(solver.eigenvectors(), "The eigenvectors were not computed");
  // The copy shares its results with solver: after a 1 x 1 compute through shared, solver returns
  // 7 instead of an eigenvalue of its own 2 x 2 matrix.
  OvDenseEigenValueSolver<double> shared(solver);
  shared.compute(Dense(1, 1, {7}), true);
  EXPECT_EQ(solver.eigenvalues()[0], std::complex<double>(7, 0));
}

}  // namespace
