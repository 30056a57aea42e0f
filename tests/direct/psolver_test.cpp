// OvPSolver: the report, the status and error texts, the lifecycle and shared copies.

#include <omp.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvCheckFailure.h"
#include "OvPSolver.h"
#include "direct/direct_fixtures.h"
#include "vizuzaro/ovlindirectsolver/ovpsolvercore.h"

namespace {

using ORVANE::Matrix::OvPsolverInputType;
using ORVANE::Matrix::OvPSolver;
using ovtest::Csr;
using ovtest::DenseMatrix;

// Drives OvPSolver through factorize and backSubstitute on small fixture matrices and checks the
// return codes, the printed report and the stored error state. CoreOf reaches through the pimpl to
// the core, so a test can tell an analysed solver from a factorised one. backSubstitute needs an
// earlier successful factorize and overwrites the right-hand side with the solution, which is why
// tests keep a copy of b. Tests that factorize hold a CapturedOutput, because factorisation
// prints.
const auto& CoreOf(const OvPSolver<double, int>& s) { return *s.pimpl->core; }

// Restores OpenMP's team size, which constructing a solver changes.
class PSolverTest : public ::testing::Test {
 protected:
  void TearDown() override { omp_set_num_threads(m_threads); }
  // Read while GoogleTest builds the fixture object, which it does anew for each test before the
  // body runs, so this is the team size before a solver could change it.
  int m_threads = omp_get_max_threads();
};

// The entries 1, 2, ..., n are positive, so the matrix is positive definite. Without off-diagonals
// there is no fill: for n = 3 the matrix and its factor both have 3 nonzeros.
DenseMatrix Diagonal(int n) {
  DenseMatrix A(n);
  for (int i = 0; i < n; ++i) A(i, i) = 1.0 + i;
  return A;
}

// Expected text of one successful factorize. It carries its own leading blank lines, so the
// reports of successive calls can simply be concatenated.
std::string Report(int threads, int nnz, long factorNnz, long mflops) {
  char text[512];
  std::snprintf(text, sizeof text,
                "\n\nPARDISO: Intel Sparse Solver\nNumber of threads : %d\n"
                "\nPARDISO: Decomposition completed\n"
                "Number of nonzeros in Sparse matrix  = %d\n"
                "Number of nonzeros in factors  = %ld\n"
                "Number of factorization MFLOPS = %ld\n",
                threads, nnz, factorNnz, mflops);
  return text;
}

TEST_F(PSolverTest, ReportMatchesByteForByteAndSecondFactorisationPrintsFreshFigures) {
  OvPSolver<double, int> solver;
  const int threads = omp_get_max_threads();
  // The flag true keeps one triangle only; that is why the full 3 by 3 matrix below counts 6
  // nonzeros and not 9.
  Csr diag = ovtest::ToCsr(Diagonal(3), true);
  ovtest::CapturedOutput out;
  ASSERT_EQ(solver.factorize(diag.a.data(), diag.ia.data(), diag.ja.data(), 3, 3,
                             ORVANE::Matrix::OvPsolverRealSPD),
            1);
  // Diagonal 4 against a row sum of 1 + 1 off the diagonal: strictly dominant, hence positive
  // definite.
  DenseMatrix full(3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) full(i, j) = i == j ? 4.0 : 1.0;
  Csr dense = ovtest::ToCsr(full, true);
  // The count 999 is deliberately wrong. The report must still say 6, so this overload has to take
  // the number from the arrays; other tests pass 0 here.
  ASSERT_EQ(solver.factorize(dense.a, dense.ia, dense.ja, 3, 999, ORVANE::Matrix::OvPsolverRealSPD), 1);
  // One capture spans both calls. Figures that accumulated would show 9 in the second report
  // instead of 6.
  EXPECT_EQ(out.Take(), Report(threads, 3, 3, 0) + Report(threads, 6, 6, 0));
  EXPECT_EQ(solver.GetErrFlag(), 1);
  EXPECT_EQ(solver.GetErrorText(), "");
}

TEST_F(PSolverTest, ConstructionSetsTheTeamSizeToTheOpenMpMaximum) {
  omp_set_num_threads(1);
  OvPSolver<double, int> solver;
  // Entry 2 is the thread count that the report prints.
  EXPECT_EQ(CoreOf(solver).Iparm()[2], 1);
  EXPECT_EQ(omp_get_max_threads(), 1);
}

// Holds a function pointer rather than a matrix, so the matrix is built inside the test body and
// the parameter stays cheap to copy.
struct TypeCase {
  const char* name;
  OvPsolverInputType type;
  DenseMatrix (*matrix)();
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// shown as raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class PSolverTypes : public ::testing::TestWithParam<TypeCase> {
 protected:
  void TearDown() override { omp_set_num_threads(m_threads); }
  int m_threads = omp_get_max_threads();
};

TEST_P(PSolverTypes, SolvesManyRightHandSidesFromOneFactorisation) {
  const TypeCase c = GetParam();
  const DenseMatrix A = c.matrix();
  // The symmetric types 2 and -2 take one triangle. The other two need all entries, since mirrored
  // values may differ.
  const Csr csr = ovtest::ToCsr(A, c.type == 2 || c.type == -2);
  OvPSolver<double, int> solver;
  ovtest::CapturedOutput out;
  ASSERT_EQ(solver.factorize(csr.a.data(), csr.ia.data(), csr.ja.data(), csr.n, csr.nnz(), c.type), 1);
  out.Take();
  // The right-hand sides are b, 2b and 3b. A solve that damaged the factors would show up in a
  // later round.
  for (int k = 0; k < 3; ++k) {
    std::vector<double> b = ovtest::RightHandSide(A.n);
    for (double& v : b) v *= (k + 1);
    std::vector<double> x = b;
    ASSERT_EQ(solver.backSubstitute(csr.a, csr.ia, csr.ja, x.data(), csr.n), 1);
    EXPECT_LT(ovtest::RelativeResidual(A, x, b), 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, PSolverTypes,
    ::testing::Values(TypeCase{"Spd", ORVANE::Matrix::OvPsolverRealSPD, ovtest::Spd},
                      TypeCase{"SymmetricIndefinite", ORVANE::Matrix::OvPsolverRealSymIndefinite,
                               ovtest::SymmetricIndefinite},
                      TypeCase{"StructurallySymmetric", ORVANE::Matrix::OvPsolverRealStructSym,
                               ovtest::StructurallySymmetric},
                      TypeCase{"Nonsymmetric", ORVANE::Matrix::OvPsolverRealNonsym, ovtest::Nonsymmetric}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

TEST_F(PSolverTest, EmptySystemSucceedsSilentlyAndNegativeOrderIsInconsistent) {
  OvPSolver<double, int> solver;
  ovtest::CapturedOutput out;
  // Order 0 succeeds even with null arrays, and returns before analysis and before printing.
  EXPECT_EQ(solver.factorize(nullptr, nullptr, nullptr, 0, 0, ORVANE::Matrix::OvPsolverRealSPD), 1);
  EXPECT_FALSE(CoreOf(solver).IsAnalyzed());
  EXPECT_EQ(solver.factorize(nullptr, nullptr, nullptr, -3, 0, ORVANE::Matrix::OvPsolverRealSPD), 2);
  EXPECT_EQ(out.Take(), "");
  // The flag follows the latest call: the 2 replaces the 1 of the empty system.
  EXPECT_EQ(solver.GetErrFlag(), 2);
  EXPECT_EQ(solver.GetErrorText(), "Inconsistent input");
  EXPECT_FALSE(CoreOf(solver).IsAnalyzed());
}

TEST_F(PSolverTest, RejectedAnalysisLeavesTheSolverUnanalysed) {
  OvPSolver<double, int> solver;
  Csr csr = ovtest::ToCsr(ovtest::Spd(), false);  // lower entries for the SPD type
  ovtest::CapturedOutput out;
  EXPECT_EQ(solver.factorize(csr.a.data(), csr.ia.data(), csr.ja.data(), csr.n, csr.nnz(),
                             ORVANE::Matrix::OvPsolverRealSPD),
            2);
  // Only the header appears, since the lines about the decomposition belong to a factorisation
  // that never happened.
  EXPECT_EQ(out.Take(), "\n\nPARDISO: Intel Sparse Solver\nNumber of threads : " +
                            std::to_string(CoreOf(solver).Iparm()[2]) + "\n");
  EXPECT_EQ(solver.GetErrorText(), "Inconsistent input");
  EXPECT_FALSE(CoreOf(solver).IsAnalyzed());
}

TEST_F(PSolverTest, SingularMatrixFailsAfterAnalysisAndSolvesLeaveBUntouched) {
  OvPSolver<double, int> solver;
  Csr csr = ovtest::ToCsr(ovtest::SingularSymmetric(), true);
  ovtest::CapturedOutput out;
  EXPECT_EQ(solver.factorize(csr.a.data(), csr.ia.data(), csr.ja.data(), csr.n, csr.nnz(),
                             ORVANE::Matrix::OvPsolverRealSPD),
            2);
  out.Take();
  EXPECT_EQ(solver.GetErrorText(), "zero pivot, factorization or refinement problem");
  // Analysis works on the pattern, which is valid here; the zero pivot appears only in the numeric
  // phase. The solver therefore stays analysed but not factorised.
  EXPECT_TRUE(CoreOf(solver).IsAnalyzed());
  EXPECT_FALSE(CoreOf(solver).IsFactorized());
  std::vector<double> b(csr.n, 2.0);
  EXPECT_EQ(solver.backSubstitute(csr.a, csr.ia, csr.ja, b.data(), csr.n), 2);
  EXPECT_EQ(b, std::vector<double>(csr.n, 2.0));
  EXPECT_EQ(solver.GetErrFlag(), 2);
  // The refused solve replaces the zero-pivot text of the failed factorize.
  EXPECT_EQ(solver.GetErrorText(), "Inconsistent input");
}

TEST_F(PSolverTest, BackSubstituteBeforeFactorizeFailsAndLeavesBUntouched) {
  OvPSolver<double, int> solver;
  Csr csr = ovtest::ToCsr(ovtest::Spd(), true);
  std::vector<double> b(csr.n, 5.0);
  EXPECT_EQ(solver.backSubstitute(csr.a.data(), csr.ia.data(), csr.ja.data(), b.data(), csr.n), 2);
  EXPECT_EQ(b, std::vector<double>(csr.n, 5.0));
  EXPECT_EQ(solver.GetErrFlag(), 2);
  EXPECT_EQ(solver.GetErrorText(), "Inconsistent input");
}

// A complex type fails the layer's check; the factors of the earlier factorize stay releasable.
TEST_F(PSolverTest, ComplexTypeFailsTheCheckAndTheSolverStillReleases) {
  OvPSolver<double, int> solver;
  Csr csr = ovtest::ToCsr(ovtest::Spd(), true);
  ovtest::CapturedOutput out;
  ASSERT_EQ(solver.factorize(csr.a, csr.ia, csr.ja, csr.n, 0, ORVANE::Matrix::OvPsolverRealSPD), 1);
  try {
    // The check throws instead of returning a code, so the next line runs only if the type was
    // accepted. The destructor then runs at the end of the test, with the first factorisation
    // behind it.
    solver.factorize(csr.a, csr.ia, csr.ja, csr.n, 0, static_cast<OvPsolverInputType>(6));
    ADD_FAILURE() << "a complex matrix type was accepted";
  } catch (const ORVANE::Matrix::OvCheckFailure& e) {
    EXPECT_EQ(e.message(), "pardiso: complex matrix types are not supported");
  }
  out.Take();
}

TEST_F(PSolverTest, CopiesShareOneFactorisation) {
  const DenseMatrix A = ovtest::Nonsymmetric();
  Csr csr = ovtest::ToCsr(A, false);
  OvPSolver<double, int> solver;
  OvPSolver<double, int> other;
  ovtest::CapturedOutput out;
  ASSERT_EQ(solver.factorize(csr.a, csr.ia, csr.ja, csr.n, 0, ORVANE::Matrix::OvPsolverRealNonsym), 1);
  out.Take();
  OvPSolver<double, int> copy(solver);
  // This solver had a core of its own and never factorised, so the solve below can succeed only
  // through the shared one.
  other = solver;
  EXPECT_EQ(copy.pimpl, solver.pimpl);
  EXPECT_EQ(other.pimpl, solver.pimpl);
  const std::vector<double> b = ovtest::RightHandSide(A.n);
  std::vector<double> x = b;
  ASSERT_EQ(other.backSubstitute(csr.a, csr.ia, csr.ja, x.data(), csr.n), 1);
  EXPECT_LT(ovtest::RelativeResidual(A, x, b), 1e-12);
}

}  // namespace
