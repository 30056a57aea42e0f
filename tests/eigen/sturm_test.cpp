// The Sturm sequence check: expansion of an upper-triangle CSR matrix, validation of the host's
// arrays, and the inertia of K - sigma M from the LDL^T diagonal.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvSturmSeqChk.h"
#include "eigen_support.h"
#include "memory/ovmatrixutils.h"
#include "oveigensolver/ovsturmseqchkcore.h"

namespace eigen_test {
namespace {

using Sturm = OvSturmSeqChk<double, int>;

// CSR arrays of a dense symmetric matrix: every row holds its diagonal and its nonzero entries
// (only those on or above the diagonal for upper input), indices shifted by base.
struct Csr {
  std::vector<double> values;
  std::vector<int> rowOffsets, colIdx;
  int n = 0;
  int nnz() const { return static_cast<int>(values.size()); }
};

Csr ToCsr(const Dense& A, bool upperOnly, int base) {
  Csr c;
  c.n = static_cast<int>(A.rows());
  // Offsets start at base, not 0. For [[4, -1], [-1, 3]] as one-based upper input the result is
  // values 4, -1, 3, offsets 1, 3, 4 and columns 1, 2, 2.
  c.rowOffsets.push_back(base);
  for (int i = 0; i < c.n; ++i) {
    for (int j = upperOnly ? i : 0; j < c.n; ++j) {
      // A diagonal entry is kept even when it is zero, because the Sturm constructor demands one
      // in every row and a shift can cancel it.
      if (j != i && A(i, j) == 0.0) continue;
      c.values.push_back(A(i, j));
      c.colIdx.push_back(j + base);
    }
    c.rowOffsets.push_back(static_cast<int>(c.values.size()) + base);
  }
  return c;
}

// base and upperOnly must be the ones given to ToCsr, since the arrays do not record them. The
// order is passed twice, as row count and as inner size.
Sturm MakeSturm(const Csr& c, bool upperOnly, int base) {
  return Sturm(c.values, c.rowOffsets, c.colIdx, c.n, c.n, c.nnz(), base, upperOnly);
}

// Counts strictly negative pivots; a zero would not be counted.
int Negatives(const std::vector<double>& d) {
  return static_cast<int>(std::count_if(d.begin(), d.end(), [](double x) { return x < 0.0; }));
}

TEST(CsrUpperToFull, ExpandsTwoByTwoInBothBases) {
  for (const int base : {0, 1}) {
    const std::vector<int> rows = {0 + base, 2 + base, 3 + base}, cols = {0 + base, 1 + base, 1 + base};
    const std::vector<double> values = {4.0, -1.0, 3.0};
    // The row offsets must come in as zeros, as the refusal test below shows. The -9 fill would
    // expose any output slot left unwritten. Three upper entries with two diagonals expand to 2 *
    // 3 - 2 = 4.
    std::vector<int> rowFull(3, 0), colFull(4, -9);
    std::vector<double> valFull(4, -9.0);
    CsrUpperToFull(2, base, rows, cols, values, rowFull, colFull, valFull);
    // The output is zero-based for either input base. The entry -1 of row 0 is mirrored into row 1
    // ahead of its diagonal 3, which gives the columns 0, 1, 0, 1.
    EXPECT_EQ(rowFull, (std::vector<int>{0, 2, 4})) << "base " << base;
    EXPECT_EQ(colFull, (std::vector<int>{0, 1, 0, 1})) << "base " << base;
    EXPECT_EQ(valFull, (std::vector<double>{4.0, -1.0, -1.0, 3.0})) << "base " << base;
  }
}

TEST(CsrUpperToFull, SortedRowsGiveTheFullSortedPattern) {
  const Chain chain = MakeChain(6, false);
  Dense B = chain.K - 0.7 * chain.M;
  // Couples rows 0 and 4 so that an entry has to be mirrored across several rows. Both halves are
  // set to keep B symmetric.
  B(0, 4) = B(4, 0) = 0.25;
  // The input is one-based and the expected result zero-based, so the base conversion is checked
  // along with the expansion.
  const Csr upper = ToCsr(B, true, 1), full = ToCsr(B, false, 0);
  std::vector<int> rowFull(7, 0), colFull(full.nnz());
  std::vector<double> valFull(full.nnz());
  CsrUpperToFull(6, 1, upper.rowOffsets, upper.colIdx, upper.values, rowFull, colFull, valFull);
  EXPECT_EQ(rowFull, full.rowOffsets);
  EXPECT_EQ(colFull, full.colIdx);
  EXPECT_EQ(valFull, full.values);
}

TEST(CsrUpperToFull, Refusals) {
  const std::vector<int> rows = {0, 2, 3}, cols = {0, 1, 1};
  const std::vector<double> values = {4.0, -1.0, 3.0};
  // The 1 in the middle stands for leftover offsets from an earlier use, which must be refused.
  std::vector<int> rowFull = {0, 1, 0}, colFull(4);
  std::vector<double> valFull(4);
  EXPECT_OV_CHECK(CsrUpperToFull(2, 0, rows, cols, values, rowFull, colFull, valFull),
                  "The csr full matrix is uninitialized");
  rowFull = {0, 0, 0};
  // Three slots are offered where the expansion needs four.
  std::vector<int> shortCols(3);
  EXPECT_OV_CHECK(CsrUpperToFull(2, 0, rows, cols, values, rowFull, shortCols, valFull),
                  "Invalid output array size!");
  // A refused call leaves the offsets at zero, the state that the next call requires.
  EXPECT_EQ(rowFull, (std::vector<int>{0, 0, 0}));
}

// For each shift, the number of negative pivots of K - sigma M equals the number of eigenvalues
// of K x = lambda M x below sigma.
struct InertiaCase {
  const char* name;
  bool upperOnly;
  int base;
  bool uniform;
};

void PrintTo(const InertiaCase& c, std::ostream* os) { *os << c.name; }

class InertiaCases : public ::testing::TestWithParam<InertiaCase> {};

// Rests on Sylvester's law of inertia: with K - sigma M = L D L^T and M positive definite, D has
// as many negative entries as there are eigenvalues below sigma.
TEST_P(InertiaCases, NegativePivotsCountTheEigenvaluesBelowTheShift) {
  const InertiaCase c = GetParam();
  const Chain chain = MakeChain(12, c.uniform);
  const DVec lambda = chain.Eigenvalues();
  std::vector<double> shifts = {-1.0, 0.5 * lambda(0), 5.0};
  // Midpoints between neighbouring eigenvalues keep the matrix away from singularity, where a
  // pivot could vanish. For 12 eigenvalues k takes 0, 3, 6 and 9.
  for (int k = 0; k + 1 < lambda.size(); k += 3) shifts.push_back(0.5 * (lambda(k) + lambda(k + 1)));
  for (const double sigma : shifts) {
    const Dense A = chain.K - sigma * chain.M;
    Sturm sturm = MakeSturm(ToCsr(A, c.upperOnly, c.base), c.upperOnly, c.base);
    std::vector<double> d;
    // VectorDig returns 1 on success. The assertion is fatal because the checks below need a
    // filled d.
    ASSERT_EQ(sturm.VectorDig(d), 1) << "sigma " << sigma;
    ASSERT_EQ(d.size(), 12u);
    EXPECT_EQ(Negatives(d), chain.CountBelow(sigma)) << "sigma " << sigma;
    // D holds the pivots of the permuted matrix: their product is det(A).
    double det = 1.0;
    for (const double x : d) det *= x;
    // A symmetric permutation leaves the determinant unchanged, so the pivot product can be
    // compared directly. The bound is relative, as the determinant's size changes with the shift.
    EXPECT_NEAR(det, A.determinant(), 1e-9 * std::abs(A.determinant())) << "sigma " << sigma;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, InertiaCases,
                         ::testing::Values(InertiaCase{"UpperZeroBased", true, 0, true},
                                           InertiaCase{"UpperOneBased", true, 1, false},
                                           InertiaCase{"FullZeroBased", false, 0, false},
                                           InertiaCase{"FullOneBased", false, 1, true}),
                         [](const ::testing::TestParamInfo<InertiaCase>& i) { return std::string(i.param.name); });

TEST(SturmSeqChk, DiagonalMatrixAndOrderOne) {
  Sturm diag({2.0, -1.0, 3.0}, {0, 1, 2, 3}, {0, 1, 2}, 3, 3, 3, 0, true);
  std::vector<double> d(3, 0.0);
  ASSERT_EQ(diag.VectorDig(d), 1);
  EXPECT_EQ(Negatives(d), 1);
  // Sorted before comparing because the factorisation may permute the rows, so the order of the
  // pivots is not part of the contract.
  std::vector<double> sorted = d;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<double>{-1.0, 2.0, 3.0}));
  // Without off-diagonal entries nothing is mirrored and the full count stays at 3.
  EXPECT_EQ(diag.pimpl->core->m_nnzFull, 3);

