// The solve drivers: trivial systems, the convergence report and its verdicts, the iteration
// budget, the start lines, the preconditioner computation, the raw-array and operator forms,
// the status codes and the exception handler.

#include "krylov/krylov_support.h"

namespace krylov_test {
namespace {

using Driver = KrylovTest;

const char* const kSuccess = "\n -Convergence Successfully! Congratulations!\n";

// Tridiagonal (-1, 2, -1) of size n, symmetric positive definite.
Triplets Tridiag(int n) { return TripletsOf(ovtest::Tridiagonal(n, -1.0, 2.0, -1.0)); }

Vec Ones(size_t n) { return Vec(n, 1.0); }

TEST_F(Driver, ExactReportOfTheOneByOneSystem) {
  PCG s;
  Csr A = MakeDense(1, 1, {2.0});
  Vec b = MakeVec({4.0}), x(1, 0.0);
  int status;
  std::string out;
  {
    StreamCapture cap(std::cout);
    status = s.OvSolve(A, b, x);
    out = cap.str();
  }
  EXPECT_EQ(status, OvStatus::Success);
  EXPECT_EQ(x.data()[0], 2.0);
  EXPECT_EQ(out,
            "\n Convergence info:   "
            "\n -Total iterations = 0         \t -Max iterations     = 1000000"
            "\n -Absolute error   = 0.000e+00 \t -Absolute tolerance = 1.000e-06"
            "\n -Relative error   = 0.000e+00 \t -Relative tolerance = 1.000e-10"
            "\n -Convergence Successfully! Congratulations!\n");
  // Nothing of the run state but the flag changes.
  EXPECT_EQ(s.GetErrFlag(), OvStatus::Success);
  EXPECT_EQ(s.GetIterStep(), 0u);
  EXPECT_EQ(s.GetError(), 1e+30);
  EXPECT_EQ(s.GetMaxIterationStep(), 1000000u);
}

// The shortcut needs a true 1 x 1 matrix with a usable (0, 0) entry.
TEST_F(Driver, OneEquationGuards) {
  struct Case {
    Csr A;
    int expected;
  } cases[] = {
      {MakeCsr(1, 1, {}), OvStatus::InvalidInput},              // (0, 0) not stored
      {MakeDense(1, 1, {1e-310}), OvStatus::InvalidInput},      // below the guard
      {MakeDense(2, 2, {1, 0, 0, 1}), OvStatus::SizeMismatch},  // sizes disagree
      {Csr(), OvStatus::SizeMismatch},                          // no rows at all
      {MakeDense(1, 2, {3.0, 1.0}), OvStatus::SizeMismatch},
  };
  for (auto& c : cases) {
    PCG s;
    Vec b = MakeVec({4.0}), x = MakeVec({7.0});
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(c.A, b, x), c.expected);
    EXPECT_EQ(s.GetErrFlag(), c.expected);
    EXPECT_EQ(x.data()[0], 7.0);
    EXPECT_EQ(cap.str(), "");
  }
}

TEST_F(Driver, VerdictTable) {
  const double tiny = PCG().GetTiny();
  struct Case {
    double error, threshold;
    OvUInt64 iterations;
    int verdict;
  } cases[] = {
      {0.5, 0.25, 7, OvStatus::Success},                // threshold == error^2 counts as converged
      {0.5, 0.2499999999, 7, OvStatus::NotConverged},   // just above, before the budget
      {0.5, 0.2499999999, 10, OvStatus::MaxIterations}, // just above, budget used up
      {0.5, 0.2499999999, 11, OvStatus::MaxIterations},
      {tiny, 0.0, 10, OvStatus::Success},               // error at the guard
      {1e-150, 0.0, 9, OvStatus::NotConverged},         // above the guard, error^2 above 0
  };
  for (const Case& c : cases) {
    PCG s;
    s.SetMaxIterationStep(10);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.ReportConvergence(2.0, c.iterations, c.error, c.threshold), c.verdict) << c.error;
    const std::string out = cap.str();
    const char* line = c.verdict == OvStatus::Success        ? kSuccess
                       : c.verdict == OvStatus::NotConverged ? "\n -Convergence failed, try to other methods!\n"
                                                             : "\n -Convergence Failed within maxIterations: 10, try more iterations!\n";
    EXPECT_EQ(out.substr(out.size() - std::string(line).size()), line);
  }
  // b = 0 prints a relative error of 0, and the report leaves scientific notation behind.
  PCG s;
  StreamCapture cap(std::cout);
  s.ReportConvergence(0.0, 3, 0.5, 1.0);
  std::cout << 1.0;
  EXPECT_NE(cap.str().find("\n -Relative error   = 0.000e+00 \t"), std::string::npos);
  EXPECT_NE(cap.str().find("\n -Absolute error   = 5.000e-01 \t"), std::string::npos);
  EXPECT_EQ(cap.str().substr(cap.str().size() - 9), "1.000e+00");
}

