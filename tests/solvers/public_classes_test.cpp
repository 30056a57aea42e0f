// The public solver and preconditioner handles: settings, sharing copies, attach rules and the
// few operations that do more than forward.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "solvers_support.h"

using namespace ORVANE::Matrix;

namespace {


// Exercises the handles through which callers configure solvers and preconditioners, attach one to
// the other and run them. A refusal shows in one of three ways: the old setting silently stays, an
// InvalidInput status is returned or stored in the error flag, or a check failure is thrown.
// Copies of a handle share one core, so settings, results and factors reached through one are
// visible through the others. Small Laplacian systems supply real matrices where a test has to
// solve or factorise.
TEST(SolverHandle, GetTolCriteriaMapsUnknownValuesToRelative) {
  OvLinPCGSparseSolver<double, int> solver;
  // With an argument the call translates a number into a criterion, 2 giving Smaller and 7 falling
  // back to Relative. Without one it reads the solver's own setting.
  EXPECT_EQ(solver.GetTolCriteria(7), OvTolCriteria::Relative);
  EXPECT_EQ(solver.GetTolCriteria(2), OvTolCriteria::Smaller);
  EXPECT_EQ(solver.GetTolCriteria(), OvTolCriteria::Absolute);  // untouched by the mapping
}

// The flag picks both the tolerance that is written and the criterion that becomes active: true
// means relative, false means absolute.
TEST(SolverHandle, TwoArgumentSetTolerance) {
  OvLinPCGSparseSolver<double, int> solver;
  double absTol = 0, relTol = 0, divTol = 0;
  // Larger is a value no step below expects, so the first comparison can pass only if GetTolerance
  // really wrote to its reference arguments.
  OvTolCriteria crit = OvTolCriteria::Larger;

  solver.SetTolerance(0.5, true);
  solver.GetTolerance(absTol, relTol, divTol, crit);
  EXPECT_EQ(relTol, 0.5);
  EXPECT_EQ(crit, OvTolCriteria::Relative);

  solver.SetTolerance(2.0, true);  // not below 1: the relative tolerance stays
  solver.GetTolerance(absTol, relTol, divTol, crit);
  EXPECT_EQ(relTol, 0.5);
  EXPECT_EQ(crit, OvTolCriteria::Relative);

  solver.SetTolerance(-1.0, false);  // stored without a test
  solver.GetTolerance(absTol, relTol, divTol, crit);
  EXPECT_EQ(absTol, -1.0);
  EXPECT_EQ(crit, OvTolCriteria::Absolute);
}

TEST(SolverHandle, NullPreconditionerLeavesTheAttachedOne) {
  OvLinBICGSTABSparseSolver<double, int> solver;
  OvLinJacobiSparsePrecond<double, int> jacobi;
  solver.SetPreconditioner(&jacobi, true);
  // Null is ignored and does not detach, so it cannot be used to remove a preconditioner. Jacobi
  // is still there afterwards.
  solver.SetPreconditioner(nullptr, true);
  EXPECT_EQ(solver.GetPrecondType(), OvPreCondType::Jacobi);
  EXPECT_FALSE(solver.CheckPrecondSymMatch(nullptr));
}

TEST(SolverHandle, SymmetryCheckPerKind) {
  OvLinIdentitySparsePrecond<double, int> identity;
  OvLinJacobiSparsePrecond<double, int> jacobi;
  OvLinILU0SparsePrecond<double, int> ilu0;
  OvLinPCGSparseSolver<double, int> pcg;
  OvLinBICGSTABSparseSolver<double, int> bicgstab;
  OvLinGMRESSparseSolver<double, int> gmres;
  OvLinIterSparseSolver<double, int>* solvers[] = {&pcg, &bicgstab, &gmres};
  for (OvLinIterSparseSolver<double, int>* s : solvers) {
    // Identity goes first, while nothing is attached, so that an empty slot afterwards proves the
    // refusal.
    s->SetPreconditioner(&identity, true);
    EXPECT_FALSE(s->IsPrecondExist());
    s->SetPreconditioner(&jacobi, true);
    EXPECT_EQ(s->GetPrecondType(), OvPreCondType::Jacobi);
    // The kinds differ in their answer to ILU0, so the result is tested after the loop. A solver
    // that refuses it still holds the Jacobi attached one step earlier.
    s->SetPreconditioner(&ilu0, true);
  }
  EXPECT_EQ(pcg.GetPrecondType(), OvPreCondType::Jacobi);  // refused: not symmetric
  EXPECT_EQ(bicgstab.GetPrecondType(), OvPreCondType::ILU0);
  EXPECT_EQ(gmres.GetPrecondType(), OvPreCondType::ILU0);
  // Asks the symmetry question directly and gets the same answers as the attach calls: no for PCG,
  // yes for GMRES.
  EXPECT_FALSE(pcg.CheckPrecondSymMatch(&ilu0));
  EXPECT_TRUE(gmres.CheckPrecondSymMatch(&ilu0));
}

TEST(SolverHandle, PcgConstructedWithIlu0KeepsIt) {
  OvLinILU0SparsePrecond<double, int> ilu0;
  // The constructor attaches without applying the symmetry refusal, unlike SetPreconditioner with
  // true, which leaves a PCG solver without ILU0.
  OvLinPCGSparseSolver<double, int> pcg(&ilu0);
  EXPECT_TRUE(pcg.IsPrecondExist());
  EXPECT_EQ(pcg.GetPrecondType(), OvPreCondType::ILU0);

  const ovtest::CsrArrays sys = ovtest::Laplacian2D(10);
  OvCSRMatrix<double, int> A = sys.As<OvCSRMatrix<double, int>>();
  OvDenseVector<double> b(sys.rhs), x(static_cast<OvUInt64>(sys.rows), 0.0);
  ovtest::CoutCapture capture;
  EXPECT_EQ(pcg.OvSolve(A, b, x), OvStatus::Success);
  // The printed line shows that the solve took the preconditioned path and did not just ignore the
  // attached ILU0.
  EXPECT_NE(capture.str().find("start to iterations with preconditioned ViZuzaro..."), std::string::npos);
  // Nothing here calls compute on ilu0, so the solve itself must have factorised it, and the
  // result is visible through the caller's own handle.
  EXPECT_TRUE(ilu0.IsFactorized());
}

TEST(SolverHandle, NullOperatorSetsThirtyFour) {
  OvLinPCGSparseSolver<double, int> solver;
  solver.SetSpmvOp(nullptr);
  // The refusal is read from the error flag, which is where a caller of this setter has to look.
  EXPECT_EQ(solver.GetErrFlag(), OvStatus::InvalidInput);
}

TEST(SolverHandle, RestartNumbers) {
  OvLinBICGSTABSparseSolver<double, int> bicgstab;
  OvLinGMRESSparseSolver<double, int> gmres;
  EXPECT_EQ(gmres.GetRestartNumber(), 30u);
  EXPECT_EQ(bicgstab.GetRestartNumber(), 30u);
  bicgstab.SetRestartNumber(5);  // the int form does nothing
  EXPECT_EQ(bicgstab.GetRestartNumber(), 30u);
  // The cast selects the unsigned overload, the one that takes effect. A bare 5 would bind to the
  // int form again.
  bicgstab.SetRestartNumber(OvUInt64(5));
  EXPECT_EQ(bicgstab.GetRestartNumber(), 5u);
  bicgstab.SetRestartNumber(OvUInt64(0));  // accepted without a test
  EXPECT_EQ(bicgstab.GetRestartNumber(), 0u);
  // Moves away from the default of 30 first, so that the ignored zero below is seen to keep the
  // current value and not to restore the default.
  gmres.SetRestartNumber(OvUInt64(12));
  EXPECT_EQ(gmres.GetRestartNumber(), 12u);
  gmres.SetRestartNumber(OvUInt64(0));  // ignored: it could not size the work arrays
  EXPECT_EQ(gmres.GetRestartNumber(), 12u);
}

TEST(SolverHandle, ConstructorChecks) {
  // Each row holds a lambda, so the failing constructor runs inside the check macro and not while
  // the table is built. In the four-argument forms the numbers are step limit, thread count and
  // restart number: 100, 1, -3 fails on the restart number, and 10, 0, 30 on the thread count.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"restartNumber > 0 && \"Invalid Negative Input!\"",
       [] { OvLinGMRESSparseSolver<double, int> s(nullptr, OvUInt64(0)); }},
      {"restartNumber > 0 && \"Invalid Negative Input!\"",
       [] { OvLinBICGSTABSparseSolver<double, int> s(nullptr, 100, 1, -3); }},
      {"maxIterStep > 0 && numThreads > 0 && \"Invalid Negative Input!\"",
       [] { OvLinPCGSparseSolver<double, int> s(nullptr, 0, 1); }},
      {"maxIterStep > 0 && numThreads > 0 && \"Invalid Negative Input!\"",
       [] { OvLinGMRESSparseSolver<double, int> s(nullptr, 10, 0, 30); }},
  };
  for (const auto& c : cases) {
    EXPECT_OV_CHECK(c.second(), c.first);
  }
}

