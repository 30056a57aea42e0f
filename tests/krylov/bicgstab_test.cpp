// The BiCGSTAB loops: counting of both forms, the restart limit, breakdown guards, the verdict
// guarantee on the true residual, and a convection-diffusion system of 10 000 unknowns.

#include <cctype>
#include <iomanip>

#include "krylov/krylov_support.h"

namespace krylov_test {
namespace {

using Bicgstab = KrylovTest;

// A rotation by 90 degrees: the shadow products vanish at once (g = 0, omega = 0, rho = 0).
const Triplets kRotation = {{0, 1, -1.0}, {1, 0, 1.0}};

TEST_F(Bicgstab, ZeroRightHandSideCountsByForm) {
  SpyPrecond M;
  BiCGSTAB s;
  Csr A = MakeCsr(2, 2, {{0, 0, 1}, {1, 1, 1}});
  Vec b(2, 0.0), x(2, 1.0);
  OvUInt64 it = 10;
  double err = 1e-12;
  EXPECT_EQ(s.Iterate(A, b, x, it, err), 1);
  EXPECT_EQ(it, 1u);
  EXPECT_EQ(x.data()[0], 0.0);
  it = 10;
  EXPECT_EQ(s.IteratePrecond(A, b, x, &M, it, err), 1);
  EXPECT_EQ(it, 0u);
  EXPECT_EQ(err, 0.0);
}

// A solved start: iterations 1 with one table line numbered 1 (plain), 0 and no line (with M).
TEST_F(Bicgstab, SolvedStartVector) {
  const Triplets t = {{0, 0, 2}, {1, 1, 4}};
  for (bool precond : {false, true}) {
    SpyPrecond M;
    BiCGSTAB s(precond ? &M : nullptr);
    s.SetPrint(true);
    Csr A = MakeCsr(2, 2, t);
    Vec b = MakeVec({2, 4}), x0 = MakeVec({1, 1}), x(2);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolveWithGuess(A, b, x0, x), OvStatus::Success);
    EXPECT_EQ(s.GetIterStep(), precond ? 0u : 1u);
    const std::string out = cap.str();
    if (precond) {
      EXPECT_EQ(out.find("Iteration  "), std::string::npos);
    } else {
      EXPECT_NE(out.find("Iteration  Absolute Error  Relative Error  rhoOld          rho             alpha           "
                         "beta            omega           \n1          "),
                std::string::npos)
          << out;
    }
  }
}

// The plain loop counts from 1: its first in-loop line is numbered 2 and has no header; the
// preconditioned loop's first line is numbered 1 with the header.
TEST_F(Bicgstab, TableLines) {
  const Triplets t = {{0, 0, 4}, {0, 1, 1}, {1, 0, 2}, {1, 1, 3}, {2, 2, 5}, {2, 0, 1}};
  for (bool precond : {false, true}) {
    SpyPrecond M;
    BiCGSTAB s(precond ? &M : nullptr);
    s.SetPrint(true);
    Csr A = MakeCsr(3, 3, t);
    Vec b = MakeVec({1, 2, 3}), x(3);
    StreamCapture cap(std::cout);
    ASSERT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
    const std::string out = cap.str();
    const std::string start = precond ? "start to iterations with preconditioned ViZuzaro...\n"
                                      : "start to iterations with ViZuzaro...\n";
    if (precond) {
      EXPECT_EQ(out.rfind(start + "Iteration  Absolute Error  ", 0), 0u) << out;
      EXPECT_EQ(out.substr(start.size()).find("\n1          "), 11u + 7 * 16) << out;
    } else {
      EXPECT_EQ(out.rfind(start + "2          ", 0), 0u) << out;
      EXPECT_EQ(out.find("Iteration  "), std::string::npos);
    }
  }
}

// beta = (alpha rho) / (omega rhoOld), exactly: every in-loop table line (printed here with
// round-trip precision) carries the scalars it was computed from. The last line is the final
// summary line, which may mix scalars of two passes.
TEST_F(Bicgstab, BetaFromTheTableScalars) {
  const Triplets t = ConvectionDiffusion2D(6, 40.0);
  for (bool precond : {false, true}) {
    SpyPrecond M(OvPreCondType::Jacobi, true);
    BiCGSTAB s(precond ? &M : nullptr);
    s.SetPrint(true);
    s.SetTolerance(1e-30, 1e-14, 0, OvTolCriteria::Relative);
    Csr A = MakeCsr(36, 36, t);
    std::vector<double> bv(36);
    for (int i = 0; i < 36; ++i) bv[i] = 1.0 + 0.25 * (i % 7);
    Vec b = MakeVec(bv), x(36);
    std::vector<std::vector<double>> lines;
    {
      StreamCapture cap(std::cout);
      std::cout << std::scientific << std::setprecision(17);
      s.OvSolve(A, b, x);
      std::istringstream in(cap.str());
      for (std::string line; std::getline(in, line);) {
        if (line.find("restartNumber") != std::string::npos) FAIL() << "fixture must not restart";
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        std::istringstream fields(line);
        OvUInt64 number = 0;
        std::vector<double> v(7);
        fields >> number;
        for (double& e : v) fields >> e;
        ASSERT_TRUE(fields) << line;
        lines.push_back(v);
      }
    }
    ASSERT_GE(lines.size(), 4u);
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
      const double rhoOld = lines[k][2], rho = lines[k][3], alpha = lines[k][4], beta = lines[k][5],
                   omega = lines[k][6];
      EXPECT_EQ(beta, (alpha * rho) / (omega * rhoOld)) << "line " << k << (precond ? " (preconditioned)" : "");
    }
  }
}

