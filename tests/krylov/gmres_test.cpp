// The restarted GMRES loops: the restart length cap, counting, the true-residual confirmation of
// the preconditioned loop, the step lines and a convection-diffusion system of 10 000 unknowns.

#include "krylov/krylov_support.h"

namespace krylov_test {
namespace {

using Gmres = KrylovTest;

Triplets Nonsymmetric(int n) {
  Triplets t;
  for (int i = 0; i < n; ++i) {
    t.emplace_back(i, i, 4.0 + 0.1 * i);
    if (i > 0) t.emplace_back(i, i - 1, -1.5);
    if (i < n - 1) t.emplace_back(i, i + 1, -0.5);
    if (i + 3 < n) t.emplace_back(i, i + 3, 0.25);
  }
  return t;
}

int Count(const std::string& s, const std::string& what) {
  int k = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++k;
  return k;
}

// A length of 50 on a 20 x 20 system: one message per solve, and the solve runs with 20.
TEST_F(Gmres, RestartLengthCappedAtTheDimension) {
  const Triplets t = Nonsymmetric(20);
  GMRES s(nullptr, OvUInt64(50));
  Csr A = MakeCsr(20, 20, t);
  Vec b(20, 1.0), x(20);
  StreamCapture cap(std::cout);
  ASSERT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
  EXPECT_EQ(Count(cap.str(), "Restart Number is bigger than Matrix Dimension!\n"), 1);
  EXPECT_EQ(s.GetRestartNumber(), 50);
  EXPECT_LT(ResidualNorm(t, b, x), 1e-9 * Norm(b));
}

TEST_F(Gmres, SolvedStartVector) {
  const Triplets t = {{0, 0, 2}, {0, 1, 1}, {1, 1, 4}};
  for (bool precond : {false, true}) {
    SpyPrecond M;
    GMRES s(precond ? &M : nullptr);
    Csr A = MakeCsr(2, 2, t);
    Vec b = MakeVec({3, 4}), x0 = MakeVec({1, 1}), x(2);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolveWithGuess(A, b, x0, x), OvStatus::Success);
    EXPECT_EQ(s.GetIterStep(), 0u);
  }
}

// 3 x 3 nonsymmetric: converges within 3 steps; the step that ends the solve is not counted.
TEST_F(Gmres, ThreeByThree) {
  const Triplets t = {{0, 0, 2}, {0, 1, 1}, {1, 0, -1}, {1, 1, 3}, {1, 2, 1}, {2, 1, 2}, {2, 2, 5}};
  GMRES s;
  s.SetPrint(true);
  Csr A = MakeCsr(3, 3, t);
  Vec b = MakeVec({1, 2, 3}), x(3);
  StreamCapture cap(std::cout);
  std::cout << std::scientific << std::setprecision(3);
  ASSERT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
  EXPECT_LE(s.GetIterStep(), 2u);
  EXPECT_LT(ResidualNorm(t, b, x), 1e-12);
  // One line per counted step.
  EXPECT_EQ(Count(cap.str(), "iteration=   "), static_cast<int>(s.GetIterStep()));
  EXPECT_NE(cap.str().find("iteration=   1   error=  "), std::string::npos) << cap.str();
}

// A Jacobi preconditioner on a diagonal matrix: the first step's estimate (0) does not end the
// solve; the second step confirms with the true residual and is not counted.
TEST_F(Gmres, PreconditionedFirstStepNeverEnds) {
  SpyPrecond M(OvPreCondType::Jacobi, true);
  GMRES s(&M);
  Csr A = MakeDense(3, 3, {2, 0, 0, 0, 4, 0, 0, 0, 8});
  Vec b = MakeVec({2, 2, 2}), x(3);
  StreamCapture cap(std::cout);
  ASSERT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
  EXPECT_EQ(s.GetIterStep(), 1u);
  EXPECT_NEAR(x.data()[0], 1.0, 1e-15);
  EXPECT_NEAR(x.data()[1], 0.5, 1e-15);
  EXPECT_NEAR(x.data()[2], 0.25, 1e-15);
  EXPECT_LE(s.GetError(), s.GetTrueThreshold());
}

// A preconditioned estimate that the true residual contradicts tightens the estimate threshold
// by 1/8 and the cycle goes on. A preconditioner that scales the residual down by 1e-6 makes
// every estimate look that much better.
TEST_F(Gmres, TrueResidualTightensTheEstimateThreshold) {
  class Shrinking : public SpyPrecond {
   public:
    int solve(const Vec& rhs, Vec& res) override {
      const int code = SpyPrecond::solve(rhs, res);
      res.vec() *= 1e-6;
      return code;
    }
  };
  const Triplets t = Nonsymmetric(30);
  Shrinking M;
  GMRES s(&M);
  s.SetTolerance(1e-8, 1e-10, 1e30, OvTolCriteria::Absolute);
  Csr A = MakeCsr(30, 30, t);
  Vec b(30, 1.0), x(30);
  StreamCapture cap(std::cout);
  ASSERT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
  EXPECT_LT(s.GetEstimateThreshold(), s.GetTrueThreshold());
  EXPECT_LT(ResidualNorm(t, b, x), 1e-8);
  EXPECT_NEAR(s.GetError(), ResidualNorm(t, b, x), 1e-12);
}

// A squared threshold below machine epsilon is reported by the preconditioned loop.
TEST_F(Gmres, TinyToleranceWarning) {
  SpyPrecond M;
  GMRES s(&M);
  Csr A = MakeCsr(3, 3, {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, {0, 2, 1}});
  Vec b = MakeVec({1, 1, 1}), x(3);
  StreamCapture cap(std::cout);
  std::cout << std::scientific << std::setprecision(3);
  ASSERT_EQ(s.OvSolve(A, b, x), OvStatus::Success);  // absolute 1e-6: squared 1e-12, no warning
  EXPECT_EQ(cap.str().find("Warning"), std::string::npos);
  s.SetTolerance(1e-9, 1e-10, 1e30, OvTolCriteria::Absolute);
  ASSERT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
  EXPECT_NE(cap.str().find("Warning, input tolerance is way to small. New [tol] = 2.220e-16\n"), std::string::npos);
  EXPECT_LT(ResidualNorm({{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, {0, 2, 1}}, b, x), 1e-9);
}

// A residual estimate above the divergence bound ends the solve with 25 and no report.
TEST_F(Gmres, Divergence) {
  GMRES s;
  s.SetTolerance(1e-6, 1e-10, 1e-3, OvTolCriteria::Absolute);
  Csr A = MakeCsr(10, 10, Nonsymmetric(10));
  Vec b(10, 1.0), x(10);
  StreamCapture cap(std::cout);
  EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::Diverged);
  EXPECT_EQ(cap.str().find("Convergence info"), std::string::npos);
}

TEST_F(Gmres, ConvectionDiffusion10000) {
  const int k = 100, n = k * k;
  const Triplets t = ConvectionDiffusion2D(k, 50.0);
  Csr A = MakeCsr(n, n, t);
  Vec b(n);
  for (int i = 0; i < n; ++i) b.data()[i] = 1.0 + std::cos(0.01 * i);
  const double bNorm = Norm(b);
  for (bool precond : {false, true}) {
    SpyPrecond M(OvPreCondType::Jacobi, true);
    GMRES s(precond ? &M : nullptr, OvUInt64(30));
    s.SetTolerance(1e-30, 1e-10, 1e30, OvTolCriteria::Relative);
    Vec x(n);
    int status;
    {
      StreamCapture cap(std::cout);
      status = s.OvSolve(A, b, x);
    }
    ASSERT_EQ(status, OvStatus::Success) << precond;
    const double res = ResidualNorm(t, b, x);
    if (precond) {
      EXPECT_LE(res, 1e-10 * bNorm);
      EXPECT_NEAR(s.GetError(), res, 1e-12 * bNorm);
    } else {
      // The plain loop stops on its estimate; the true residual agrees to rounding.
      EXPECT_LE(res, 1.05e-10 * bNorm);
      EXPECT_NEAR(s.GetError(), res, 1e-12 * bNorm);
    }
  }
}

}  // namespace
}  // namespace krylov_test