TEST(SolverHandle, CopiesShareOneCore) {
  // Allocated on the heap so that it can be destroyed before the copies that share its core.
  OvLinPCGSparseSolver<double, int>* original = new OvLinPCGSparseSolver<double, int>();
  OvLinPCGSparseSolver<double, int> copy(*original);
  OvLinPCGSparseSolver<double, int> assigned;
  assigned = *original;
  original->SetMaxIterationStep(77);
  EXPECT_EQ(copy.GetMaxIterationStep(), 77u);
  EXPECT_EQ(assigned.GetMaxIterationStep(), 77u);
  delete original;  // the core lives on in the copies

  const ovtest::CsrArrays sys = ovtest::Laplacian2D(8);
  OvCSRMatrix<double, int> A = sys.As<OvCSRMatrix<double, int>>();
  OvDenseVector<double> b(sys.rhs), x(static_cast<OvUInt64>(sys.rows), 0.0);
  ovtest::CoutCapture capture;
  EXPECT_EQ(copy.OvSolve(A, b, x), OvStatus::Success);
  // The assigned handle never solved anything. Its step count and error match because the results
  // are stored in the shared core.
  EXPECT_EQ(assigned.GetIterStep(), copy.GetIterStep());
  EXPECT_EQ(assigned.GetError(), copy.GetError());
}

