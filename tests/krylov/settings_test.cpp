// Settings of the solver core: constructors, tolerances, stop threshold, iteration budget,
// preconditioner attachment, Init and the restart settings of BiCGSTAB and GMRES.

#include "krylov/krylov_support.h"

namespace krylov_test {
namespace {

using Settings = KrylovTest;

TEST_F(Settings, DefaultsAndConstructorChecks) {
  PCG pcg;
  EXPECT_EQ(pcg.GetMaxIterationStep(), 1000000u);
  EXPECT_EQ(pcg.GetNumThreads(), 1);
  EXPECT_EQ(pcg.GetPrecondInnerIters(), 1);
  EXPECT_EQ(pcg.GetErrFlag(), OvStatus::Success);
  EXPECT_FALSE(pcg.IsPrecondExist());
  EXPECT_EQ(static_cast<int>(pcg.GetPrecondType()), 0);
  double a, r, d;
  OvTolCriteria c;
  pcg.GetTolerance(a, r, d, c);
  EXPECT_EQ(a, 1e-6);
  EXPECT_EQ(r, 1e-10);
  EXPECT_EQ(d, 1e+30);
  EXPECT_EQ(static_cast<int>(c), 0);

  const std::string msg = "maxIterStep > 0 && numThreads > 0 && \"Invalid Negative Input!\"";
  EXPECT_OV_CHECK(PCG s(nullptr, 0, 1), msg);
  EXPECT_OV_CHECK(BiCGSTAB s(nullptr, 10, -1, 5), msg);
  const std::string restart = "restartNumber > 0 && \"Invalid Negative Input!\"";
  EXPECT_OV_CHECK(BiCGSTAB s(nullptr, OvUInt64(0)), restart);
  EXPECT_OV_CHECK(BiCGSTAB s(nullptr, 10, 1, 0), restart);
  EXPECT_OV_CHECK(GMRES s(nullptr, 10, 1, -3), restart);
  // A GMRES length that is not at least 1 as a 32-bit int is refused.
  EXPECT_OV_CHECK(GMRES s(nullptr, OvUInt64(1) << 32), restart);
  EXPECT_OV_CHECK(GMRES s(nullptr, OvUInt64(0x80000000u)), restart);

  PCG sized(nullptr, 77, 3);
  EXPECT_EQ(sized.GetMaxIterationStep(), 77u);
  EXPECT_EQ(sized.GetNumThreads(), 3);
}

TEST_F(Settings, RestartNumbers) {
  BiCGSTAB bi;
  EXPECT_EQ(bi.GetRestartNumber(), 30u);
  bi.SetRestartNumber(0);
  EXPECT_EQ(bi.GetRestartNumber(), 0u);
  EXPECT_EQ(BiCGSTAB(nullptr, 10, 1, 7).GetRestartNumber(), 7u);

  GMRES gm;
  EXPECT_EQ(gm.GetRestartNumber(), 30);
  gm.SetRestartNumber(5);
  EXPECT_EQ(gm.GetRestartNumber(), 5);
  for (OvUInt64 bad : {OvUInt64(0), OvUInt64(1) << 32, OvUInt64(0xFFFFFFFFu)}) {
    gm.SetRestartNumber(bad);  // below 1 as an int: ignored
    EXPECT_EQ(gm.GetRestartNumber(), 5);
  }
  EXPECT_EQ(GMRES(nullptr, OvUInt64(12)).GetRestartNumber(), 12);
}

TEST_F(Settings, MaxIterationStep) {
  PCG s;
  EXPECT_OV_CHECK(s.SetMaxIterationStep(0), "maxIter > 0 && \"Negative maximum iterations input!\"");
  EXPECT_EQ(s.GetMaxIterationStep(), 1000000u);
  s.SetMaxIterationStep(40);
  EXPECT_EQ(s.GetMaxIterationStep(), 40u);
}

TEST_F(Settings, ToleranceTests) {
  PCG s;
  s.SetTolerance(-1, 2, 0, static_cast<OvTolCriteria>(7));  // only the criterion changes
  double a, r, d;
  OvTolCriteria c;
  s.GetTolerance(a, r, d, c);
  EXPECT_EQ(a, 1e-6);
  EXPECT_EQ(r, 1e-10);
  EXPECT_EQ(d, 1e+30);
  EXPECT_EQ(static_cast<int>(c), 7);
  s.SetTolerance(1e-3, 0.5, 1e5, OvTolCriteria::Smaller);
  s.GetTolerance(a, r, d, c);
  EXPECT_EQ(a, 1e-3);
  EXPECT_EQ(r, 0.5);
  EXPECT_EQ(d, 1e5);
  EXPECT_EQ(c, OvTolCriteria::Smaller);

  // Single-value forms.
  s.SetTolerance(0.25, true);
  s.GetTolerance(a, r, d, c);
  EXPECT_EQ(r, 0.25);
  EXPECT_EQ(c, OvTolCriteria::Relative);
  s.SetTolerance(2.0, true);
  s.GetTolerance(a, r, d, c);
  EXPECT_EQ(r, 0.25);
  s.SetTolerance(-1.0, false);
  s.GetTolerance(a, r, d, c);
  EXPECT_EQ(a, -1.0);
  EXPECT_EQ(c, OvTolCriteria::Absolute);
  s.SetTolerance(1e-4, 0.0, OvTolCriteria::Larger);
  s.GetTolerance(a, r, d, c);
  EXPECT_EQ(a, 1e-4);
  EXPECT_EQ(r, 0.25);
  EXPECT_EQ(c, OvTolCriteria::Larger);
}

// abs 1e-6, rel 1e-10, |b| = 1e6 (|b|^2 = 1e12): absolute 1e-12, relative 1e-8 (squared).
TEST_F(Settings, StopThresholdTable) {
  PCG s;
  struct Case {
    int crit;
    double bb;
    double expected;
  } cases[] = {
      {0, 1e12, 1e-12}, {1, 1e12, 1e-8}, {2, 1e12, 1e-12}, {3, 1e12, 1e-8}, {7, 1e12, 1e-8},
      {-1, 1e12, 1e-8}, {2, 1e-2, 1e-22}, {3, 1e-2, 1e-12}, {1, 0, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(s.StopThreshold(c.bb, c.crit), c.expected, c.expected * 1e-12) << c.crit;
  // Equal thresholds: both rules give the absolute one.
  s.SetTolerance(1e-3, 1e-3, 0, OvTolCriteria::Absolute);
  EXPECT_EQ(s.StopThreshold(1.0, 2), 1e-6);
  EXPECT_EQ(s.StopThreshold(1.0, 3), 1e-6);
}

TEST_F(Settings, AttachAndInit) {
  PCG pcg;
  BiCGSTAB bi;
  GMRES gm;
  SpyPrecond identity(OvPreCondType::Identity), jacobi(OvPreCondType::Jacobi), ilu0(OvPreCondType::ILU0);

  // With the check: Identity is refused by every kind; ILU0 only by PCG; Jacobi taken by all.
  for (OvLinIterSparseSolverCore<double, int>* s : {static_cast<OvLinIterSparseSolverCore<double, int>*>(&pcg),
                                                     static_cast<OvLinIterSparseSolverCore<double, int>*>(&bi),
                                                     static_cast<OvLinIterSparseSolverCore<double, int>*>(&gm)}) {
    EXPECT_EQ(s->SetPreconditioner(&identity, true), OvStatus::Success);
    EXPECT_FALSE(s->IsPrecondExist());
    s->SetPreconditioner(&ilu0, true);
    EXPECT_EQ(s->IsPrecondExist(), s != &pcg);
    s->SetPreconditioner(&jacobi, true);
    EXPECT_EQ(s->GetPrecondType(), OvPreCondType::Jacobi);
    s->SetPreconditioner(nullptr, true);  // a null preconditioner changes nothing
    EXPECT_EQ(s->GetPrecondType(), OvPreCondType::Jacobi);
    s->SetPreconditioner(&ilu0, false);  // without the check every kind is taken
    EXPECT_EQ(s->GetPrecondType(), OvPreCondType::ILU0);
  }
  EXPECT_FALSE(pcg.CheckPrecondSymMatch(nullptr));
  EXPECT_FALSE(pcg.CheckPrecondSymMatch(&ilu0));
  EXPECT_TRUE(gm.CheckPrecondSymMatch(&ilu0));
  EXPECT_EQ(pcg.GetSolverType(), OvLinSolverType::PCG);
  EXPECT_EQ(bi.GetSolverType(), OvLinSolverType::BICGSTAB);
  EXPECT_EQ(gm.GetSolverType(), OvLinSolverType::GMRES);

  // A PCG core built with ILU0 keeps it (no test at construction).
  PCG withIlu(&ilu0);
  EXPECT_TRUE(withIlu.IsPrecondExist());
  EXPECT_EQ(withIlu.GetPrecondType(), OvPreCondType::ILU0);

  // Init resets the run state and keeps tolerances, maximum and inner iterations.
  pcg.SetTolerance(1e-3, 1e-4, 10, OvTolCriteria::Smaller);
  pcg.SetMaxIterationStep(12);
  pcg.SetPrecondInnerIters(3);
  pcg.SetNumThreads(4);
  pcg.SetPrint(true);
  pcg.SetEquNormalized(true);
  pcg.SetSpmvOp(nullptr);
  EXPECT_EQ(pcg.GetErrFlag(), OvStatus::InvalidInput);
  pcg.Init();
  EXPECT_EQ(pcg.GetErrFlag(), OvStatus::Success);
  EXPECT_FALSE(pcg.IsPrecondExist());
  EXPECT_EQ(static_cast<int>(pcg.GetPrecondType()), 0);
  EXPECT_EQ(pcg.GetNumThreads(), 1);
  EXPECT_FALSE(pcg.GetPrint());
  EXPECT_FALSE(pcg.IsEquNormalized());
  EXPECT_EQ(pcg.GetError(), 1e+30);
  EXPECT_EQ(pcg.GetMaxIterationStep(), 12u);
  EXPECT_EQ(pcg.GetPrecondInnerIters(), 3);
  double a, r, d;
  OvTolCriteria c;
  pcg.GetTolerance(a, r, d, c);
  EXPECT_EQ(a, 1e-3);
  EXPECT_EQ(c, OvTolCriteria::Smaller);
}

// A null host operator is refused with 34 and keeps an earlier one.
TEST_F(Settings, SpmvOp) {
  PCG s;
  SpyOperator op(2, {});
  s.SetSpmvOp(&op);
  EXPECT_EQ(s.SpmvOp(), &op);
  s.SetSpmvOp(nullptr);
  EXPECT_EQ(s.GetErrFlag(), OvStatus::InvalidInput);
  EXPECT_EQ(s.SpmvOp(), &op);
}

}  // namespace
}  // namespace krylov_test