// The budget of a solve: a maximum set above n, otherwise 5 n; a constructor's never.
TEST_F(Driver, BudgetTable) {
  const int n = 10;
  struct Case {
    int ctorMax;   // 0: default constructor
    int setMax;    // 0: not set
    OvUInt64 budget;
  } cases[] = {
      {0, 0, 50}, {3, 0, 50}, {1000, 0, 50}, {0, 11, 11}, {0, 400, 400}, {0, 10, 50}, {0, 2, 50}, {7, 12, 12},
  };
  const Triplets t = Tridiag(n);
  for (const Case& c : cases) {
    PCG s = c.ctorMax ? PCG(nullptr, c.ctorMax, 1) : PCG();
    if (c.setMax) s.SetMaxIterationStep(c.setMax);
    Csr A = MakeCsr(n, n, t);
    Vec b = Ones(n), x(n);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
    EXPECT_EQ(s.GetMaxIterationStep(), c.budget) << c.ctorMax << " " << c.setMax;
    EXPECT_NE(cap.str().find("-Max iterations     = " + std::to_string(c.budget) + "\n"), std::string::npos);
  }
}

// GMRES(1) stagnates on a rotation: the whole budget is used and the verdict is 28; a GMRES
// that stops on its own estimate short of the criterion's threshold gives 21.
TEST_F(Driver, BudgetUsedUpAndEarlyStop) {
  {
    GMRES s(nullptr, OvUInt64(1));
    Csr A = MakeDense(2, 2, {0, -1, 1, 0});
    Vec b = MakeVec({1, 0}), x(2);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::MaxIterations);
    EXPECT_EQ(s.GetIterStep(), 10u);
    EXPECT_EQ(s.GetMaxIterationStep(), 10u);
  }
  // GMRES's own stop (its estimate at half the first residual) ends a loop early, but the
  // solve goes on from the true residual until the budget is used up.
  {
    GMRES s;
    s.SetTolerance(1e-200, 0.5, 0, OvTolCriteria::Absolute);
    Csr A = MakeCsr(10, 10, Tridiag(10));
    Vec b = Ones(10), x(10);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::MaxIterations);
    EXPECT_EQ(s.GetIterStep(), 50u);
  }
}