TEST(SolverHandle, MovedFromArgumentsAreRefusedWithThirtyFour) {
  const ovtest::CsrArrays sys = ovtest::Laplacian2D(4);
  OvCSRMatrix<double, int> A = sys.As<OvCSRMatrix<double, int>>();
  OvDenseVector<double> b(sys.rhs), x(static_cast<OvUInt64>(sys.rows), 0.0);
  OvLinPCGSparseSolver<double, int> solver;

  // Leaves A moved-from on purpose while b and x stay valid, so the next refusal can only come
  // from the matrix.
  OvCSRMatrix<double, int> movedA(std::move(A));
  EXPECT_EQ(solver.OvSolve(A, b, x), OvStatus::InvalidInput);
  EXPECT_EQ(solver.GetErrFlag(), OvStatus::InvalidInput);
  // From here the matrix is valid and b is the moved-from one. The calls below pass it as
  // right-hand side, as initial guess, and to the form that takes no matrix.
  OvDenseVector<double> movedB(std::move(b));
  EXPECT_EQ(solver.OvSolve(movedA, b, x), OvStatus::InvalidInput);
  EXPECT_EQ(solver.OvSolveWithGuess(movedA, movedB, b, x), OvStatus::InvalidInput);
  EXPECT_EQ(solver.OvSolve(movedA, b, x, true), OvStatus::InvalidInput);
  EXPECT_EQ(solver.OvSolve(b, x), OvStatus::InvalidInput);
}

TEST(PrecondHandle, RelaxCoeffPerKind) {
  OvLinJacobiSparsePrecond<double, int> jacobi;
  OvLinSSORSparsePrecond<double, int> ssor;
  ovtest::CoutCapture capture;
  jacobi.SetRelaxCoeff(1.5);
  ssor.SetRelaxCoeff(2.5);  // outside (0, 2): the factor becomes 0.9
  // Neither setter prints anything, not even when it replaces an out-of-range factor.
  EXPECT_EQ(capture.str(), "");
}

TEST(PrecondHandle, CopiesShareTheFactorisation) {
  const ovtest::CsrArrays sys = ovtest::Laplacian2D(5);
  OvCSRMatrix<double, int> A = sys.As<OvCSRMatrix<double, int>>();
  OvLinILU0SparsePrecond<double, int>* first = new OvLinILU0SparsePrecond<double, int>();
  OvLinILU0SparsePrecond<double, int> second(*first);
  OvLinILU0SparsePrecond<double, int> third;
  third = second;
  EXPECT_FALSE(second.IsFactorized());
  // Computes through one handle after the others were made. They report factors as well, because
  // the factorisation is kept in the shared core and not in the handle.
  first->compute(A);
  EXPECT_TRUE(second.IsFactorized());
  EXPECT_TRUE(third.IsFactorized());
  delete first;
  OvCSRMatrix<double, int> L, U;
  third.GetLowerFactor(L);
  third.GetUpperFactor(U);
  // A grid of 5 by 5 points gives 25 unknowns, hence factors of 25 rows and columns, still
  // readable after the handle that computed them is deleted.
  EXPECT_EQ(L.rows(), 25u);
  EXPECT_EQ(U.cols(), 25u);
}

TEST(PrecondHandle, FactorsBeforeComputeAreEmpty) {
  OvLinILU0SparsePrecond<double, int> ilu0;
  OvCSRMatrix<double, int> L;
  // Asking for a factor too early is no error: the target becomes a 0 by 0 matrix.
  ilu0.GetLowerFactor(L);
  EXPECT_EQ(L.rows(), 0u);
  EXPECT_EQ(L.cols(), 0u);
}

