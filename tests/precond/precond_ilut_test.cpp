// ILUT: exact on small dense systems, its drop and fill rules, diagonal shifts, zero pivots,
// console messages and status codes.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvCheckFailure.h"
#include "precond/precond_test_util.h"
#include "vizuzaro/ovlinpreconditioner/ovlinilutsparseprecondcore.h"

namespace {

using namespace ORVANE::Matrix;
using namespace ovtest;
using ILUT = OvLinILUTSparsePrecondCore<double, int>;

// A size mismatch ends only this helper, before at(i) could run past the shorter vector; the
// calling test carries on.
void ExpectNear(const Vec& x, const std::vector<double>& ref, double tol) {
  ASSERT_EQ(x.size(), ref.size());
  for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(x.at(i), ref[i], tol) << "entry " << i;
}

TEST(ILUT, DenseDiagonallyDominantSystemSolvesExactly) {
  // Nine entries in three rows give a fill of 2, and no row has more than two entries on either
  // side of the diagonal. Nothing is cut by the fill rule, so the factorisation is a complete LU
  // and the solve recovers x up to rounding.
  const Dense a = {{10, -2, 3}, {1, 8, -4}, {-2, 5, 12}};
  const std::vector<double> x = {1.5, -2.0, 0.25};
  for (bool permute : {true, false}) {
    ILUT p;
    p.SetPermute(permute);
    p.compute(FromDense(a).As<Core>());
    EXPECT_EQ(p.GetFill(), 2);  // int(9 / 3 + 1) / 2
    Vec res(3, 0.0);
    EXPECT_EQ(p.solve(ToVec(MatVec(a, x)), res), OvStatus::IlutSolveSuccess);
    EXPECT_EQ(p.GetErrFlag(), OvStatus::IlutSolveSuccess);
    ExpectNear(res, x, 1e-14);
  }
}

TEST(ILUT, AlternativeFactorisationKeepsWholeRowsOfSmallSystems) {
  // Its fill count is not halved: int(9 / 3 + 1) = 4, capped at n = 3.
  const Dense a = {{10, -2, 3}, {1, 8, -4}, {-2, 5, 12}};
  const std::vector<double> x = {1.5, -2.0, 0.25};
  ILUT p;
  p.factorize(FromDense(a).As<Core>());
  EXPECT_TRUE(p.IsFactorized());
  EXPECT_EQ(p.GetFill(), 3);
  Vec res(3, 0.0);
  EXPECT_EQ(p.solve(ToVec(MatVec(a, x)), res), OvStatus::IlutSolveSuccess);
  ExpectNear(res, x, 1e-14);
  // A vanished diagonal is reported before it is shifted.
  Csr z;
  // The matrix is {{0, 3}, {0, 2}} with the zeros not stored, so row 0 has no diagonal and its
  // norm is 3.
  z.cols = 2;
  z.Add(1, 3.0);
  z.EndRow();
  z.Add(1, 2.0);
  z.EndRow();
  ILUT q;
  // Without the ordering, the row number in the message and the indices passed to coeff refer to
  // the matrix as it was entered.
  q.SetPermute(false);
  std::string out;
  {
    CoutCapture capture;
    q.factorize(z.As<Core>());
    // The text is copied to a string outside the block, because the capture object is gone once
    // the block ends.
    out = capture.str();
  }
  EXPECT_EQ(out,
            "Zero Diagonal entry in [m_U] is found at [0]th place !\n"
            "Very Dangerous diagonal shift,[shift] = sqrt(tau) * row(0).norm(), then is inserted in [m_U] at [0]th "
            "place !\n");
  // sqrt(1e-10) * 3 = 3e-5. The tolerance of 1e-20 is only about three units in the last place at
  // this size, so it allows for rounding and nothing more.
  EXPECT_NEAR(q.GetUpperFactor().coeff(0, 0), 3e-5, 1e-20);
}

TEST(ILUT, DiagonalAndIdentityMatrices) {
  ILUT d;
  d.compute(FromDense({{2, 0, 0}, {0, 4, 0}, {0, 0, 8}}).As<Core>());
  // The unit diagonal of the lower factor is implied and not stored, so a diagonal matrix leaves
  // this factor without entries.
  EXPECT_EQ(d.GetLowerFactor().nonZeros(), 0);
  EXPECT_EQ(d.GetUpperFactor().nonZeros(), 3);
  Vec res(3, 0.0);
  EXPECT_EQ(d.solve(ToVec({1, 1, 1}), res), OvStatus::IlutSolveSuccess);
  // Zero tolerance is fair here, because the reciprocals of 2, 4 and 8 are exact in binary.
  ExpectNear(res, {0.5, 0.25, 0.125}, 0.0);

  ILUT id;
  id.compute(FromDense({{1, 0}, {0, 1}}).As<Core>());
  // int(2 / 2 + 1) / 2 = 1.
  EXPECT_EQ(id.GetFill(), 1);
  Vec r2(2, 0.0);
  id.solve(ToVec({3, -4}), r2);
  ExpectNear(r2, {3, -4}, 0.0);
}

TEST(ILUT, MissingDiagonalIsShifted) {
  // Row 0 stores only (0, 2) = 3 and no elimination reaches it: u_00 = sqrt(1e-10) * 3.
  Csr a;
  a.cols = 3;
  a.Add(2, 3.0);
  a.EndRow();
  a.Add(1, 2.0);
  a.EndRow();
  a.Add(2, 5.0);
  a.EndRow();
  ILUT p;
  p.SetPermute(false);
  p.compute(a.As<Core>());
  EXPECT_NEAR(p.GetUpperFactor().coeff(0, 0), 3e-5, 1e-20);
  // The shift fills in the diagonal only. With three entries in three rows the fill is int(3 / 3 +
  // 1) / 2 = 1, which is enough to keep the one off-diagonal entry of row 0.
  EXPECT_EQ(p.GetUpperFactor().coeff(0, 2), 3.0);
}

TEST(ILUT, ZeroRowGivesItsMessageAndAZeroPivot) {
  // Row 1 is empty; row 2 refers to column 1, so it looks for row 1's diagonal.
  Csr a;
  a.cols = 3;
  a.Add(0, 2.0);
  a.EndRow();
  a.EndRow();
  a.Add(1, 1.0);
  a.Add(2, 3.0);
  a.EndRow();
  ILUT p;
  p.SetPermute(false);
  std::string out;
  {
    CoutCapture capture;
    p.compute(a.As<Core>());
    out = capture.str();
  }
  EXPECT_EQ(out, "\n row : 1\n");
  ASSERT_TRUE(p.IsFactorized());
  EXPECT_EQ(p.GetUpperFactor().coeff(1, 1), 0.0);
  // Row 2 has an entry in column 1, whose pivot is zero. Its own pivot must still come out finite,
  // so the bad row does not spread infinities or NaN down the factor.
  EXPECT_TRUE(std::isfinite(p.GetUpperFactor().coeff(2, 2)));
  // The filler 5 shows that a solve refused for a zero pivot leaves the result vector alone.
  Vec res = ToVec({5, 5, 5});
  EXPECT_EQ(p.solve(ToVec({1, 1, 1}), res), OvStatus::IlutZeroPivot);
  EXPECT_EQ(p.GetErrFlag(), OvStatus::IlutZeroPivot);
  ExpectNear(res, {5, 5, 5}, 0.0);
  // With the ordering the zero pivot is still found.
  ILUT q;
  {
    CoutCapture capture;
    q.compute(a.As<Core>());
  }
  EXPECT_EQ(q.solve(ToVec({1, 1, 1}), res), OvStatus::IlutZeroPivot);
}

TEST(ILUT, RawSolveIsNotProvided) {
  ILUT p;
  std::vector<double> rhs(2, 1.0), res(2, 7.0);
  // Before compute the answer is the status for a missing factorisation; only a computed object
  // reports that the raw form is not offered. The order of these two checks is fixed by this test.
  EXPECT_EQ(p.solve(rhs.data(), res.data(), 2), OvStatus::PrecondNotComputed);
  p.compute(FromDense({{2, 1}, {1, 2}}).As<Core>());
  EXPECT_EQ(p.solve(rhs.data(), res.data(), 2), OvStatus::IlutRawSolve);
  EXPECT_EQ(p.GetErrFlag(), OvStatus::IlutRawSolve);
  EXPECT_EQ(res, std::vector<double>(2, 7.0));
}

TEST(ILUT, EmptyMatrixIsRefused) {
  ILUT p;
  EXPECT_OV_CHECK(p.compute(Core()), "Invalid input index");
  // The refused matrix must not leave the object marked as factorised.
  EXPECT_FALSE(p.IsFactorized());
}

TEST(ILUT, SetDropTolAndFillMessages) {
  ILUT p;
  int fill = -1;
  double tol = 0.0;
  std::string out;
  {
    CoutCapture capture;
    p.SetDropTolAndFill(&fill, &tol);
    out = capture.str();
  }
  EXPECT_EQ(out,
            "You set a negative dropping criteria ! Set a proper threshold!\n"
            "Dropping more elements! Set a proper threshold!\n");
  // After the warnings the getters report 0 for both settings; the fill of -1 is not kept.
  EXPECT_EQ(p.GetFill(), 0);
  EXPECT_EQ(p.GetDropTol(), 0.0);
  fill = 4;
  tol = 1e-3;
  p.SetDropTolAndFill(&fill, &tol);
  EXPECT_EQ(p.GetFill(), 4);
  EXPECT_EQ(p.GetDropTol(), 1e-3);
}

TEST(ILUT, PrintAndFactorize) {
  ILUT p;
  std::string out;
  {
    CoutCapture capture;
    p.PrintAndFactorize(FromDense({{2, 1}, {1, 2}}).As<Core>());
    out = capture.str();
  }
  // The exact match also shows that factorising this matrix, which has a full diagonal, prints
  // nothing of its own.
  EXPECT_EQ(out, "class OvLinILUTSparsePrecondCore\n");
  EXPECT_TRUE(p.IsFactorized());
}

TEST(ILUT, FillKeepsTheLargestEntriesPerRow) {
  // Row 3 of a dense 4 x 4 lower triangle has three multipliers; with fill 1 one survives.
  const Dense a = {{8, 0, 0, 0}, {0, 8, 0, 0}, {0, 0, 8, 0}, {1, -4, 2, 8}};
  ILUT p;
  p.SetPermute(false);
  p.compute(FromDense(a).As<Core>());
  EXPECT_EQ(p.GetFill(), 1);  // int(7 / 4 + 1) / 2
  const Core& L = p.GetLowerFactor();
  EXPECT_EQ(L.nonZeros(), 1);
  // The multipliers of row 3 are 1 / 8 = 0.125, -4 / 8 = -0.5 and 2 / 8 = 0.25. The choice goes by
  // magnitude, so the negative one in column 1 stays. Rows 0 to 2 have nothing left of the
  // diagonal, hence the single entry in the factor.
  EXPECT_EQ(L.coeff(3, 1), -0.5);
}

TEST(ILUT, QuickSplitBringsTheLargestFirst) {
  std::vector<double> v = {1, -5, 3, 2, -4, 0.5};
  std::vector<int> idx = {0, 1, 2, 3, 4, 5};
  OvIlutQuickSplit(v.data(), idx.data(), 6, 3);
  std::vector<int> top(idx.begin(), idx.begin() + 3);
  // The split promises which entries come first but not their order, so the indices are sorted
  // before comparing. The three largest magnitudes are 5, 4 and 3, at positions 1, 4 and 2.
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<int>{1, 2, 4}));
  // Values and indices must be swapped together: whatever the new order, v[k] is still the
  // original value at idx[k].
  for (int k = 0; k < 6; ++k) EXPECT_EQ(v[k], (std::vector<double>{1, -5, 3, 2, -4, 0.5})[idx[k]]);
}

}  // namespace