TEST_F(Driver, StartLines) {
  const int n = 6;
  const Triplets t = Tridiag(n);
  struct Case {
    const char* name;
    bool precond;
    bool operatorForm;
    bool rawForm;
    const char* line;
  } cases[] = {
      {"matrix", false, false, false, "start to iterations with ViZuzaro...\n"},
      {"matrix+M", true, false, false, "start to iterations with preconditioned ViZuzaro...\n"},
      {"operator", false, true, false, "start to solve with ViZuzaro...\n"},
      {"operator+M", true, true, false, "start to solve with preconditioned ViZuzaro...\n"},
      {"raw", false, false, true, "start to solve with ViZuzaro...\n"},
      {"raw+M", true, false, true, "start to solve with preconditioned ViZuzaro...\n"},
  };
  for (const Case& c : cases) {
    SpyPrecond M(OvPreCondType::Jacobi, true);
    SpyOperator op(n, t);
    PCG s(c.precond ? &M : nullptr);
    Csr A = MakeCsr(n, n, t);
    if (c.operatorForm || c.rawForm) {
      s.SetSpmvOp(&op);
      M.compute(A);
    }
    Vec b = Ones(n), x(n);
    std::vector<double> xr(n);
    StreamCapture cap(std::cout);
    int status;
    if (c.rawForm)
      status = s.OvSolve(n, b.data(), xr.data());
    else if (c.operatorForm)
      status = s.OvSolve(b, x);
    else
      status = s.OvSolve(A, b, x);
    EXPECT_EQ(status, OvStatus::Success) << c.name;
    EXPECT_EQ(cap.str().rfind(c.line, 0), 0u) << c.name << ": " << cap.str();
    EXPECT_NE(cap.str().find(kSuccess), std::string::npos) << c.name;
  }
}

// b = 0: x = 0 and the report without a start line; the preconditioner is not computed and the
// budget is not set.
TEST_F(Driver, ZeroRightHandSide) {
  SpyPrecond M;
  PCG s(&M);
  Csr A = MakeCsr(4, 4, Tridiag(4));
  Vec b(4, 0.0), x(4, 3.0);
  StreamCapture cap(std::cout);
  EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(x.data()[i], 0.0);
  EXPECT_EQ(M.computeCalls, 0);
  EXPECT_EQ(s.GetMaxIterationStep(), 1000000u);
  EXPECT_EQ(cap.str().rfind("\n Convergence info:   \n -Total iterations = 0 ", 0), 0u);
  EXPECT_NE(cap.str().find("\n -Relative error   = 0.000e+00 "), std::string::npos);

  // The same through the raw-array form: the caller's x gets zeros.
  std::vector<double> zeros(4, 0.0), xr(4, 5.0);
  EXPECT_EQ(s.OvSolve(4, zeros.data(), xr.data()), OvStatus::Success);
  EXPECT_EQ(xr, zeros);
}

// The driver computes the preconditioner once and judges only a computation it has just run.
TEST_F(Driver, PreconditionerComputation) {
  const Triplets t = Tridiag(5);
  Csr A = MakeCsr(5, 5, t);
  {
    SpyPrecond M;
    M.flagAfterFactorize = OvStatus::IlutZeroPivot;
    PCG s(&M);
    Vec b = Ones(5), x(5, 9.0);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::IlutZeroPivot);
    EXPECT_EQ(s.GetErrFlag(), OvStatus::IlutZeroPivot);
    EXPECT_EQ(cap.str(), "");  // neither start line nor report
    EXPECT_EQ(x.data()[0], 0.0);  // x holds the start vector
  }
  {
    SpyPrecond M;
    PCG s(&M);
    SpyOperator op(5, t);
    s.SetSpmvOp(&op);
    Vec b = Ones(5), x(5);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
    EXPECT_EQ(M.spmvOp, &op);  // handed over before the computation
    // A flag left by an unrelated later call does not end the next solve.
    M.errFlag = OvStatus::IlutZeroPivot;
    EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
    EXPECT_EQ(M.computeCalls, 2);
    EXPECT_EQ(M.factorizeCalls, 1);
  }
}