  Sturm one({-2.5}, {1, 2}, {1}, 1, 1, 1, 1, true);
  std::vector<double> d1;
  ASSERT_EQ(one.VectorDig(d1), 1);
  EXPECT_EQ(d1, (std::vector<double>{-2.5}));
  // The input offsets were {1, 2}; the core keeps them zero-based.
  EXPECT_EQ(one.pimpl->core->m_rowOffsets, (std::vector<int>{0, 1}));
}

TEST(SturmSeqChk, ZeroPivotIsReportedAndLeavesDUntouched) {
  // [[1, 1], [1, 1]] is singular: the second pivot is exactly zero.
  Sturm sturm({1.0, 1.0, 1.0}, {0, 2, 3}, {0, 1, 1}, 2, 2, 3, 0, true);
  // Elimination gives the pivots 1 and 1 - 1 * 1 / 1 = 0. The status 30 reports this, and the
  // sevens show that d is not written on failure.
  std::vector<double> d = {7.0, 7.0};
  EXPECT_EQ(sturm.VectorDig(d), 30);
  EXPECT_EQ(d, (std::vector<double>{7.0, 7.0}));
  // An empty output must not be resized either when the factorisation fails.
  std::vector<double> empty;
  EXPECT_EQ(sturm.VectorDig(empty), 30);
  EXPECT_TRUE(empty.empty());
}

TEST(SturmSeqChk, EmptyMatrixComputesNothing) {
  // Order zero still needs one row offset, equal to the base. Construction succeeds and only
  // VectorDig answers with the separate status 34.
  Sturm sturm({}, {0}, {}, 0, 0, 0, 0, true);
  std::vector<double> d;
  EXPECT_EQ(sturm.VectorDig(d), 34);
  EXPECT_TRUE(d.empty());
}

TEST(SturmSeqChk, OutputOfAnotherSizeIsRefused) {
  Sturm sturm({2.0, 3.0}, {0, 1, 2}, {0, 1}, 2, 2, 2, 0, false);
  // An empty output is sized by VectorDig, but a non-empty one must already match the order; three
  // entries for order 2 are refused and kept.
  std::vector<double> d(3, 1.0);
  EXPECT_OV_CHECK(sturm.VectorDig(d), "Invalid output vector size!");
  EXPECT_EQ(d, (std::vector<double>(3, 1.0)));
}

TEST(SturmSeqChk, UnsortedRowsStopTheOrderedCopy) {
  // Row 0 lists column 2 before column 1.
  Sturm sturm({4.0, 1.0, 1.0, 4.0, 4.0}, {0, 3, 4, 5}, {0, 2, 1, 1, 2}, 3, 3, 5, 0, true);
  std::vector<double> d;
  EXPECT_OV_CHECK(sturm.VectorDig(d), "Invalid ordered insertion (invalid inner index)");
}

// Arrays the constructor must refuse before it sizes anything.
struct BadInput {
  const char* name;
  std::vector<double> values;
  std::vector<int> rowOffsets, colIdx;
  // n and innerSize are separate so that a case can describe a matrix that is not square.
  int n, innerSize, nnz, base;
  bool upperOnly;
  const char* message;
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class Refusals : public ::testing::TestWithParam<BadInput> {};

TEST_P(Refusals, ConstructorRefusesWithAClearMessage) {
  const BadInput& c = GetParam();
  EXPECT_OV_CHECK(Sturm s(c.values, c.rowOffsets, c.colIdx, c.n, c.innerSize, c.nnz, c.base, c.upperOnly),
                  c.message);
}

// Valid values for the upper triangle of [[4, -1], [-1, 3]]. Cases that use them break an index
// array, a size or the base instead.
const std::vector<double> kThree = {4.0, -1.0, 3.0};

// Each case should break only the rule it names, because the message shows which check fired.
// RowStartsDecrease keeps the correct ends 0 and 4 and goes wrong only between 3 and 2.
// EntryBelowDiagonal puts column 0 in row 1 of upper input, MissingDiagonal leaves row 1 with
// column 0 alone, and RepeatedDiagonal lists column 0 twice in row 0.
INSTANTIATE_TEST_SUITE_P(
    Arrays, Refusals,
    ::testing::Values(
        BadInput{"BaseTwo", kThree, {2, 4, 5}, {2, 3, 3}, 2, 2, 3, 2, true,
                 "Invalid index base: the arrays must be zero- or one-based!"},
        BadInput{"NotSquare", kThree, {0, 2, 3}, {0, 1, 1}, 2, 3, 3, 0, true, "The matrix must be square!"},
        BadInput{"FewerEntriesThanRows", {4.0}, {0, 1, 1}, {0}, 2, 2, 1, 0, true,
                 "Invalid number of stored entries: every row needs its diagonal entry!"},
        BadInput{"ValueArrayTooShort", {4.0, -1.0}, {0, 2, 3}, {0, 1, 1}, 2, 2, 3, 0, true, "Invalid input array size!"},
        BadInput{"RowOffsetArrayTooShort", kThree, {0, 3}, {0, 1, 1}, 2, 2, 3, 0, false, "Invalid input array size!"},
        BadInput{"FirstRowStartNotBase", kThree, {1, 2, 3}, {0, 1, 1}, 2, 2, 3, 0, true, "Invalid row offsets!"},
        BadInput{"LastRowStartNotNnz", kThree, {0, 2, 2}, {0, 1, 1}, 2, 2, 3, 0, true, "Invalid row offsets!"},
        BadInput{"RowStartsDecrease", {4.0, -1.0, 3.0, 1.0}, {0, 3, 2, 4}, {0, 1, 1, 2}, 3, 3, 4, 0, false,
                 "Invalid row offsets!"},
        BadInput{"ColumnOutside", kThree, {0, 2, 3}, {0, 2, 1}, 2, 2, 3, 0, true, "Invalid column index!"},
        BadInput{"ColumnBelowBase", kThree, {1, 3, 4}, {1, 0, 2}, 2, 2, 3, 1, true, "Invalid column index!"},
        BadInput{"EntryBelowDiagonal", kThree, {0, 1, 3}, {0, 0, 1}, 2, 2, 3, 0, true,
                 "The upper input holds an entry below the diagonal!"},
        BadInput{"MissingDiagonal", kThree, {0, 2, 3}, {0, 1, 0}, 2, 2, 3, 0, false,
                 "Every row needs exactly one diagonal entry!"},
        BadInput{"RepeatedDiagonal", {4.0, 4.0, 3.0}, {0, 2, 3}, {0, 0, 1}, 2, 2, 3, 0, true,
                 "Every row needs exactly one diagonal entry!"}),
    [](const ::testing::TestParamInfo<BadInput>& i) { return std::string(i.param.name); });

TEST(SturmSeqChk, HostArraysMayGoAwayAndCopiesShareTheCore) {
  std::vector<double> values = {2.0, -1.0, 2.0};
  std::vector<int> rows = {0, 2, 3}, cols = {0, 1, 1};
  Sturm a(values, rows, cols, 2, 2, 3, 0, true);
  // The caller's arrays are overwritten right after construction, so the result below depends on
  // the object holding its own data.
  values.assign(3, 0.0);
  rows.clear();
  Sturm b(a);
  Sturm c({1.0}, {0, 1}, {0}, 1, 1, 1, 0, true);
  c = b;
  // Copying shares the core by pointer, so a, b and c all refer to one object; the move below
  // hands the same pointer on to d.
  EXPECT_EQ(c.pimpl, a.pimpl);
  Sturm d({1.0}, {0, 1}, {0}, 1, 1, 1, 0, true);
  d = std::move(c);
  EXPECT_EQ(d.pimpl, a.pimpl);
  std::vector<double> out;
  // The original [[2, -1], [-1, 2]] has pivots 2 and 1.5, so none is negative. Had the zeroed
  // values been read, a zero pivot would have been reported instead of 1.
  ASSERT_EQ(d.VectorDig(out), 1);
  EXPECT_EQ(Negatives(out), 0);
  EXPECT_EQ(out.size(), 2u);
}

}  // namespace
}  // namespace eigen_test
