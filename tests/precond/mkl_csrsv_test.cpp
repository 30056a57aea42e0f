// The triangular solve of the MKL layer against a dense reference: both triangles, both
// diagonal kinds, a full matrix stored with its rows in scrambled column order.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvCheckFailure.h"
#include "platform/ovmkl_csrsv.h"
#include "support/ovtest_check.h"

namespace {

using ORVANE::Matrix::OvCheckFailure;

// A full 4 x 4 matrix (entries in both triangles), rows stored in a scrambled column order.
struct ScrambledCsr {
  // Four entries per row, so row r occupies positions 4r to 4r + 3. The calls below pass this
  // array as the row starts and the same array shifted by one as the row ends.
  std::vector<int> rowStart{0, 4, 8, 12, 16};
  // The diagonal sits at a different place in the four rows: second, first, second and third. A
  // solve that expects it first or last in its row would therefore pick a wrong pivot here.
  std::vector<int> colIndex{2, 0, 3, 1, /**/ 1, 3, 0, 2, /**/ 3, 2, 1, 0, /**/ 0, 2, 3, 1};
  std::vector<double> values;
  // The constructor body runs after the member initialisers, so it can read this table although it
  // is declared last. Row 0 with columns 2, 0, 3, 1 stores 0.5, 4, 2, -1.
  double dense[4][4] = {{4, -1, 0.5, 2}, {1.5, 5, -2, 0.25}, {-1, 3, 6, 1}, {2, -0.5, 1, 7}};
  ScrambledCsr() {
    for (int r = 0; r < 4; ++r)
      for (int p = rowStart[r]; p < rowStart[r + 1]; ++p) values.push_back(dense[r][colIndex[p]]);
  }
};

// Dense substitution over the chosen triangle.
std::vector<double> Reference(const ScrambledCsr& a, bool lower, bool unit, const std::vector<double>& x) {
  std::vector<double> y(4);
  for (int k = 0; k < 4; ++k) {
    // Lower runs downwards and upper runs upwards, so that every y[j] read in the inner loop is
    // already final.
    const int i = lower ? k : 3 - k;
    double s = x[i];
    for (int j = 0; j < 4; ++j)
      if (lower ? j < i : j > i) s -= a.dense[i][j] * y[j];
    // With unit set the stored diagonal is ignored. For the right-hand side below, the lower solve
    // starts with y[0] = 1 / 4 = 0.25 and y[1] = (-2 - 1.5 * 0.25) / 5 = -0.475; with a unit
    // diagonal these become 1 and -3.5.
    y[i] = unit ? s : s / a.dense[i][i];
  }
  return y;
}

// The flags repeat what the second and third letters of the descriptor say, so the reference does
// not depend on parsing it. A new case must keep them in agreement.
struct Case {
  const char* descra;
  bool lower, unit;
};

// A case is named by its descriptor.
void PrintTo(const Case& c, std::ostream* os) { *os << c.descra; }
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.descra; }

class CsrsvCases : public ::testing::TestWithParam<Case> {};

TEST_P(CsrsvCases, MatchesDenseSubstitution) {
  const Case c = GetParam();
  ScrambledCsr a;
  const std::vector<double> x{1.0, -2.0, 3.5, 0.75};
  // The filler 99 would show up in the comparison if a row were left unwritten or the result were
  // added to the old contents of y.
  std::vector<double> y(4, 99.0);
  const int m = 4;
  const double one = 1.0;
  ovmkl::mkl_dcsrsv("N", &m, &one, c.descra, a.values.data(), a.colIndex.data(), a.rowStart.data(),
                    a.rowStart.data() + 1, x.data(), y.data());
  const std::vector<double> ref = Reference(a, c.lower, c.unit, x);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(y[i], ref[i], 1e-14) << c.descra << " row " << i;
  EXPECT_EQ(x, (std::vector<double>{1.0, -2.0, 3.5, 0.75}));  // x is left unchanged

  // In place: y may be the right-hand side itself.
  std::vector<double> z = x;
  // The lower-case "n" checks at the same time that transa is accepted in either case. The
  // reference still applies, since x was just shown to be unchanged and z is a copy of it.
  ovmkl::mkl_dcsrsv("n", &m, &one, c.descra, a.values.data(), a.colIndex.data(), a.rowStart.data(),
                    a.rowStart.data() + 1, z.data(), z.data());
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(z[i], ref[i], 1e-14);
}

