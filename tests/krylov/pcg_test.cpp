// The conjugate-gradient loops: counting, the table lines, inner preconditioner applications
// and a 2-D Laplacian of 10 000 unknowns.

#include "krylov/krylov_support.h"

namespace krylov_test {
namespace {

using Pcg = KrylovTest;

TEST_F(Pcg, TwoByTwoConvergesWithinTwoIterations) {
  PCG s;
  const Triplets t = {{0, 0, 4}, {0, 1, 1}, {1, 0, 1}, {1, 1, 3}};
  Csr A = MakeCsr(2, 2, t);
  Vec b = MakeVec({1, 2}), x(2);
  StreamCapture cap(std::cout);
  EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
  EXPECT_LE(s.GetIterStep(), 2u);
  EXPECT_NEAR(x.data()[0], 1.0 / 11, 1e-12);
  EXPECT_NEAR(x.data()[1], 7.0 / 11, 1e-12);
}

// A start vector that solves the system: 0 iterations and no table line, in both loops.
TEST_F(Pcg, SolvedStartVector) {
  const Triplets t = {{0, 0, 2}, {1, 1, 4}};
  for (bool precond : {false, true}) {
    SpyPrecond M;
    PCG s(precond ? &M : nullptr);
    s.SetPrint(true);
    Csr A = MakeCsr(2, 2, t);
    Vec b = MakeVec({2, 4}), x0 = MakeVec({1, 1}), x(2);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolveWithGuess(A, b, x0, x), OvStatus::Success);
    EXPECT_EQ(s.GetIterStep(), 0u);
    EXPECT_EQ(s.GetError(), 0.0);
    EXPECT_EQ(cap.str().find("Iteration  "), std::string::npos);
  }
}

// |b|^2 below the guard: x = 0 at once, also when the loop is called directly.
TEST_F(Pcg, TinyRightHandSideInTheLoop) {
  PCG s;
  Csr A = MakeCsr(2, 2, {{0, 0, 1}, {1, 1, 1}});
  Vec b = MakeVec({1e-308, 0}), x = MakeVec({3, 3});
  OvUInt64 it = 10;
  double err = 1e-12;
  EXPECT_EQ(s.Iterate(A, b, x, it, err), 1);
  EXPECT_EQ(it, 0u);
  EXPECT_EQ(err, 0.0);
  EXPECT_EQ(x.data()[0], 0.0);
}

// The loop's own row check leaves iterations and error unchanged.
TEST_F(Pcg, RowCountMismatch) {
  PCG s;
  Csr A = MakeCsr(4, 4, {{0, 0, 1}});
  Vec b(5, 1.0), x(5);
  OvUInt64 it = 10;
  double err = 0.5;
  EXPECT_EQ(s.Iterate(A, b, x, it, err), 38);
  EXPECT_EQ(it, 10u);
  EXPECT_EQ(err, 0.5);
}

// k inner applications at the start and per iteration; a count below 1 is taken as 1.
TEST_F(Pcg, InnerPreconditionerApplications) {
  const Triplets t = TripletsOf(ovtest::Laplacian2D(3));
  for (int inner : {3, 0, -2}) {
    SpyPrecond M;
    PCG s(&M);
    s.SetPrecondInnerIters(inner);
    Csr A = MakeCsr(9, 9, t);
    Vec b(9, 1.0), x(9);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
    const int k = std::max(1, inner);
    // One application set at the start and one after each iteration but the last.
    EXPECT_EQ(M.solveCalls, k * static_cast<int>(s.GetIterStep())) << inner;
    EXPECT_LT(ResidualNorm(t, b, x), 1e-9);
  }
}

// The table: the first line is numbered 1 and carries the header; the last line repeats the
// final state; values appear in the report's format once a report has run.
TEST_F(Pcg, TableLines) {
  PCG s;
  s.SetPrint(true);
  const Triplets t = {{0, 0, 4}, {0, 1, 1}, {1, 0, 1}, {1, 1, 3}};
  Csr A = MakeCsr(2, 2, t);
  Vec b = MakeVec({1, 2}), x(2);
  StreamCapture cap(std::cout);
  std::cout << std::scientific << std::setprecision(3);
  ASSERT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
  const std::string out = cap.str();
  const std::string header =
      "Iteration  Absolute Error  Relative Error  rhoOld          rho             alpha           beta            \n";
  EXPECT_EQ(out.find("start to iterations with ViZuzaro...\n" + header + "1          "), 0u) << out;
  // The line numbered 1, then the final line numbered 2 (no header), then the report.
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2].substr(0, 11), "1          ");
  EXPECT_EQ(lines[3].substr(0, 11), "2          ");
  EXPECT_EQ(lines[4], "");
  // rhoOld of the first line is the start's r.r = |b|^2 = 5.
  EXPECT_EQ(lines[2].substr(11 + 2 * 16, 16), "5.000e+00       ");
}

// 10 000 unknowns, relative tolerance 1e-10, checked by recomputing |b - A x|; the same
// solution through the host operator and with a Jacobi preconditioner.
TEST_F(Pcg, Laplacian10000) {
  const int k = 100, n = k * k;
  const Triplets t = TripletsOf(ovtest::Laplacian2D(k));
  Csr A = MakeCsr(n, n, t);
  Vec b(n);
  for (int i = 0; i < n; ++i) b.data()[i] = 1.0 + (i % 7) * 0.25;
  const double bNorm = Norm(b);

  PCG s;
  s.SetTolerance(1e-30, 1e-10, 1e30, OvTolCriteria::Relative);
  Vec x(n);
  {
    StreamCapture cap(std::cout);
    ASSERT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
  }
  EXPECT_LE(ResidualNorm(t, b, x), 1e-10 * bNorm * 1.05);
  EXPECT_NEAR(s.GetError(), ResidualNorm(t, b, x), 1e-10 * bNorm);

  SpyOperator op(n, t);
  PCG viaOp;
  viaOp.SetTolerance(1e-30, 1e-10, 1e30, OvTolCriteria::Relative);
  viaOp.SetSpmvOp(&op);
  Vec y(n);
  {
    StreamCapture cap(std::cout);
    ASSERT_EQ(viaOp.OvSolve(b, y), OvStatus::Success);
  }
  EXPECT_EQ(viaOp.GetIterStep(), s.GetIterStep());
  EXPECT_LE(ResidualNorm(t, b, y), 1e-10 * bNorm * 1.05);

  SpyPrecond M(OvPreCondType::Jacobi, true);
  PCG pre(&M);
  pre.SetTolerance(1e-30, 1e-10, 1e30, OvTolCriteria::Relative);
  Vec z(n);
  {
    StreamCapture cap(std::cout);
    ASSERT_EQ(pre.OvSolve(A, b, z), OvStatus::Success);
  }
  EXPECT_LE(ResidualNorm(t, b, z), 1e-10 * bNorm * 1.05);
}

}  // namespace
}  // namespace krylov_test
