// The CSR kernels of the preconditioners against plain dense references: diagonal positions,
// the triangle split, the relaxation sweeps, the triangular substitutions and the scalings.

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "precond/precond_test_util.h"
#include "vizuzaro/ovlinpreconditioner/ovcsrkernels.h"
#include "vizuzaro/ovlinpreconditioner/ovtrisolveplan.h"

namespace {

using namespace ORVANE::Matrix;
using namespace ovtest;
using View = OvCsrView<double, int>;

// Symmetric, with 12 nonzeros: 4 on the diagonal and 4 on each side, so each triangle with its
// diagonal has 8 entries.
const Dense kA = {{4, -1, 0, 2}, {-1, 5, -2, 0}, {0, -2, 6, 1}, {2, 0, 1, 7}};
const std::vector<double> kB = {1.0, -2.0, 0.5, 3.0};

// The view holds raw pointers into the vectors of a, so a must outlive it and must not be resized
// meanwhile.
View ViewOf(const Csr& a) { return {a.rowStart.data(), a.colIndex.data(), a.values.data(), a.rows}; }

// A size mismatch ends only this helper, before x[i] could be read out of range; the calling test
// goes on.
void ExpectNear(const std::vector<double>& x, const std::vector<double>& ref, double tol = 1e-14) {
  ASSERT_EQ(x.size(), ref.size());
  for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(x[i], ref[i], tol) << "entry " << i;
}

TEST(CsrKernels, DiagonalPositionsFindTheDiagonalByItsColumn) {
  // Row 2 stores no diagonal; the rows are stored in reverse column order.
  const Csr a = Reversed(FromDense({{4, 1, 0}, {1, 5, 2}, {0, 3, 0}}));
  const View v = ViewOf(a);
  // A position indexes colIndex and values, not the row. The rows are stored as columns 1 0, then
  // 2 1 0, then 1, so the diagonals sit at positions 1 and 3 and row 2 gets -1.
  const std::vector<int> pos = OvCsrDiagonalPositions(v);
  ASSERT_EQ(pos.size(), 3u);
  EXPECT_EQ(a.colIndex[pos[0]], 0);
  EXPECT_EQ(a.colIndex[pos[1]], 1);
  EXPECT_EQ(pos[2], -1);
  // The pointer form leaves rows without a diagonal as they were.
  std::vector<int> kept = {7, 7, 7};
  OvCsrDiagonalPositions(v, kept.data());
  EXPECT_EQ(kept, (std::vector<int>{pos[0], pos[1], 7}));
  // The last argument stands in for a row without a position, so values is not read at -1.
  EXPECT_EQ(OvCsrValuesAt(v, pos, -1.0), (std::vector<double>{4, 5, -1}));
}

TEST(CsrKernels, RowEndPositionsOfSortedTriangles) {
  const Csr a = FromDense({{4, 0, 0}, {1, 5, 0}, {0, 0, 0}});  // row 2 empty
  // In a sorted lower triangle the diagonal is the last entry of its row, in an upper one the
  // first. Row 1 occupies positions 1 and 2, so Lower gives 2 and Upper gives 1, and an empty row
  // gives -1.
  EXPECT_EQ(OvCsrRowEndPositions(ViewOf(a), OvTriangle::Lower), (std::vector<int>{0, 2, -1}));
  EXPECT_EQ(OvCsrRowEndPositions(ViewOf(a), OvTriangle::Upper), (std::vector<int>{0, 1, -1}));
}

TEST(CsrKernels, SplitTriangleKeepsStoredOrderAndScalesByPosition) {
  const Csr a = Reversed(FromDense(kA));
  const View v = ViewOf(a);
  ASSERT_EQ(OvCsrTriangleCount(v, OvTriangle::Lower), 8);
  ASSERT_EQ(OvCsrTriangleCount(v, OvTriangle::Upper), 8);
  // The caller sizes the output, since the kernel gets only raw pointers: one start more than
  // there are rows, and as many entries as OvCsrTriangleCount reported.
  std::vector<int> rp(5), ci(8);
  std::vector<double> val(8);
  // The first factor scales the off-diagonal entries and the second the diagonal. Row 1 is stored
  // as columns 2, 1, 0, so its lower part becomes 5 * 1 followed by -1 * 2.
  EXPECT_EQ(OvCsrSplitTriangle(v, OvTriangle::Lower, 2.0, 1.0, rp.data(), ci.data(), val.data()), 8);
  EXPECT_EQ(rp, (std::vector<int>{0, 1, 3, 5, 8}));
  EXPECT_EQ(ci, (std::vector<int>{0, 1, 0, 2, 1, 3, 2, 0}));
  EXPECT_EQ(val, (std::vector<double>{4, 5, -2, 6, -4, 7, 2, 4}));
  EXPECT_EQ(OvCsrSplitTriangle(v, OvTriangle::Upper, 1.0, 3.0, rp.data(), ci.data(), val.data()), 8);
  EXPECT_EQ(rp, (std::vector<int>{0, 3, 5, 7, 8}));
  EXPECT_EQ(ci, (std::vector<int>{3, 1, 0, 2, 1, 3, 2, 3}));
  EXPECT_EQ(val, (std::vector<double>{2, -1, 12, -2, 15, 1, 18, 21}));
}

TEST(CsrKernels, ArraysValidRefusesRowsAndColumnsOutsideTheMatrix) {
  Csr a = FromDense(kA);
  EXPECT_TRUE(OvCsrArraysValid(ViewOf(a), a.nnz(), 4));
  EXPECT_FALSE(OvCsrArraysValid(ViewOf(a), a.nnz() - 1, 4));  // the last row runs past nnz
  // Position 2 is the last entry of row 0; column 4 is the first one past a matrix with four
  // columns.
  a.colIndex[2] = 4;
  EXPECT_FALSE(OvCsrArraysValid(ViewOf(a), a.nnz(), 4));
  a.colIndex[2] = -1;
  EXPECT_FALSE(OvCsrArraysValid(ViewOf(a), a.nnz(), 4));
}

// One row of the sweep table: direction, factor, right-hand-side divisor and diagonal.
struct SweepCase {
  const char* name;
  OvSweepDirection direction;
  double omega;
  double divisor;
  OvDiagonal diagonal;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// SweepCase; without it a failing parameter is printed as raw bytes.
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

// x_i = (b_i / c - w sum_{j on the sweep's side} a_ij x_j) / a_ii, rows in the sweep's order.
std::vector<double> SweepReference(const Dense& a, const std::vector<double>& b, const SweepCase& c,
                                   bool scaled) {
  const int n = static_cast<int>(b.size());
  std::vector<double> x(n, 0.0);
  const bool forward = c.direction == OvSweepDirection::Forward;
  for (int k = 0; k < n; ++k) {
    const int i = forward ? k : n - 1 - k;
    double s = 0.0;
    for (int j = 0; j < n; ++j)
      if (forward ? j < i : j > i) s += a[i][j] * x[j] / (scaled ? a[j][j] : 1.0);
    // The scaled form divides each column by its own pivot and leaves the row undivided, which
    // yields a_ii x_i in place of x_i. For plain forward substitution on kA and kB, x_0 = 1 / 4
    // and x_1 = (-2 + 0.25) / 5 = -0.35, while the scaled form gives 1 and -2 + 0.25 = -1.75 = 5 *
    // -0.35.
    const double r = b[i] / c.divisor - c.omega * s;
    x[i] = scaled || c.diagonal == OvDiagonal::Unit ? r : r / a[i][i];
  }
  return x;
}

class CsrSweeps : public ::testing::TestWithParam<SweepCase> {};

TEST_P(CsrSweeps, MatchTheDenseReference) {
  const SweepCase& c = GetParam();
  const Csr a = FromDense(kA);
  const View v = ViewOf(a);
  const std::vector<int> pos = OvCsrDiagonalPositions(v);
  OvSweepRule<double> rule;
  rule.direction = c.direction;
  rule.omega = c.omega;
  rule.rhsDivisor = c.divisor;
  rule.diagonal = c.diagonal;
  std::vector<double> x(4, 0.0);
  // The return value counts the rows whose pivot was too small; kA has none.
  EXPECT_EQ(OvCsrSweep(v, pos.data(), kB.data(), x.data(), rule), 0);
  ExpectNear(x, SweepReference(kA, kB, c, false));
  // Cleared so that a row the second kernel fails to write cannot keep a value from the first.
  std::fill(x.begin(), x.end(), 0.0);
  EXPECT_EQ(OvCsrScaledSweep(v, pos.data(), kB.data(), x.data(), rule), 0);
  ExpectNear(x, SweepReference(kA, kB, c, true));
}

// The over-relaxed case scales only the sum by 1.4. In the last case the divisor 1 / 0.7 also
// multiplies b by 0.7, so the right-hand side and the sum carry the same factor. The names become
// part of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, CsrSweeps,
    ::testing::Values(SweepCase{"ForwardSubstitution", OvSweepDirection::Forward, 1.0, 1.0, OvDiagonal::Stored},
                      SweepCase{"BackwardSubstitution", OvSweepDirection::Backward, 1.0, 1.0, OvDiagonal::Stored},
                      SweepCase{"ForwardUnit", OvSweepDirection::Forward, 1.0, 1.0, OvDiagonal::Unit},
                      SweepCase{"BackwardUnit", OvSweepDirection::Backward, 1.0, 1.0, OvDiagonal::Unit},
                      SweepCase{"ForwardOverRelaxed", OvSweepDirection::Forward, 1.4, 1.0, OvDiagonal::Stored},
                      SweepCase{"BackwardUnderRelaxedScaled", OvSweepDirection::Backward, 0.7, 1.0 / 0.7,
                                OvDiagonal::Stored}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

TEST(CsrKernels, SweepSkipsSmallPivotsAsItsRuleSays) {
  // Row 1 stores a zero diagonal, row 2 none.
  const Csr a = FromDense({{2, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
  const View v = ViewOf(a);
  std::vector<int> pos = OvCsrDiagonalPositions(v);
  // Marks row 2 as having no diagonal, whatever the matrix stores there; the sweep goes by this
  // array.
  pos[2] = -1;
  const std::vector<double> b = {4, 5, 6};
  // The defaults amount to a plain forward substitution with stored pivots, so row 0 gives 4 / 2 =
  // 2.
  OvSweepRule<double> rule;
  // The 9s show which rows the sweep leaves alone.
  std::vector<double> x = {9, 9, 9};
  EXPECT_EQ(OvCsrSweep(v, pos.data(), b.data(), x.data(), rule), 2);
  EXPECT_EQ(x, (std::vector<double>{2, 9, 9}));  // the rows with a small pivot are not written
  rule.keepUndivided = true;
  x = {9, 9, 9};
  EXPECT_EQ(OvCsrSweep(v, pos.data(), b.data(), x.data(), rule), 2);
  // Row 1: 5 - 1 * 2 undivided; row 2 has no diagonal, so no side either: 6.
  EXPECT_EQ(x, (std::vector<double>{2, 3, 6}));
}

TEST(CsrKernels, InPlaceSweepReadsEachRightHandSideBeforeWritingIt) {
  const Csr L = FromDense({{2, 0, 0}, {1, 4, 0}, {3, -1, 5}});
  const View v = ViewOf(L);
  const std::vector<int> pos = OvCsrRowEndPositions(v, OvTriangle::Lower);
  std::vector<double> x = {2, 9, 4};
  OvSweepRule<double> rule;
  // The same array serves as right-hand side and solution. Row i still finds its own b_i there and
  // the solved values before it: 2 / 2 = 1, then (9 - 1) / 4 = 2, then (4 - (3 - 2)) / 5 = 0.6.
  EXPECT_EQ(OvCsrSweep(v, pos.data(), x.data(), x.data(), rule), 0);
  ExpectNear(x, TriSolve(L.ToDense(), {2, 9, 4}, true, false));
}

// y = T^-1 b through a sweep kernel over the triangle (forward below the diagonal, backward
// above it).
template <bool scaled>
std::vector<double> SweepSolve(const View& v, OvTriangle t, const std::vector<double>& b) {
  const std::vector<int> pos = OvCsrDiagonalPositions(v);
  OvSweepRule<double> rule;
  rule.direction = t == OvTriangle::Lower ? OvSweepDirection::Forward : OvSweepDirection::Backward;
  std::vector<double> y(b.size(), 0.0);
  // The scaled sweep yields a_ii y_i, so both kernels give the same y only for a unit diagonal,
  // which the matrices of the next test have.
  scaled ? OvCsrScaledSweep(v, pos.data(), b.data(), y.data(), rule) : OvCsrSweep(v, pos.data(), b.data(), y.data(), rule);
  return y;
}

// Every path sums a row toward the diagonal: a lower row from its first column up, an upper row
// from its last column down. In the fixture the two orders round differently: with the other
// rows' solutions 1, the far terms -1e16 and 1e16 cancel exactly only when they come first.
TEST(CsrKernels, EveryTriangularPathSumsTowardTheDiagonal) {
  // Summed the other way, 1 + 1e16 rounds back to 1e16, since doubles of that size are 2 apart.
  // Adding -1e16 then leaves 0, and the solution entry would be 0 instead of -1.
  const Dense lowerRows = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1e16, 1e16, 1, 1}};
  const Dense upperRows = {{1, 1, 1e16, -1e16}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  struct Path {
    const char* name;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    std::vector<double> (*solve)(const View&, OvTriangle, const std::vector<double>&);
  };
  const Path paths[] = {
      {"MKL layer", [](const View& v, OvTriangle t, const std::vector<double>& b) {
         std::vector<double> y(b.size(), 0.0);
         OvCsrTriangularSolve(v, t, OvDiagonal::Stored, b.data(), y.data());
         return y;
       }},
      {"prepared solve", [](const View& v, OvTriangle t, const std::vector<double>& b) {
         OvTriSolvePlan<double, int> plan;
         // Build has to precede Apply, which is given no matrix and works from what the plan took
         // from the view.
         plan.Build(v, t);
         std::vector<double> y(b.size(), 0.0);
         plan.Apply(b.data(), y.data(), OvDiagonal::Stored, 1);
         return y;
       }},
      {"sweep", SweepSolve<false>},
      {"scaled sweep", SweepSolve<true>},
  };
  const Csr lower = FromDense(lowerRows), upper = FromDense(upperRows);
  for (const Path& path : paths) {
    // lower row 3: 0 - ((-1e16 + 1e16) + 1) = -1; upper row 0: 0 - ((-1e16 + 1e16) + 1) = -1
    EXPECT_EQ(path.solve(ViewOf(lower), OvTriangle::Lower, {1, 1, 1, 0})[3], -1.0) << path.name;
    EXPECT_EQ(path.solve(ViewOf(upper), OvTriangle::Upper, {0, 1, 1, 1})[0], -1.0) << path.name;
  }
}

TEST(CsrKernels, TriangularSolvesMatchTheDenseReference) {
  const Csr a = FromDense(kA);
  const View v = ViewOf(a);
  for (OvTriangle t : {OvTriangle::Lower, OvTriangle::Upper})
    for (OvDiagonal d : {OvDiagonal::Stored, OvDiagonal::Unit}) {
      std::vector<double> y(4, 0.0);
      // The kernel gets the whole matrix rather than a split triangle, so it has to pass over the
      // entries on the other side of the diagonal, and for Unit over the stored pivots 4, 5, 6 and
      // 7 as well.
      OvCsrTriangularSolve(v, t, d, kB.data(), y.data());
      ExpectNear(y, TriSolve(kA, kB, t == OvTriangle::Lower, d == OvDiagonal::Unit));
    }
}

TEST(CsrKernels, DiagonalScalings) {
  Csr a = FromDense(kA);
  const std::vector<double> d = {2.0, 0.0, 4.0, 8.0};  // column 1 below the guard
  // Column 1 keeps its entries because its divisor lies below the guard: row 0 goes from (4, -1,
  // 0, 2) to (2, -1, 0, 0.25).
  EXPECT_EQ(OvCsrDivideColumns(ViewOf(a), a.values.data(), d.data(), kOvPivotGuard), 3);
  Dense expected = kA;
  for (auto& row : expected)
    for (size_t j = 0; j < row.size(); ++j)
      if (d[j] != 0.0) row[j] /= d[j];
  EXPECT_EQ(a.ToDense(), expected);

  Csr b = FromDense(kA);
  // Powers of two keep each product exact, so the order in which the kernel multiplies cannot
  // change the result and the comparison can be exact.
  const std::vector<double> s = {0.5, 2.0, 0.25, 1.0};
  OvCsrScaleSymmetric(ViewOf(b), b.values.data(), s.data());
  Dense sym = kA;
  for (size_t i = 0; i < sym.size(); ++i)
    for (size_t j = 0; j < sym.size(); ++j) sym[i][j] *= s[i] * s[j];
  EXPECT_EQ(b.ToDense(), sym);

  Csr c = FromDense(kA);
  OvCsrScaleOffDiagonal(ViewOf(c), c.values.data(), 3.0);
  EXPECT_EQ(c.ToDense(), Relaxed(kA, 3.0));
}

// Conjugate gradients need a symmetric preconditioner. SOR and GS sweep in one direction only and
// so are not symmetric, while SSOR and SGS add the reverse sweep.
TEST(PrecondTypes, SymmetricKindsAndThePivotGuard) {
  EXPECT_TRUE(OvIsSymmetricPrecond(OvPreCondType::Identity));
  EXPECT_TRUE(OvIsSymmetricPrecond(OvPreCondType::Jacobi));
  EXPECT_TRUE(OvIsSymmetricPrecond(OvPreCondType::SSOR));
  EXPECT_TRUE(OvIsSymmetricPrecond(OvPreCondType::SGS));
  EXPECT_FALSE(OvIsSymmetricPrecond(OvPreCondType::SOR));
  EXPECT_FALSE(OvIsSymmetricPrecond(OvPreCondType::GS));
  EXPECT_FALSE(OvIsSymmetricPrecond(OvPreCondType::ILU0));
  EXPECT_FALSE(OvIsSymmetricPrecond(OvPreCondType::ILUT));
  EXPECT_EQ(kOvPivotGuard, 2.2250738585072014e-307);
}

}  // namespace