// The two lower-case descriptors carry the same flags as their upper-case twins, so both spellings
// must give the same solution.
INSTANTIATE_TEST_SUITE_P(Triangles, CsrsvCases,
                         ::testing::Values(Case{"TLNC", true, false}, Case{"TLUC", true, true},
                                           Case{"TUNC", false, false}, Case{"TUUC", false, true},
                                           Case{"tlnc", true, false}, Case{"tuuc", false, true}),
                         CaseName);

TEST(Csrsv, MissingPivotUnderNonUnitGivesNonFiniteValues) {
  // Row 1 of the lower triangle stores no diagonal entry.
  const std::vector<int> rowPtr{0, 1, 2}, col{0, 0};
  const std::vector<double> val{2.0, 1.0}, x{2.0, 1.0};
  std::vector<double> y(2);
  const int m = 2;
  const double one = 1.0;
  ovmkl::mkl_dcsrsv("N", &m, &one, "TLNC", val.data(), col.data(), rowPtr.data(), rowPtr.data() + 1,
                    x.data(), y.data());
  EXPECT_DOUBLE_EQ(y[0], 1.0);
  // Row 1 reduces to 1 - 1 * 1 = 0, so a division by a zero pivot gives NaN here and not infinity;
  // isfinite is false for both.
  EXPECT_FALSE(std::isfinite(y[1]));
  ovmkl::mkl_dcsrsv("N", &m, &one, "TLUC", val.data(), col.data(), rowPtr.data(), rowPtr.data() + 1,
                    x.data(), y.data());
  EXPECT_DOUBLE_EQ(y[0], 2.0);
  // A unit diagonal needs no stored entry: y[0] = 2 without division, then y[1] = 1 - 1 * 2 = -1.
  EXPECT_DOUBLE_EQ(y[1], -1.0);
}

TEST(Csrsv, RejectsEveryOtherArgumentCombination) {
  ScrambledCsr a;
  const std::vector<double> x(4, 1.0);
  std::vector<double> y(4, 7.0);
  const int m = 4;
  const double one = 1.0, two = 2.0;
  // Each entry changes one argument of the accepted call ("N", alpha 1, "TLNC"), so the expected
  // message can come from that argument alone.
  struct Bad {
    const char* transa;
    const double* alpha;
    const char* descra;
    const char* message;
  } bad[] = {
      {"T", &one, "TLNC", "csrsv: only transa 'N' is supported"},
      {"N", &two, "TLNC", "csrsv: only alpha = 1 is supported"},
      {"N", &one, "GLNC", "csrsv: only a triangular matrix (matdescra[0] 'T') is supported"},
      {"N", &one, "TDNC", "csrsv: matdescra[1] must be 'L' or 'U'"},
      {"N", &one, "TLDC", "csrsv: matdescra[2] must be 'U' or 'N'"},
      {"N", &one, "TLNF", "csrsv: only zero-based indexing (matdescra[3] 'C') is supported"},
  };
  for (const Bad& b : bad) {
    EXPECT_OV_CHECK(ovmkl::mkl_dcsrsv(b.transa, &m, b.alpha, b.descra, a.values.data(), a.colIndex.data(),
                                      a.rowStart.data(), a.rowStart.data() + 1, x.data(), y.data()),
                    b.message);
  }
  // A column index outside the matrix is refused before anything is written.
  a.colIndex[5] = 4;
  // Position 5 belongs to row 1, and the largest valid column is 3. Row 0 is intact and could be
  // solved first, so only a check made ahead of the whole sweep leaves y as it was.
  EXPECT_OV_CHECK(ovmkl::mkl_dcsrsv("N", &m, &one, "TLNC", a.values.data(), a.colIndex.data(),
                                    a.rowStart.data(), a.rowStart.data() + 1, x.data(), y.data()),
                  "csrsv: an entry lies outside the matrix");
  // The filler 7 also covers the six refused calls in the loop, which were given the same y.
  EXPECT_EQ(y, std::vector<double>(4, 7.0));
}

}  // namespace