TEST_F(Driver, StatusCodes) {
  const Triplets t = Tridiag(5);
  // 25: residual above the divergence bound.
  {
    PCG s;
    s.SetTolerance(1e-6, 1e-10, 1e-3, OvTolCriteria::Absolute);
    Csr A = MakeCsr(5, 5, t);
    Vec b = Ones(5), x(5);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::Diverged);
    EXPECT_EQ(s.GetErrFlag(), OvStatus::Diverged);
    EXPECT_EQ(cap.str().find("Convergence info"), std::string::npos);
  }
  // 27: the operator forms refuse a preconditioner that was never computed (Identity is fine);
  // in the matrix form a preconditioner application of 27 or more ends the iteration.
  {
    SpyPrecond M;
    PCG s(&M);
    SpyOperator op(5, t);
    s.SetSpmvOp(&op);
    Vec b = Ones(5), x(5, 2.0);
    std::vector<double> xr(5, 2.0);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(b, x), OvStatus::PrecondNotComputed);
    EXPECT_EQ(s.OvSolve(5, b.data(), xr.data()), OvStatus::PrecondNotComputed);
    EXPECT_EQ(s.GetErrFlag(), OvStatus::PrecondNotComputed);
    EXPECT_EQ(x.data()[0], 2.0);
    EXPECT_EQ(xr[0], 2.0);
    EXPECT_EQ(op.calls, 0);
    EXPECT_EQ(cap.str(), "");
    SpyPrecond identity(OvPreCondType::Identity);
    PCG si(&identity);
    si.SetSpmvOp(&op);
    EXPECT_EQ(si.OvSolve(b, x), OvStatus::Success);
  }
  for (int kind = 0; kind < 3; ++kind) {
    SpyPrecond M;
    M.failFromCall = 2;
    M.failCode = OvStatus::PrecondNotComputed;
    std::unique_ptr<OvLinIterSparseSolverCore<double, int>> s;
    if (kind == 0) s.reset(new PCG(&M));
    if (kind == 1) s.reset(new BiCGSTAB(&M));
    if (kind == 2) s.reset(new GMRES(&M));
    Csr A = MakeCsr(5, 5, t);
    Vec b = Ones(5), x(5);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s->OvSolve(A, b, x), OvStatus::PrecondNotComputed) << kind;
    EXPECT_EQ(cap.str().find("Convergence info"), std::string::npos);
  }
  // 34: invalid raw arrays.
  {
    PCG s;
    std::vector<double> b(3, 1.0), x(3);
    EXPECT_EQ(s.OvSolve(3, nullptr, x.data()), OvStatus::InvalidInput);
    EXPECT_EQ(s.OvSolveWithGuess(3, b.data(), nullptr, nullptr), OvStatus::InvalidInput);
    EXPECT_EQ(s.OvSolve(-1, b.data(), x.data()), OvStatus::InvalidInput);
    EXPECT_EQ(s.GetErrFlag(), OvStatus::InvalidInput);
  }
  // 38: matrix rows differ from the vector size; operator forms with x, b or x0 of other sizes.
  {
    PCG s;
    BiCGSTAB bi;
    Csr A = MakeCsr(4, 4, Tridiag(4));
    Vec b = Ones(5), x(5, 2.0);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x), OvStatus::SizeMismatch);
    EXPECT_EQ(bi.OvSolve(A, b, x), OvStatus::SizeMismatch);
    SpyOperator op(5, t);
    s.SetSpmvOp(&op);
    Vec x4(4), x3(3);
    EXPECT_EQ(s.OvSolve(b, x4), OvStatus::SizeMismatch);
    EXPECT_EQ(s.OvSolveWithGuess(b, x3, x), OvStatus::SizeMismatch);
    Csr A5 = MakeCsr(5, 5, t);
    PCG plain;
    x.data()[0] = 2.0;
    EXPECT_EQ(plain.OvSolveWithGuess(A5, b, x3, x), OvStatus::SizeMismatch);
    EXPECT_EQ(plain.GetErrFlag(), OvStatus::SizeMismatch);
    EXPECT_EQ(x.data()[0], 2.0);
    // Without a host operator the operator form has no rows to multiply with.
    PCG none;
    EXPECT_EQ(none.OvSolve(b, x), OvStatus::SizeMismatch);
  }
}

