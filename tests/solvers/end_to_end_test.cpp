// Every solver with every preconditioner it accepts, created by name through the factory, on an
// SPD and a nonsymmetric system; each answer is checked by an independently computed residual.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "solvers_support.h"

using namespace ORVANE::Matrix;
using ovtest::CsrArrays;

namespace {

struct Combination {
  std::string solver;
  std::string precond;  // empty: none attached
  bool symmetric;       // the SPD fixture (else the nonsymmetric one)
};

std::string NameOf(const Combination& c) {
  return c.solver + "_" + (c.precond.empty() ? std::string("NONE") : c.precond) +
         (c.symmetric ? "_spd" : "_nonsym");
}
std::string Name(const testing::TestParamInfo<Combination>& info) { return NameOf(info.param); }
void PrintTo(const Combination& c, std::ostream* os) { *os << NameOf(c); }

std::vector<Combination> AllCombinations() {
  std::vector<Combination> all;
  const std::vector<std::string> symmetric = {"", "IDENTITY", "JACOBI", "SGS", "SSOR"};
  const std::vector<std::string> every = {"", "IDENTITY", "JACOBI", "GS", "SGS", "SOR", "SSOR", "ILU0", "ILUT"};
  for (const auto& p : symmetric) all.push_back({"OVPCG", p, true});
  // ILU0 of a symmetric matrix is a symmetric preconditioner in effect; PCG takes it unchecked.
  all.push_back({"OVPCG", "ILU0", true});
  for (const std::string solver : {"OVBICGSTAB", "OVGMRES"}) {
    for (const auto& p : every) {
      all.push_back({solver, p, true});
      all.push_back({solver, p, false});
    }
  }
  return all;
}

class EndToEnd : public testing::TestWithParam<Combination> {};

TEST_P(EndToEnd, SolvesToTheRequestedTolerance) {
  const Combination& c = GetParam();
  const CsrArrays sys = c.symmetric ? ovtest::Laplacian2D(30) : ovtest::ConvectionDiffusion2D(30, 2.0);
  OvCSRMatrix<double, int> A = sys.As<OvCSRMatrix<double, int>>();
  OvDenseVector<double> b(sys.rhs);
  OvDenseVector<double> x(static_cast<OvUInt64>(sys.rows), 0.0);

  OvLinIterSparseFactory<double, int> factory;
  OvLinIterSparseSolver<double, int>* solver = factory.CreateSolver(c.solver);
  ASSERT_NE(solver, nullptr);
  if (!c.precond.empty()) {
    OvLinSparsePrecond<double, int>* precond = factory.CreatePrecond(c.precond);
    ASSERT_NE(precond, nullptr);
    solver->SetPreconditioner(precond, false);
    EXPECT_EQ(solver->IsPrecondExist(), true);
  }
  solver->SetTolerance(1e-10, true);

  int status = 0;
  {
    ovtest::CoutCapture capture;
    status = solver->OvSolve(A, b, x);
  }
  EXPECT_EQ(status, OvStatus::Success);
  EXPECT_EQ(solver->GetErrFlag(), OvStatus::Success);
  EXPECT_GT(solver->GetIterStep(), 0u);
  EXPECT_LT(sys.RelativeResidual(x.data()), 1e-8);
}

INSTANTIATE_TEST_SUITE_P(AllSolversAndPreconditioners, EndToEnd, testing::ValuesIn(AllCombinations()), Name);

// The normalising solve scales the system but returns the solution of the original one.
TEST(EndToEndNormalized, ScaledSolveGivesTheOriginalSolution) {
  CsrArrays sys = ovtest::ConvectionDiffusion2D(20, 1.0);
  for (int i = 0; i < sys.rows; ++i) {
    // Row and column scaling by s_i keeps the matrix nonsymmetric with a varying diagonal.
    for (int p = sys.rowStart[i]; p < sys.rowStart[i + 1]; ++p)
      sys.values[p] *= (1.0 + 0.01 * (i % 7)) * (1.0 + 0.01 * (sys.colIndex[p] % 7));
  }
  OvCSRMatrix<double, int> A = sys.As<OvCSRMatrix<double, int>>();
  OvDenseVector<double> b(sys.rhs);
  OvDenseVector<double> x(static_cast<OvUInt64>(sys.rows), 0.0);

  OvLinGMRESSparseSolver<double, int> solver;
  OvLinJacobiSparsePrecond<double, int> jacobi;
  solver.SetPreconditioner(&jacobi, true);
  solver.SetTolerance(1e-11, true);
  ovtest::CoutCapture capture;
  EXPECT_EQ(solver.OvSolve(A, b, x, true), OvStatus::Success);
  EXPECT_TRUE(solver.IsEquNormalized());
  EXPECT_LT(sys.RelativeResidual(x.data()), 1e-8);
}

}  // namespace

// The singular and the indefinite model problems. PCG from zero keeps its iterates orthogonal to
// the kernel of the singular graph Laplacian, so it finds the chosen solution itself; full GMRES
// solves the indefinite shifted Laplacian, which has one solution.
TEST(EndToEndModelProblems, SingularAndIndefiniteSystemsGiveTheChosenSolution) {
  struct Case {
    const char* name;
    CsrArrays sys;
    OvLinIterSparseSolver<double, int>* solver;
  };
  OvLinPCGSparseSolver<double, int> pcg;
  OvLinGMRESSparseSolver<double, int> gmres(nullptr, 1000, 1, 200);
  const Case cases[] = {{"singular", ovtest::SingularLaplacian2D(12), &pcg},
                        {"indefinite", ovtest::ShiftedLaplacian2D(12, 1.0), &gmres}};
  for (const Case& c : cases) {
    OvCSRMatrix<double, int> A = c.sys.As<OvCSRMatrix<double, int>>();
    OvDenseVector<double> b(c.sys.rhs), x(static_cast<OvUInt64>(c.sys.rows), 0.0);
    c.solver->SetTolerance(1e-12, true);
    ovtest::CoutCapture capture;
    EXPECT_EQ(c.solver->OvSolve(A, b, x), OvStatus::Success) << c.name;
    EXPECT_LT(c.sys.RelativeResidual(x.data()), 1e-10) << c.name;
    for (int i = 0; i < c.sys.rows; ++i)
      EXPECT_NEAR(x.data()[i], c.sys.solution[i], 1e-8) << c.name << " " << i;
  }
}
