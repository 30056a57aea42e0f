// The linear-operator adapters the Krylov loops multiply with, and the convergence monitor they
// report through.

#include "OvOutput.h"
#include "krylov/krylov_support.h"

namespace krylov_test {
namespace {

using Operators = KrylovTest;

// The CSR adapter gives exactly the product MultVec gives.
TEST_F(Operators, CsrOperatorIsTheCsrProduct) {
  // The grid step is 1/7, so c h = 3/7 and the matrix is nonsymmetric: a product with the
  // transpose would not pass.
  const Triplets t = ConvectionDiffusion2D(6, 3.0);
  const Csr A = MakeCsr(36, 36, t);
  std::vector<double> xs(36);
  for (int i = 0; i < 36; ++i) xs[i] = std::sin(0.3 * i) + 0.1 * i;
  const Vec x = MakeVec(xs);
  Vec expected(36), y(36);
  A.MultVec(x, expected);
  const OvCsrOperator<double, int> op(A, 36);
  EXPECT_EQ(op.rows(), 36);
  op.Apply(x.data(), y.data());
  // Equality is exact because rounding depends on the order of additions within a row; a reordered
  // sum could differ in the last bits.
  for (int i = 0; i < 36; ++i) EXPECT_EQ(y.data()[i], expected.data()[i]) << i;
}

TEST_F(Operators, CsrOperatorChecksSizesWithTheProductsMessages) {
  const Csr square = MakeCsr(4, 4, TripletsOf(ovtest::Laplacian2D(2)));
  // With 5 columns this matrix passes the column check for n = 5, which leaves its 4 rows as the
  // mismatch.
  const Csr wide = MakeCsr(4, 5, {{0, 4, 1.0}});
  const Csr empty;
  struct Case {
    const char* name;
    const Csr* A;
    size_t n;
    const char* message;
  } cases[] = {
      {"columns", &square, 5, "The Matrix size does not match the vector size!"},
      {"empty matrix", &empty, 3, "The Matrix size does not match the vector size!"},
      {"rows", &wide, 5, "The two vector size does not match!"},
      {"fits", &square, 4, "no failure"},
  };
  for (const Case& c : cases) {
    std::string message = "no failure";
    try {
      // Construction alone runs the size checks, so no product is needed to trigger them.
      const OvCsrOperator<double, int> op(*c.A, c.n);
    } catch (const OvCheckFailure& e) {
      message = e.message();
    }
    EXPECT_EQ(message, c.message) << c.name;
  }
}

// The inverse adapter applies the preconditioner's vector solve `times` times and keeps its code.
TEST_F(Operators, PrecondInverseAppliesTheSolveAndKeepsItsStatus) {
  const Csr A = MakeCsr(3, 3, {{0, 0, 2.0}, {1, 1, 4.0}, {2, 2, 8.0}});
  SpyPrecond M(OvPreCondType::Jacobi, true);
  // Built before compute, so the spy refuses the solve and the adapter has an error code to pass
  // on.
  const OvPrecondInverseOperator<double, int> notComputed(&M, 3);
  const Vec r = MakeVec({2, 4, 8});
  Vec z(3);
  EXPECT_EQ(notComputed.Solve(r, z), 27);
  EXPECT_EQ(notComputed.status(), 27);

  M.compute(A);
  // The refused solve above was counted too; the count of 3 below needs a fresh start.
  M.solveCalls = 0;
  const OvPrecondInverseOperator<double, int> thrice(&M, 3, 3);
  EXPECT_EQ(thrice.rows(), 3);
  double y[3] = {0, 0, 0};
  thrice.Apply(r.data(), y);
  EXPECT_EQ(M.solveCalls, 3);
  EXPECT_EQ(thrice.status(), 1);
  // Each repetition solves from the same r: 2/2 = 1. Feeding each result into the next solve would
  // give 2/2/2/2 = 0.25.
  EXPECT_EQ(y[0], 1.0);
  EXPECT_EQ(y[1], 1.0);
  EXPECT_EQ(y[2], 1.0);

  M.failFromCall = 1;
  M.failCode = 30;
  M.solveCalls = 0;
  // The same adapter is reused, so its status must change from the earlier 1 to the new code.
  thrice.Apply(r.data(), y);
  EXPECT_EQ(M.solveCalls, 1);  // an error stops the repetitions
  EXPECT_EQ(thrice.status(), 30);
}

TEST_F(Operators, HostOperatorAdapterCallsTheHost) {
  SpyOperator host(3, {{0, 0, 2.0}, {1, 1, 3.0}, {2, 2, 4.0}});
  const OvHostOperator<double, int> op(&host, 3);
  const double x[3] = {1, 1, 1};
  double y[3];
  op.Apply(x, y);
  EXPECT_EQ(host.calls, 1);
  EXPECT_EQ(host.lastSizes, std::make_pair(3, 3));
  EXPECT_EQ(y[2], 4.0);
}

// One PCG loop serves both forms: an identity preconditioner gives the plain run's iterates.
TEST_F(Operators, PcgWithIdentityPreconditionerMatchesThePlainLoop) {
  const Triplets t = TripletsOf(ovtest::Laplacian2D(8));
  const Csr A = MakeCsr(64, 64, t);
  const Vec b = Vec(64, 1.0);
  PCG s;
  s.SetTolerance(1e-30, 1e-10, 1e30, OvTolCriteria::Relative);
  SpyPrecond identity(OvPreCondType::Identity);
  Vec xPlain = Vec(64, 0.0), xPre = Vec(64, 0.0);
  // Both arguments go in as limits and come back as results: the iteration budget becomes the
  // count done, the squared threshold (1e-20 * 64 = 6.4e-19) becomes the final error.
  OvUInt64 itPlain = 320, itPre = 320;
  double errPlain = s.StopThreshold(64.0, 1), errPre = errPlain;
  StreamCapture out;
  EXPECT_EQ(s.Iterate(A, b, xPlain, itPlain, errPlain), 1);
  EXPECT_EQ(s.IteratePrecond(A, b, xPre, &identity, itPre, errPre), 1);
  EXPECT_EQ(itPlain, itPre);
  EXPECT_EQ(errPlain, errPre);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(xPlain.data()[i], xPre.data()[i]) << i;
  // |b| = 8, so this allows a relative residual of 1e-9, ten times the solver's tolerance, because
  // the residual updated in the loop drifts from the recomputed one.
  EXPECT_LT(ResidualNorm(t, b, xPlain), 1e-9 * 8);
}

TEST_F(Operators, MonitorVerdictsAndThresholds) {
  using Monitor = OvConvergenceMonitor<double>;
  const Monitor m({1e-6, 1e-10, 1e-300, 10, OvTolCriteria::Relative});
  struct Case {
    OvUInt64 iterations;
    double error, threshold;
    int verdict;
  } cases[] = {
      {3, 1e-4, 1e-8, 1}, {3, 1e-3, 1e-8, 21}, {10, 1e-3, 1e-8, 28}, {0, 0.0, 0.0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(m.Verdict(c.iterations, c.error, c.threshold), c.verdict) << c.error;
  EXPECT_EQ(m.Threshold(1e12), 1e-8);
  // An unknown criterion falls back to the relative rule, 1e-20 * 1e12 = 1e-8; Smaller picks the
  // absolute 1e-12 instead.
  EXPECT_EQ(Monitor::Threshold(1e-6, 1e-10, 1e12, static_cast<OvTolCriteria>(7)), 1e-8);
  EXPECT_EQ(Monitor::Threshold(1e-6, 1e-10, 1e12, OvTolCriteria::Smaller), 1e-12);
}

// A solve's start line and report reach an installed sink; the catch-all line goes to the
// error channel; nothing reaches the streams themselves.
TEST_F(Operators, SolveOutputGoesThroughTheSink) {
  std::string out, err;
  const OvOutputSink previous = OvSetOutputSink([&](OvOutputChannel c, const std::string& text) {
    (c == OvOutputChannel::Out ? out : err) += text;
  });
  StreamCapture cout, cerr(std::cerr);
  const Csr A = MakeCsr(4, 4, TripletsOf(ovtest::Laplacian2D(2)));
  Vec b(4, 1.0), x(4), x3(3);
  PCG s;
  EXPECT_EQ(s.OvSolve(A, b, x), 1);
  EXPECT_EQ(s.OvSolve(A, b, x3), 37);
  // The sink writes to local strings by reference, so it is replaced before the ASSERT below can
  // leave the test early.
  OvSetOutputSink(previous);
  EXPECT_EQ(out.rfind("start to iterations with ViZuzaro...\n", 0), 0u) << out;
  EXPECT_NE(out.find("\n -Convergence Successfully! Congratulations!\n"), std::string::npos);
  const std::string line = "ViZuzaro::Unknown Exception Catched\n";
  // Something must precede the line, and the subtraction below would wrap around if err were
  // shorter.
  ASSERT_GT(err.size(), line.size());
  EXPECT_EQ(err.substr(err.size() - line.size()), line);  // after the failed check's own message
  EXPECT_EQ(cout.str(), "");
  EXPECT_EQ(cerr.str(), "");
  EXPECT_TRUE(std::cout.flags() & std::ios::scientific);  // the report's switch stays on std::cout
}

}  // namespace
}  // namespace krylov_test