// A budget of 1 lets the plain loop make no pass: it reports 1 iteration.
TEST_F(Bicgstab, BudgetOfOne) {
  BiCGSTAB s;
  Csr A = MakeCsr(2, 2, {{0, 0, 2}, {0, 1, 1}, {1, 1, 3}});
  Vec b = MakeVec({1, 1}), x(2, 0.0);
  OvUInt64 it = 1;
  double err = 1e-20;
  EXPECT_EQ(s.Iterate(A, b, x, it, err), 1);
  EXPECT_EQ(it, 1u);
  EXPECT_EQ(x.data()[0], 0.0);
}

// Restarts beyond the limit end with 21 and no report; each restart prints its count whatever
// the print flag. With one restart allowed the rotation is solved.
TEST_F(Bicgstab, RestartLimit) {
  for (OvUInt64 limit : {OvUInt64(0), OvUInt64(1)}) {
    BiCGSTAB s(nullptr, OvUInt64(1));
    s.SetRestartNumber(limit);
    Csr A = MakeCsr(2, 2, kRotation);
    Vec b = MakeVec({1, 0}), x(2);
    StreamCapture cap(std::cout);
    const int status = s.OvSolve(A, b, x);
    const std::string out = cap.str();
    EXPECT_EQ(out.rfind("start to iterations with ViZuzaro...\nrestartNumber =   1\n", 0), 0u) << out;
    if (limit == 0) {
      EXPECT_EQ(status, OvStatus::NotConverged);
      EXPECT_EQ(s.GetErrFlag(), OvStatus::NotConverged);
      EXPECT_EQ(out.find("Convergence info"), std::string::npos);
    } else {
      EXPECT_EQ(status, OvStatus::Success);
      EXPECT_EQ(out.find("restartNumber =   2"), std::string::npos);
    }
  }
}