// One handle of every preconditioner kind.
struct EveryKind {
  // The members are held by value, so the pointer tables in the tests below stay valid as long as
  // their EveryKind object lives.
  OvLinIdentitySparsePrecond<double, int> identity;
  OvLinJacobiSparsePrecond<double, int> jacobi;
  OvLinGSSparsePrecond<double, int> gs;
  OvLinSGSSparsePrecond<double, int> sgs;
  OvLinSORSparsePrecond<double, int> sor;
  OvLinSSORSparsePrecond<double, int> ssor;
  OvLinILU0SparsePrecond<double, int> ilu0;
  OvLinILUTSparsePrecond<double, int> ilut;
};

TEST(PrecondHandle, SymmetryAndTypeCodes) {
  EveryKind k;
  const std::pair<OvLinSparsePrecond<double, int>*, bool> kinds[] = {
      {&k.identity, true}, {&k.jacobi, true}, {&k.gs, false},   {&k.sgs, true},
      {&k.sor, false},     {&k.ssor, true},   {&k.ilu0, false}, {&k.ilut, false}};
  for (const auto& kind : kinds) {
    EXPECT_EQ(kind.first->IsSymmetry(), kind.second) << static_cast<int>(kind.first->GetPrecondType());
    // The numeric codes carry the symmetry: the symmetric kinds lie below 20 and the others at 20
    // or above. A new kind has to keep this agreement.
    EXPECT_EQ(static_cast<int>(kind.first->GetPrecondType()) < 20, kind.second);
  }
}

TEST(PrecondHandle, SolveBeforeComputeReturnsTwentySevenExceptIdentity) {
  EveryKind k;
  OvLinSparsePrecond<double, int>* kinds[] = {&k.jacobi, &k.gs, &k.sgs, &k.sor, &k.ssor, &k.ilu0, &k.ilut};
  // The -5.0 is a marker: finding it unchanged after a refused solve shows that the result vector
  // was not written.
  OvDenseVector<double> rhs(3, 1.0), res(3, -5.0);
  ovtest::CoutCapture capture;
  for (OvLinSparsePrecond<double, int>* kind : kinds) {
    EXPECT_EQ(kind->solve(rhs, res),
              OvStatus::PrecondNotComputed) << static_cast<int>(kind->GetPrecondType());
    EXPECT_EQ(res[0], -5.0);
  }
  // Identity is left out of the table because it has nothing to compute, so a solve without
  // preparation must not report that state.
  EXPECT_NE(k.identity.solve(rhs, res), OvStatus::PrecondNotComputed);
}

TEST(PrecondHandle, BaseVectorSolveChecksSizes) {
  OvLinJacobiSparsePrecond<double, int> jacobi;
  OvLinSparsePrecond<double, int>& base = jacobi;
  OvDenseVector<double> rhs(3, 1.0), res(2, 0.0);
  try {
    // The qualified name bypasses any override and runs the base class's own solve on the Jacobi
    // object. Sizes 3 and 2 then trip its check.
    base.OvLinSparsePrecond<double, int>::solve(rhs, res);
    ADD_FAILURE() << "no failure";
  } catch (const OvCheckFailure& e) {
    EXPECT_EQ(e.message(), "the result vector size doesn't matches");
  }
}

TEST(PrecondHandle, BackwardSweepsAreReachable) {
  const ovtest::CsrArrays sys = ovtest::Laplacian2D(4);
  OvCSRMatrix<double, int> A = sys.As<OvCSRMatrix<double, int>>();
  OvLinGSSparsePrecond<double, int> gs;
  OvLinSORSparsePrecond<double, int> sor;
  // The factor must be 1 for the comparison at the end to hold, since any other value gives a
  // different sweep.
  sor.SetRelaxCoeff(1.0);
  gs.compute(A);
  sor.compute(A);
  OvDenseVector<double> rhs(sys.rhs), a(static_cast<OvUInt64>(sys.rows), 0.0), c(static_cast<OvUInt64>(sys.rows), 0.0);
  // Both sweeps get the same right-hand side and start from zero vectors, so their results can be
  // compared entry by entry.
  EXPECT_EQ(gs.bsolve(rhs, a), OvStatus::Success);
  EXPECT_EQ(sor.bsolve(rhs, c), OvStatus::Success);
  // SOR with factor 1 is Gauss-Seidel.
  for (int i = 0; i < sys.rows; ++i) EXPECT_NEAR(a[i], c[i], 1e-14);
}

}  // namespace