// Every driver catches every exception: the line on standard error and status 37.
TEST_F(Driver, ExceptionHandler) {
  const Triplets t = Tridiag(5);
  const std::string line = "ViZuzaro::Unknown Exception Catched\n";
  struct Case {
    const char* name;
    std::function<int()> solve;
    int status;
    const char* check;  // the message of a failed check, written ahead of the line
  };
  const char* sizes = "x.size() == b.size() && \"result vector size doesn't match the problem\"";
  SpyOperator failing(5, t);
  failing.throwFromCall = 2;
  Csr A5 = MakeCsr(5, 5, t), A4 = MakeCsr(4, 4, Tridiag(4));
  Vec b = Ones(5), x(5), x4(4);
  std::vector<double> xr(5, 3.0);
  PCG pcg;
  pcg.SetSpmvOp(&failing);
  PCG plain;
  GMRES gmres;
  PCG normalising;
  SpyPrecond M;
  normalising.SetPreconditioner(&M, false);
  // GMRES refuses a matrix of another row count (no host operator: none) with 38, as the other
  // kinds do.
  Case cases[] = {
      {"operator throws", [&] { return pcg.OvSolve(b, x); }, 37, nullptr},
      {"raw array", [&] { return pcg.OvSolve(5, b.data(), xr.data()); }, 37, nullptr},
      {"matrix form with the host operator", [&] { return pcg.OvSolve(A5, b, x); }, 37, nullptr},
      {"x and b sizes", [&] { return plain.OvSolve(A5, b, x4); }, 37, sizes},
      {"GMRES operator form", [&] { return gmres.OvSolve(b, x); }, 38, nullptr},
      {"GMRES matrix of other size", [&] { return gmres.OvSolve(A4, b, x); }, 38, nullptr},
      {"normalising", [&] { return normalising.OvSolve(A5, b, x4, true); }, 37, sizes},
  };
  for (auto& c : cases) {
    failing.calls = 0;
    StreamCapture out(std::cout), err(std::cerr);
    EXPECT_EQ(c.solve(), c.status) << c.name;
    if (c.status != OvStatus::ExceptionCaught) {
      EXPECT_EQ(err.str(), "") << c.name;
    } else if (!c.check) {
      EXPECT_EQ(err.str(), line) << c.name;
    } else {
      const std::string text = err.str();
      const std::string tail = std::string(": ") + c.check + "\n" + line;
      ASSERT_GE(text.size(), tail.size()) << c.name;
      EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.name;
    }
  }
  EXPECT_EQ(pcg.GetErrFlag(), OvStatus::ExceptionCaught);
  EXPECT_EQ(plain.GetErrFlag(), OvStatus::ExceptionCaught);
  EXPECT_EQ(gmres.GetErrFlag(), OvStatus::SizeMismatch);
  EXPECT_EQ(normalising.GetErrFlag(), OvStatus::ExceptionCaught);
  EXPECT_EQ(xr[0], 3.0);
}

// The raw-array form writes the caller's x only for a result below 20.
TEST_F(Driver, RawArrayForm) {
  const int n = 8;
  const Triplets t = Tridiag(n);
  SpyOperator op(n, t);
  std::vector<double> b(n, 1.0), x0(n, 0.5);
  {
    PCG s;
    s.SetSpmvOp(&op);
    std::vector<double> x(n, 7.0);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolveWithGuess(n, b.data(), x0.data(), x.data()), OvStatus::Success);
    Vec xv = MakeVec(x), bv = MakeVec(b);
    EXPECT_LT(ResidualNorm(t, bv, xv), 1e-6);
  }
  {
    // An exception (GMRES has no host-operator form): x untouched.
    GMRES s(nullptr, OvUInt64(1));
    std::vector<double> x(2, 7.0), b2 = {1.0, 0.0};
    SpyOperator rot(2, {{0, 1, -1.0}, {1, 0, 1.0}});
    s.SetSpmvOp(&rot);
    StreamCapture out(std::cout), err(std::cerr);
    EXPECT_EQ(s.OvSolve(2, b2.data(), x.data()), OvStatus::SizeMismatch);  // GMRES needs the matrix form
    EXPECT_EQ(x[0], 7.0);
  }
  {
    // Too many restarts (21): x untouched.
    BiCGSTAB s(nullptr, OvUInt64(1));
    s.SetRestartNumber(0);
    std::vector<double> x(2, 7.0), b2 = {1.0, 0.0};
    SpyOperator rot(2, {{0, 1, -1.0}, {1, 0, 1.0}});
    s.SetSpmvOp(&rot);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(2, b2.data(), x.data()), OvStatus::NotConverged);
    EXPECT_EQ(x[0], 7.0);
    EXPECT_EQ(x[1], 7.0);
  }
}

