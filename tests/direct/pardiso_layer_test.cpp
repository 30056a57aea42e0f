// The pardiso routine of the MKL layer on its own: the four real matrix types on their fixtures,
// the phase order, the input checks, singular matrices, re-analysis and release.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvCheckFailure.h"
#include "direct/direct_fixtures.h"
#include "platform/ovmkl_pardiso.h"

namespace {

using ORVANE::Matrix::OvCheckFailure;
using ovtest::Csr;
using ovtest::DenseMatrix;

// One PARDISO handle with the controls the library's PARDISO solver uses.
struct Pardiso {
  // All 64 entries must be null before the first call, since PARDISO keeps its state behind them.
  // The tests read pt[0] as the sign of a live handle: null when empty or released, non-null after
  // analysis.
  void* pt[64] = {};
  int iparm[64] = {};
  int mtype;
  int error = 0;

  explicit Pardiso(int type) : mtype(type) {
    // Tells the routine to use the values set here instead of its own defaults, so it has to be
    // set for the other entries to count.
    iparm[0] = 1;
    iparm[1] = 2;
    iparm[2] = 1;
    // The solution replaces the right-hand side in `b`. With 0 it goes to `x`, and `b` must stay
    // as it was.
    iparm[5] = 1;
    // Allows at most two refinement steps; iparm[6] returns the number taken.
    iparm[7] = 2;
    iparm[9] = 13;
    iparm[10] = 1;
  }
  // Releases whatever the handle still holds, also after a failed assertion. Do not copy a
  // Pardiso: both copies would hold the same pointers and release them twice.
  ~Pardiso() { Call(-1, 0, nullptr, nullptr); }

