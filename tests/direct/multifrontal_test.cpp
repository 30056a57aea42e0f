// OvMultiFontalSolver over sequential MUMPS: symmetric and general fixtures, the stage lines,
// the status codes with their texts, refused input, and the instance's lifecycle.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvCOOMatrix.h"
#include "OvCSRMatrix.h"
#include "OvCheckFailure.h"
#include "OvDenseVector.h"
#include "OvMultiFontalSolver.h"
#include "direct/direct_fixtures.h"
#include "vizuzaro/ovlindirectsolver/ovmultifrontalsolvercore.h"

namespace {

using ORVANE::Matrix::OvCheckFailure;
using ORVANE::Matrix::OvMultiFontalSolver;
using ORVANE::Matrix::OvMumpsInputType;
using ovtest::Coo;
using ovtest::DenseMatrix;
using Solver = OvMultiFontalSolver<double, int>;

// The reference points into the object behind `pimpl`, so use it only while a solver still holds
// that object. The tests read the MUMPS instance, the symmetry and the ready state through it.
const auto& CoreOf(const Solver& s) { return *s.pimpl->core; }

// Passes the one-based arrays as they are and returns the status: 1 for success, 60 for refused
// input or a failed factorisation. `Coo` is taken non-const because the call gets mutable pointers
// from its vectors.
int Compute(const Solver& s, Coo& c) {
  return s.compute(c.a.data(), c.irn.data(), c.jcn.data(), c.n, 0, c.nz());
}

// `format` must hold exactly one %d. Text beyond 255 characters would be cut off by snprintf.
std::string Format(const char* format, int value) {
  char text[256];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The stage lines of a successful compute, with the figures MUMPS left in the instance.
std::string ComputeStages(const Solver& s, int nz) {
  // MUMPS numbers INFO from one, so info[4] here is INFO(5). The figures are read back from the
  // instance under test: the comparison fixes the wording and order of the lines, not the size of
  // the numbers. Call this only after a successful compute.
  const int* info = CoreOf(s).Instance().info;
  return std::string("\n\nMumps: Mumps Sparse Solver\nNumber of processors = 1\n") +
         "\nMumps: Analyse completed\n" +
         Format("Estimated maximum front size on the processor: %d\n", info[4]) +
         Format("Estimated size of all working space to run the numerical phases: %dMB\n", info[14]) +
         Format("Estimated integer space for factors: %d\n", info[3]) +
         "\nMumps: Decomposition completed\n" +
         Format("Number of nonzeros in factors  = %d\n", info[26]) +
         Format("Number of nonzeros in Sparse matrix: %d\n", nz) +
         Format("Size of integer space to store the factor matrices: %d\n", info[9]) +
         Format("Order of the largest frontal matrix processed on the processor: %d\n", info[10]) +
         Format("Memory effectively used during factorization: %dMB\n", info[21]);
}

struct FixtureCase {
  const char* name;
  int inputType;  // -1: left as constructed
  bool lowerTriangle;
  DenseMatrix (*matrix)();
  // The symmetry the core must report after compute: 1 when only the lower triangle is handed over
  // as positive definite, 0 for a general matrix.
  int sym;
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

class MultifrontalFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(MultifrontalFixtures, SolvesAndPrintsItsStages) {
  const FixtureCase c = GetParam();
  const DenseMatrix A = c.matrix();
  Coo coo = ovtest::ToCoo(A, c.lowerTriangle);
  Solver solver;
  // With -1 the setter is not called at all, so that case tests the type a new solver starts with,
  // which must behave as general (Sym 0).
  if (c.inputType != -1) solver.setMatInputType(static_cast<OvMumpsInputType>(c.inputType));
  // Capturing has to begin before compute, which prints the first stages. The single Take after
  // Solve then returns the lines of both calls in order.
  ovtest::CapturedOutput out;
  ASSERT_EQ(Compute(solver, coo), 1);
  EXPECT_EQ(CoreOf(solver).Sym(), c.sym);
  const std::vector<double> b = ovtest::RightHandSide(A.n);
  // Solve overwrites its argument with the solution, so `b` is kept apart for the residual.
  std::vector<double> x = b;
  ASSERT_EQ(solver.Solve(x.data()), 1);
  const std::string solveStage =
      "\nMumps: Solution completed\n" +
      Format("Effective size of all working space to run the solution phase = %dMB\n",
             CoreOf(solver).Instance().info[25]);
  EXPECT_EQ(out.Take(), ComputeStages(solver, coo.nz()) + solveStage);
  EXPECT_LT(ovtest::RelativeResidual(A, x, b), 1e-12);
  EXPECT_EQ(solver.GetErrFlag(), 1);
  EXPECT_EQ(solver.GetErrorText(), "");
}

// A positive definite matrix goes in as one triangle because MUMPS adds up entries it regards as
// duplicates: in symmetric mode (i, j) and (j, i) would be summed and double the off-diagonal
// values. The general type needs both triangles, even for a matrix that happens to be symmetric.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, MultifrontalFixtures,
    ::testing::Values(FixtureCase{"SpdLowerTriangle", 1, true, ovtest::Spd, 1},
                      FixtureCase{"NonsymmetricDefaultType", -1, false, ovtest::Nonsymmetric, 0},
                      FixtureCase{"SymmetricIndefiniteInFull", 0, false, ovtest::SymmetricIndefinite, 0}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.name); });

TEST(Multifrontal, NumericallySingularMatrixGives60WithItsText) {
  DenseMatrix A(2);
  // Eliminating the first row leaves 1 - 1 * 1 = 0 as the second pivot. The pattern itself is
  // sound, so analysis completes and the failure comes in the factorisation, as the two searches
  // of the output check.
  A(0, 0) = A(0, 1) = A(1, 0) = A(1, 1) = 1.0;
  Coo coo = ovtest::ToCoo(A, false);
  Solver solver;
  ovtest::CapturedOutput out;
  EXPECT_EQ(Compute(solver, coo), 60);
  const std::string text = out.Take();
  EXPECT_NE(text.find("Mumps: Analyse completed"), std::string::npos);
  EXPECT_EQ(text.find("Mumps: Decomposition completed"), std::string::npos);
  EXPECT_EQ(solver.GetErrorText(), "Numerically singular matrix ");
  EXPECT_EQ(solver.GetErrFlag(), 60);
  std::vector<double> b{1.0, 2.0};
  // A failed factorisation leaves nothing to solve with, so the status changes from 60 to 61 and
  // the right-hand side keeps its values.
  EXPECT_EQ(solver.Solve(b.data()), 61);
  EXPECT_EQ(b, (std::vector<double>{1.0, 2.0}));
}

TEST(Multifrontal, SolveBeforeComputeGives61WithoutMumps) {
  Solver solver;
  std::vector<double> b{1.0, 2.0};
  ovtest::CapturedOutput out;
  EXPECT_EQ(solver.Solve(b.data()), 61);
  EXPECT_EQ(out.Take(), "");
  EXPECT_EQ(solver.GetErrFlag(), 61);
  EXPECT_EQ(solver.GetErrorText(), "The matrix is not factorized");
  EXPECT_FALSE(CoreOf(solver).IsReady());
  // The vector overload is checked through GetErrFlag. With no matrix held there is no size to
  // compare, so the outcome is status 61 and not the size exception.
  ORVANE::Matrix::OvDenseVector<double> v(2, 1.0);
  solver.Solve(v);
  EXPECT_EQ(solver.GetErrFlag(), 61);
}

// Entries that MUMPS would drop or read past: refused with 60 and a text before any stage.
struct RefusedCase {
  const char* name;
  // Damages one aspect of a valid coordinate matrix in place before it reaches the solver.
  void (*mend)(Coo&);
  const char* text;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class MultifrontalRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MultifrontalRefused, BeforeAnalysis) {
  Coo coo = ovtest::ToCoo(ovtest::Spd(), false);
  GetParam().mend(coo);
  Solver solver;
  ovtest::CapturedOutput out;
  EXPECT_EQ(Compute(solver, coo), 60);
  // Even the banner that opens a normal compute is absent, which shows that the indices are
  // checked before any stage is announced.
  EXPECT_EQ(out.Take(), "");
  EXPECT_EQ(solver.GetErrorText(), GetParam().text);
  EXPECT_FALSE(CoreOf(solver).IsReady());
}

// The fixture is a 6 x 6 grid, hence the range 1..36. Entry numbers in the texts count from one:
// jcn[4] is reported as entry 5 and irn[2] as entry 3. Shifting every index down turns the first
// entry (1, 1) into (0, 0), so entry 1 is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, MultifrontalRefused,
    ::testing::Values(
        RefusedCase{"ZeroBased", [](Coo& c) { for (int& r : c.irn) --r; for (int& j : c.jcn) --j; },
                    "Index of entry 1 is out of range 1..36"},
        RefusedCase{"ColumnBeyondN", [](Coo& c) { c.jcn[4] = 37; }, "Index of entry 5 is out of range 1..36"},
        RefusedCase{"NegativeRow", [](Coo& c) { c.irn[2] = -1; }, "Index of entry 3 is out of range 1..36"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(Multifrontal, SparseInterfaceTakesOnlyACoordinateMatrix) {
  const DenseMatrix A = ovtest::Spd();
  // Only the lower triangle is built, to match the positive definite type set below.
  Coo coo = ovtest::ToCoo(A, true);
  Solver solver;
  solver.setMatInputType(ORVANE::Matrix::OvMumpsSPD);
  ORVANE::Matrix::OvCOOMatrix<double, int> M;
  M.SetFromVectors(coo.irn.data(), coo.jcn.data(), coo.a.data(), A.n, A.n, coo.nz());
  ovtest::CapturedOutput out;
  solver.compute(M);
  EXPECT_EQ(solver.GetErrFlag(), 1);
  const std::vector<double> b = ovtest::RightHandSide(A.n);
  ORVANE::Matrix::OvDenseVector<double> x(b);
  solver.Solve(x);
  EXPECT_EQ(solver.GetErrFlag(), 1);
  EXPECT_LT(ovtest::RelativeResidual(A, std::vector<double>(x.data(), x.data() + A.n), b), 1e-12);

  // Length 3 against order 36 must throw OvCheckFailure; unlike the numerical failures, this is
  // not reported as a status.
  ORVANE::Matrix::OvDenseVector<double> wrong(3, 1.0);
  try {
    solver.Solve(wrong);
    ADD_FAILURE() << "a vector of the wrong size was accepted";
  } catch (const OvCheckFailure& e) {
    EXPECT_EQ(e.message(), "The vector size does not match the matrix size");
  }

  // A valid zero-based CSR matrix, diag(2, 3). Its contents give no ground for refusal, so status
  // 60 can only come from the storage format.
  std::vector<int> rowStart{0, 1, 2}, col{0, 1};
  std::vector<double> val{2.0, 3.0};
  ORVANE::Matrix::OvCSRMatrix<double, int> csr(2, 2, 2, rowStart.data(), col.data(), val.data());
  solver.compute(csr);
  // Ends the capture so that later messages reach the real standard output.
  out.Take();
  EXPECT_EQ(solver.GetErrFlag(), 60);
  EXPECT_EQ(solver.GetErrorText(), "The multifrontal solver takes a coordinate matrix only");
  EXPECT_FALSE(CoreOf(solver).IsReady());
  std::vector<double> rhs(A.n, 1.0);
  EXPECT_EQ(solver.Solve(rhs.data()), 61);  // the earlier factorisation is gone
}

TEST(Multifrontal, InputTypeSelectsTheSymmetryOfTheNextCompute) {
  const DenseMatrix A = ovtest::Spd();
  Coo lower = ovtest::ToCoo(A, true), full = ovtest::ToCoo(A, false);
  Solver solver;
  ovtest::CapturedOutput out;
  solver.setMatInputType(ORVANE::Matrix::OvMumpsSPD);
  ASSERT_EQ(Compute(solver, lower), 1);
  EXPECT_EQ(CoreOf(solver).Sym(), 1);
  // 5 is expected to leave the earlier choice in force, so the lower triangle is still the right
  // input and Sym stays 1.
  solver.setMatInputType(static_cast<OvMumpsInputType>(5));
  ASSERT_EQ(Compute(solver, lower), 1);
  EXPECT_EQ(CoreOf(solver).Sym(), 1);
  solver.setMatInputType(ORVANE::Matrix::OvMumpsGeneral);
  // The general type needs the full matrix: with the lower triangle alone MUMPS would factorise a
  // triangular matrix, which is a different system.
  ASSERT_EQ(Compute(solver, full), 1);
  EXPECT_EQ(CoreOf(solver).Sym(), 0);
  out.Take();
}

TEST(Multifrontal, SecondComputeReplacesTheFactorisationAndCopiesShareIt) {
  const DenseMatrix first = ovtest::Spd(), second = ovtest::Nonsymmetric();
  Coo c1 = ovtest::ToCoo(first, false), c2 = ovtest::ToCoo(second, false);
  Solver solver;
  // The copy is made before any compute, so a result seen through both objects must come from
  // shared state and not from factors copied along.
  Solver copy(solver);
  ovtest::CapturedOutput out;
  ASSERT_EQ(Compute(solver, c1), 1);
  ASSERT_EQ(Compute(copy, c2), 1);
  const std::vector<double> b = ovtest::RightHandSide(second.n);
  std::vector<double> x = b;
  // The factorisation was made through `copy` but is used through `solver`. Both matrices have
  // order 36, so a stale first factorisation would still run; the residual against `second` is
  // what exposes it.
  ASSERT_EQ(solver.Solve(x.data()), 1);
  out.Take();
  EXPECT_LT(ovtest::RelativeResidual(second, x, b), 1e-12);
  EXPECT_EQ(copy.pimpl, solver.pimpl);
}

}  // namespace