// The operator form multiplies only through the host operator, with (x, n, y, n).
TEST_F(Driver, OperatorFormUsesTheHostOperator) {
  const int n = 12;
  const Triplets t = TripletsOf(ovtest::Laplacian2D(4));
  SpyOperator op(16, t);
  PCG s;
  s.SetSpmvOp(&op);
  Vec b = Ones(16), x(16), x0(16, 0.1);
  StreamCapture cap(std::cout);
  EXPECT_EQ(s.OvSolveWithGuess(b, x0, x), OvStatus::Success);
  EXPECT_GT(op.calls, 0);
  EXPECT_EQ(op.lastSizes, std::make_pair(16, 16));
  EXPECT_LT(ResidualNorm(t, b, x), 1e-6);
  (void)n;
}

// normalize without a preconditioner solves the plain system; with one the preconditioner
// learns of the scaling and the solution is returned unscaled.
TEST_F(Driver, NormalisingDispatcher) {
  {
    PCG s;
    Csr A = MakeCsr(5, 5, Tridiag(5));
    Vec b = Ones(5), x1(5), x2(5);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x1, true), OvStatus::Success);
    EXPECT_FALSE(s.IsEquNormalized());
    EXPECT_EQ(s.OvSolve(A, b, x2, false), OvStatus::Success);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(x1.data()[i], x2.data()[i]);
  }
  {
    SpyPrecond M(OvPreCondType::Jacobi, true);
    PCG s(&M);
    Csr A = MakeDense(3, 3, {4, 0, 0, 0, 9, 0, 0, 0, 16});
    Vec b = MakeVec({8, 9, 4}), x(3);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x, true), OvStatus::Success);
    EXPECT_TRUE(M.equNormalized);
    EXPECT_NEAR(x.data()[0], 2.0, 1e-14);
    EXPECT_NEAR(x.data()[1], 1.0, 1e-14);
    EXPECT_NEAR(x.data()[2], 0.25, 1e-14);
    EXPECT_LE(s.GetIterStep(), 1u);
    // The preconditioner keeps its normalised mode after a plain solve.
    EXPECT_EQ(s.OvSolve(A, b, x, false), OvStatus::Success);
    EXPECT_TRUE(M.equNormalized);
  }
  {
    SpyPrecond M;
    PCG s(&M);
    Csr A = MakeDense(2, 2, {-1, 0, 0, 2});
    Vec b = Ones(2), x(2, 5.0);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x, true), OvStatus::NegativeDiagonal);
    EXPECT_EQ(s.GetErrFlag(), OvStatus::NegativeDiagonal);
    EXPECT_EQ(x.data()[0], 5.0);
  }
  {
    // A scaled solve of a general SPD system returns the unscaled solution.
    SpyPrecond M(OvPreCondType::Jacobi, true);
    PCG s(&M);
    const Triplets t = {{0, 0, 4}, {0, 1, 1}, {1, 0, 1}, {1, 1, 9}, {1, 2, 2}, {2, 1, 2}, {2, 2, 25}};
    Csr A = MakeCsr(3, 3, t);
    Vec b = MakeVec({1, 2, 3}), x(3);
    StreamCapture cap(std::cout);
    EXPECT_EQ(s.OvSolve(A, b, x, true), OvStatus::Success);
    EXPECT_LT(ResidualNorm(t, b, x), 1e-8);
  }
}

}  // namespace
}  // namespace krylov_test