// The breakdown warnings (g = 0, omega = 0) never reach the caller, and a vanishing omega
// leaves no inf or NaN: both loops solve the rotation exactly.
TEST_F(Bicgstab, BreakdownsAreHandled) {
  for (bool precond : {false, true}) {
    SpyPrecond M(OvPreCondType::Identity);
    BiCGSTAB s(precond ? &M : nullptr);
    Csr A = MakeCsr(2, 2, kRotation);
    Vec b = MakeVec({1, 0}), x(2);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
    EXPECT_EQ(s.GetIterStep(), precond ? 4u : 5u);
    EXPECT_EQ(x.data()[0], 0.0);
    EXPECT_EQ(x.data()[1], -1.0);
  }
}

// A verdict of 1 means b - A x meets the threshold, whatever path the loop took.
TEST_F(Bicgstab, ConvergedMeansTrueResidual) {
  const int k = 12, n = k * k;
  for (double c : {0.0, 10.0, 200.0, 2000.0}) {
    for (bool precond : {false, true}) {
      const Triplets t = ConvectionDiffusion2D(k, c);
      SpyPrecond M(OvPreCondType::Jacobi, true);
      BiCGSTAB s(precond ? &M : nullptr);
      s.SetTolerance(1e-9, 1e-10, 1e30, OvTolCriteria::Larger);
      Csr A = MakeCsr(n, n, t);
      Vec b(n);
      for (int i = 0; i < n; ++i) b.data()[i] = std::sin(0.3 * i);
      Vec x(n);
      StreamCapture cap(std::cout);
      ASSERT_EQ(s.OvSolve(A, b, x), OvStatus::Success) << c;
      const double threshold = std::max(1e-9, 1e-10 * Norm(b));
      EXPECT_LE(ResidualNorm(t, b, x), threshold) << c;
      EXPECT_LE(s.GetError(), threshold);
    }
  }
}

// One wrong product makes the early half-step look converged (s = 0) although x + alpha p is
// not a solution: the trial is rejected and the run still ends on the true residual.
TEST_F(Bicgstab, EarlyTestNeverSeparatesXAndResidual) {
  const Triplets t = {{0, 0, 4}, {0, 1, 1}, {1, 1, 5}, {1, 2, -1}, {2, 0, 1}, {2, 2, 3}, {3, 3, 2}, {3, 0, 0.5}};
  SpyOperator op(4, t);
  op.lieOnCall = 2;  // the first v = A p of the loop
  op.lieFactor = 3.0;
  BiCGSTAB s;
  s.SetSpmvOp(&op);
  Vec b = MakeVec({1, 2, 3, 4}), x(4);
  StreamCapture cap(std::cout);
  ASSERT_EQ(s.OvSolve(b, x), OvStatus::Success);
  EXPECT_LE(ResidualNorm(t, b, x), 1e-6);
}

TEST_F(Bicgstab, ConvectionDiffusion10000) {
  const int k = 100, n = k * k;
  const Triplets t = ConvectionDiffusion2D(k, 50.0);
  Csr A = MakeCsr(n, n, t);
  Vec b(n);
  for (int i = 0; i < n; ++i) b.data()[i] = 1.0 + std::cos(0.01 * i);
  const double bNorm = Norm(b);
  for (int form = 0; form < 3; ++form) {
    SpyPrecond M(OvPreCondType::Jacobi, true);
    SpyOperator op(n, t);
    BiCGSTAB s(form == 2 ? &M : nullptr);
    s.SetTolerance(1e-30, 1e-10, 1e30, OvTolCriteria::Relative);
    Vec x(n);
    int status;
    {
      StreamCapture cap(std::cout);
      if (form == 1) {
        s.SetSpmvOp(&op);
        status = s.OvSolve(b, x);
      } else {
        status = s.OvSolve(A, b, x);
      }
    }
    ASSERT_EQ(status, OvStatus::Success) << form;
    EXPECT_LE(ResidualNorm(t, b, x), 1e-10 * bNorm) << form;
    if (form == 1) {
      EXPECT_GT(op.calls, 0);
    }
  }
}

}  // namespace
}  // namespace krylov_test