  int Call(int phase, const Csr& A, double* b) { return Call(phase, A.n, &A, b); }
  int Call(int phase, int n, const Csr* A, double* b) {
    const int one = 1, zero = 0;
    // Order 0 and the negative order of one input case still need a valid length, so the buffer
    // has at least one element. It is local, so a solution written here when iparm[5] is 0 is
    // dropped.
    std::vector<double> x(n > 0 ? n : 1);
    ovmkl::pardiso(pt, &one, &one, &mtype, &phase, &n, A ? A->a.data() : nullptr,
                   A ? A->ia.data() : nullptr, A ? A->ja.data() : nullptr, nullptr, &one, iparm,
                   &zero, b, x.data(), &error);
    return error;
  }
  // Runs analysis (11) and then numerical factorisation (22), stopping at the first error so that
  // its code is the one returned. Neither phase has a right-hand side to solve for, hence the
  // dummy.
  int Factor(const Csr& A) {
    double dummy = 0;
    if (Call(11, A, &dummy) != 0) return error;
    return Call(22, A, &dummy);
  }
};

struct TypeCase {
  const char* name;
  int mtype;
  DenseMatrix (*matrix)();
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

// The symmetric types 2 and -2 take the upper triangle only; types 1 and 11 take the whole matrix.
bool Upper(int mtype) { return mtype == 2 || mtype == -2; }

class PardisoTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(PardisoTypes, SolvesItsFixtureAndReportsTheFactorisation) {
  const TypeCase c = GetParam();
  const DenseMatrix A = c.matrix();
  const Csr csr = ovtest::ToCsr(A, Upper(c.mtype));
  Pardiso p(c.mtype);
  // A negative value asks for the factorisation figures. The routine must overwrite both, because
  // a remaining -1 fails the bounds below.
  p.iparm[17] = p.iparm[18] = -1;
  ASSERT_EQ(p.Factor(csr), 0);
  EXPECT_GE(p.iparm[17], A.n);  // at least the diagonal
  EXPECT_GE(p.iparm[18], 0);
  const std::vector<double> b = ovtest::RightHandSide(A.n);
  std::vector<double> x = b;
  ASSERT_EQ(p.Call(33, csr, x.data()), 0);
  EXPECT_LT(ovtest::RelativeResidual(A, x, b), 1e-12);
  // The step count cannot exceed the two allowed through iparm[7].
  EXPECT_GE(p.iparm[6], 0);
  EXPECT_LE(p.iparm[6], 2);
  // The solution into x instead of b.
  p.iparm[5] = 0;
  std::vector<double> b2 = b;
  ASSERT_EQ(p.Call(33, csr, b2.data()), 0);
  EXPECT_EQ(b2, b);
}

TEST_P(PardisoTypes, SingularMatrixIsAZeroPivotAndLeavesNoFactors) {
  const TypeCase c = GetParam();
  // The matrix is symmetric in its values, so it is valid input for all four types and only the
  // stored triangle differs.
  const Csr csr = ovtest::ToCsr(ovtest::SingularSymmetric(), Upper(c.mtype));
  Pardiso p(c.mtype);
  // Equal rows 0 and 1 cancel during elimination and leave a zero pivot, reported as -4. The solve
  // that follows must then return -1, as if no factorisation had been made, and leave `b` alone.
  EXPECT_EQ(p.Factor(csr), -4);
  std::vector<double> b(csr.n, 1.0);
  EXPECT_EQ(p.Call(33, csr, b.data()), -1);
  EXPECT_EQ(b, std::vector<double>(csr.n, 1.0));
}

INSTANTIATE_TEST_SUITE_P(
    Types, PardisoTypes,
    ::testing::Values(TypeCase{"SpdCholmod", 2, ovtest::Spd},
                      TypeCase{"SymmetricIndefiniteZeroDiagonal", -2, ovtest::SymmetricIndefinite},
                      TypeCase{"StructurallySymmetric", 1, ovtest::StructurallySymmetric},
                      TypeCase{"Nonsymmetric", 11, ovtest::Nonsymmetric}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

TEST(PardisoLayer, IndefiniteMatrixIsAZeroPivotForTheSpdType) {
  Pardiso p(2);
  // The zero block of the saddle-point matrix becomes negative once the positive definite block is
  // eliminated, so Cholesky meets a pivot that is not positive. Type -2 solves the same matrix.
  EXPECT_EQ(p.Factor(ovtest::ToCsr(ovtest::SymmetricIndefinite(), true)), -4);
}

TEST(PardisoLayer, PhasesOutOfOrderAreInconsistentAndLeaveBUntouched) {
  const Csr csr = ovtest::ToCsr(ovtest::Spd(), true);
  Pardiso p(2);
  std::vector<double> b(csr.n, 3.0);
  // Three wrong orders are tried: solving and factorising on an empty handle, then solving after
  // analysis alone. Each gives -1, and the handle survives the last one.
  EXPECT_EQ(p.Call(33, csr, b.data()), -1);
  EXPECT_EQ(p.Call(22, csr, b.data()), -1);
  double dummy = 0;
  ASSERT_EQ(p.Call(11, csr, &dummy), 0);
  EXPECT_NE(p.pt[0], nullptr);
  EXPECT_EQ(p.Call(33, csr, b.data()), -1);
  EXPECT_EQ(b, std::vector<double>(csr.n, 3.0));
}

TEST(PardisoLayer, ReleaseReadsOnlyTheHandle) {
  Pardiso p(11);
  ASSERT_EQ(p.Factor(ovtest::ToCsr(ovtest::Nonsymmetric(), false)), 0);
  const int phase = -1;
  // Starts at a value the routine would not leave behind, so the 0 below proves that release wrote
  // it.
  int error = 99;
  // Apart from the handle, only the phase and the error pointer are given. Release must not
  // dereference any other argument, because callers may no longer have the matrix.
  ovmkl::pardiso(p.pt, nullptr, nullptr, nullptr, &phase, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(p.pt[0], nullptr);
}

TEST(PardisoLayer, ReleaseIsSafeOnAnEmptyHandleAndClearsTheState) {
  Pardiso p(11);
  EXPECT_EQ(p.Call(-1, 0, nullptr, nullptr), 0);
  ASSERT_EQ(p.Factor(ovtest::ToCsr(ovtest::Nonsymmetric(), false)), 0);
  EXPECT_EQ(p.Call(-1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(p.pt[0], nullptr);
  // The handle was cleared by the previous release, so repeating it finds nothing to free and
  // returns 0. The destructor depends on this when it runs after an explicit release.
  EXPECT_EQ(p.Call(-1, 0, nullptr, nullptr), 0);
}

TEST(PardisoLayer, SecondAnalysisReplacesTheFirst) {
  const DenseMatrix big = ovtest::Spd(), small = ovtest::Laplacian2D(3, 1.0);
  Pardiso p(2);
  // No release comes between the two analyses. The order drops from 36 to 9, so anything kept from
  // the first matrix would not fit the second.
  ASSERT_EQ(p.Factor(ovtest::ToCsr(big, true)), 0);
  const Csr csr = ovtest::ToCsr(small, true);
  ASSERT_EQ(p.Factor(csr), 0);
  const std::vector<double> b = ovtest::RightHandSide(small.n);
  std::vector<double> x = b;
  ASSERT_EQ(p.Call(33, csr, x.data()), 0);
  EXPECT_LT(ovtest::RelativeResidual(small, x, b), 1e-12);
}

TEST(PardisoLayer, FactorisationTakesNewValuesOnTheAnalysedPattern) {
  DenseMatrix A = ovtest::Spd();
  Csr csr = ovtest::ToCsr(A, true);
  Pardiso p(2);
  ASSERT_EQ(p.Factor(csr), 0);
  for (double& v : csr.a) v *= 2.0;
  // The dense copy is doubled too, so that the residual is measured against the new matrix. Stale
  // factors would return the old x, for which b - 2Ax = -b, a relative residual of 1.
  for (double& v : A.v) v *= 2.0;
  double dummy = 0;
  // Phase 22 alone is enough because the pattern, and with it the analysis, has not changed.
  ASSERT_EQ(p.Call(22, csr, &dummy), 0);
  const std::vector<double> b = ovtest::RightHandSide(A.n);
  std::vector<double> x = b;
  ASSERT_EQ(p.Call(33, csr, x.data()), 0);
  EXPECT_LT(ovtest::RelativeResidual(A, x, b), 1e-12);
}

TEST(PardisoLayer, NoRefinementWhenNoStepIsAllowed) {
  const Csr csr = ovtest::ToCsr(ovtest::Nonsymmetric(), false);
  Pardiso p(11);
  p.iparm[7] = 0;
  // A leftover count is planted so that the final 0 shows the solve reset it.
  p.iparm[6] = 16;
  ASSERT_EQ(p.Factor(csr), 0);
  std::vector<double> b(csr.n, 1.0);
  ASSERT_EQ(p.Call(33, csr, b.data()), 0);
  EXPECT_EQ(p.iparm[6], 0);
}

// Broken one-based CSR input: each case mends one array of a valid 3 x 3 matrix.
struct InputCase {
  const char* name;
  int mtype;
  Csr csr;
  int error;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// The full form has row starts 1, 3, 6, 8 and columns 1 2 | 1 2 3 | 2 3. The upper form has row
// starts 1, 3, 5, 6 and columns 1 2 | 2 3 | 3. The input cases change these arrays by position.
Csr Tridiagonal3(bool upper) {
  DenseMatrix A(3);
  for (int i = 0; i < 3; ++i) A(i, i) = 4;
  A(0, 1) = A(1, 0) = A(1, 2) = A(2, 1) = -1;
  return ovtest::ToCsr(A, upper);
}

// Works on a copy and returns it, so that a damaged matrix can be built inside the parameter list.
Csr Mend(Csr c, void (*mend)(Csr&)) {
  mend(c);
  return c;
}

class PardisoInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(PardisoInput, IsRefusedAtAnalysisWithoutState) {
  const InputCase& c = GetParam();
  Pardiso p(c.mtype);
  double dummy = 0;
  EXPECT_EQ(p.Call(11, c.csr, &dummy), c.error);
  // A refused analysis must leave the handle empty, with nothing to release.
  EXPECT_EQ(p.pt[0], nullptr);
}

// Where possible a case breaks one rule and keeps the rest intact. Decreasing starts become 1, 5,
// 4, 8, so the first and last values still look right and only the order is wrong. In the
// missing-diagonal case row 2 holds just column 3, and this has its own code, -7. A full matrix
// given to a symmetric type fails at row 2, which begins with column 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PardisoInput,
    ::testing::Values(
        InputCase{"ZeroBasedRowStarts", 11,
                  Mend(Tridiagonal3(false), [](Csr& c) { for (int& v : c.ia) --v; }), -1},
        InputCase{"DecreasingRowStarts", 11, Mend(Tridiagonal3(false), [](Csr& c) { c.ia[1] = 5; c.ia[2] = 4; }), -1},
        InputCase{"ColumnZero", 11, Mend(Tridiagonal3(false), [](Csr& c) { c.ja[0] = 0; }), -1},
        InputCase{"ColumnBeyondN", 1, Mend(Tridiagonal3(false), [](Csr& c) { c.ja.back() = 4; }), -1},
        InputCase{"UnsortedColumns", 11, Mend(Tridiagonal3(false), [](Csr& c) { std::swap(c.ja[0], c.ja[1]); }), -1},
        InputCase{"LowerEntryForSpd", 2, Tridiagonal3(false), -1},
        InputCase{"LowerEntryForIndefinite", -2, Tridiagonal3(false), -1},
        InputCase{"MissingDiagonalForSpd", 2,
                  Csr{3, {1, 3, 4, 5}, {1, 2, 3, 3}, {4, -1, 4, 4}}, -7},
        InputCase{"NegativeOrder", 11, Csr{-1, {1}, {}, {}}, -1},
        InputCase{"UnknownMatrixType", 5, Tridiagonal3(false), -1}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// Unsupported arguments throw OvCheckFailure with a text, whereas a malformed matrix is reported
// through the error code.
TEST(PardisoLayer, RefusesArgumentsOutsideItsSubset) {
  const Csr csr = Tridiagonal3(true);
  struct Bad {
    const char* message;
    // Changes one argument of an otherwise valid analysis call, so the message can be tied to that
    // argument.
    void (*mend)(Pardiso&, int& phase, int& maxfct);
  };
  const Bad cases[] = {
      {"pardiso: only maxfct = 1 and mnum = 1 are supported", [](Pardiso&, int&, int& m) { m = 2; }},
      {"pardiso: only phases 11, 22, 33 and -1 are supported", [](Pardiso&, int& ph, int&) { ph = 12; }},
      {"pardiso: complex matrix types are not supported", [](Pardiso& p, int&, int&) { p.mtype = 6; }},
      {"pardiso: only iparm[0] = 1, iparm[1] = 2, iparm[4] = 0, iparm[5] = 0 or 1 and iparm[34] = 0 are supported",
       [](Pardiso& p, int&, int&) { p.iparm[34] = 1; }},
  };
  for (const Bad& bad : cases) {
    // Each case gets its own handle. Its destructor runs phase -1 with the changed mtype or iparm
    // still in place, so release must not check them: an exception leaving the destructor would
    // end the program.
    Pardiso p(2);
    int phase = 11, maxfct = 1;
    bad.mend(p, phase, maxfct);
    const int one = 1, zero = 0;
    double dummy = 0;
    try {
      ovmkl::pardiso(p.pt, &maxfct, &one, &p.mtype, &phase, &csr.n, csr.a.data(), csr.ia.data(),
                     csr.ja.data(), nullptr, &one, p.iparm, &zero, &dummy, &dummy, &p.error);
      ADD_FAILURE() << "accepted: " << bad.message;
    } catch (const OvCheckFailure& e) {
      EXPECT_EQ(e.message(), std::string(bad.message));
    }
    // The arguments are checked before any state is created, so the exception leaves an empty
    // handle.
    EXPECT_EQ(p.pt[0], nullptr);
  }
}

}  // namespace
