// Jacobi, Gauss-Seidel and symmetric Gauss-Seidel against dense references.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvCheckFailure.h"
#include "precond/precond_test_util.h"
#include "vizuzaro/ovlinpreconditioner/ovlinjacobisparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsgssparseprecondcore.h"

namespace {

using namespace ORVANE::Matrix;
using namespace ovtest;
using Jacobi = OvLinJacobiSparsePrecondCore<double, int>;
using GS = OvLinGSSparsePrecondCore<double, int>;
using SGS = OvLinSGSSparsePrecondCore<double, int>;

// A non-symmetric matrix with entries in both triangles and a full diagonal.
const Dense kGeneral = {{4, -1, 0, 2}, {1, 5, -2, 0}, {0, 3, 6, 1}, {-1, 0, 1, 7}};
const std::vector<double> kRhs = {1.0, -2.0, 0.5, 3.0};

void ExpectNear(const Vec& x, const std::vector<double>& ref, double tol = 1e-14) {
  ASSERT_EQ(x.size(), ref.size());
  for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(x.at(i), ref[i], tol) << "entry " << i;
}

TEST(Jacobi, DividesByTheDiagonal) {
  Jacobi p;
  p.compute(FromDense(kGeneral).As<Core>());
  Vec res(4, 0.0);
  EXPECT_EQ(p.solve(ToVec(kRhs), res), OvStatus::Success);
  // Only the diagonal 4, 5, 6, 7 takes part; the off-diagonal entries of the matrix have no effect
  // on the result.
  ExpectNear(res, {1.0 / 4, -2.0 / 5, 0.5 / 6, 3.0 / 7});
}

TEST(Jacobi, RowWithoutStoredDiagonalKeepsOne) {
  Csr a = FromDense({{2, 1, 0}, {1, 4, 1}, {0, 1, 0}});  // row 2 stores no diagonal entry
  Jacobi p;
  p.compute(a.As<Core>());
  EXPECT_EQ(p.GetErrFlag(), OvStatus::Success);
  // A diagonal that is absent from the pattern counts as 1 and raises no warning, so the solve
  // passes 5 through for row 2 and gives 2 / 2 and 8 / 4 for the others.
  EXPECT_EQ(p.GetDiagonal().at(2), 1.0);
  Vec res(3, 0.0);
  EXPECT_EQ(p.solve(ToVec({2, 8, 5}), res), OvStatus::Success);
  ExpectNear(res, {1, 2, 5});
}

TEST(Jacobi, TinyDiagonalCopiesTheRightHandSideWithWarning) {
  // The second argument makes FromDense store zeros. Row 1 then has a diagonal entry whose value
  // is 0, which is treated differently from the absent entry of the previous test: it sets
  // SmallPivot.
  Csr a = FromDense({{2, 0, 0}, {0, 0, 0}, {0, 0, 4}}, true);  // a stored zero at (1, 1)
  Jacobi p;
  p.compute(a.As<Core>());
  EXPECT_EQ(p.GetErrFlag(), OvStatus::SmallPivot);
  Vec res = ToVec({9, 9, 9});
  EXPECT_EQ(p.solve(ToVec({2, 5, 8}), res), OvStatus::SmallPivot);
  // Rows 0 and 2 are still divided, 2 / 2 = 1 and 8 / 4 = 2, while row 1 takes its right-hand side
  // 5. None of the fillers 9 may remain.
  ExpectNear(res, {1, 5, 2});  // every entry written
}

TEST(Jacobi, EquationNormalisedFlag) {
  Jacobi p;
  // The flag has to be set before compute, which reads it to decide whether to build the diagonal.
  // With it on, the solve is a plain copy of the right-hand side.
  p.SetEquNormalized(true);
  p.compute(FromDense(kGeneral).As<Core>());
  Vec res(4, 0.0);
  EXPECT_EQ(p.solve(ToVec(kRhs), res), OvStatus::Success);
  ExpectNear(res, kRhs);
  // The diagonal was never built: a solve without the flag stops on its first index.
  p.SetEquNormalized(false);
  Vec untouched = ToVec({7, 7, 7, 7});
  EXPECT_OV_CHECK(p.solve(ToVec(kRhs), untouched), "Invalid input index");
  ExpectNear(untouched, {7, 7, 7, 7});
}

TEST(GS, SolvesWithTheLowerTriangle) {
  GS p;
  p.compute(FromDense(kGeneral).As<Core>());
  Vec res(4, 0.0);
  EXPECT_EQ(p.solve(ToVec(kRhs), res), OvStatus::Success);
  // The third argument of TriSolve picks the lower triangle and the fourth a unit diagonal. The
  // first entries are 1 / 4 = 0.25 and (-2 - 1 * 0.25) / 5 = -0.45.
  ExpectNear(res, TriSolve(kGeneral, kRhs, true, false));
  // bsolve: the upper triangle.
  Vec back(4, 0.0);
  // bsolve starts from the right-hand side it is given, not from the result of the forward solve
  // above.
  EXPECT_EQ(p.bsolve(ToVec(kRhs), back), OvStatus::Success);
  ExpectNear(back, TriSolve(kGeneral, kRhs, false, false));
  EXPECT_EQ(p.GetLowerCore()->rows(), 4);
  EXPECT_EQ(p.GetUpperCore()->coeff(0, 3), 2.0);
}

TEST(GS, LowerTriangularMatrixGivesTheExactSolution) {
  const Dense lower = {{2, 0, 0}, {1, 4, 0}, {-1, 2, 5}};
  const std::vector<double> x = {1, -1, 2};
  GS p;
  p.compute(FromDense(lower).As<Core>());
  Vec res(3, 0.0);
  // For a lower triangular matrix D + L is the whole matrix, so one application inverts it. The
  // right-hand side is {2, -3, 7}, and substitution gives 2 / 2 = 1, (-3 - 1) / 4 = -1 and (7 + 1
  // + 2) / 5 = 2.
  p.solve(ToVec(MatVec(lower, x)), res);
  ExpectNear(res, x);
}

TEST(GS, EquationNormalisedTakesUnitDiagonals) {
  GS p;
  p.SetEquNormalized(true);
  p.compute(FromDense(kGeneral).As<Core>());
  Vec res(4, 0.0), back(4, 0.0);
  p.solve(ToVec(kRhs), res);
  p.bsolve(ToVec(kRhs), back);
  // The stored diagonal 4, 5, 6, 7 is ignored and not divided out of the rows: the forward solve
  // starts with 1 and then -2 - 1 * 1 = -3.
  ExpectNear(res, TriSolve(kGeneral, kRhs, true, true));
  ExpectNear(back, TriSolve(kGeneral, kRhs, false, true));
}

TEST(GS, ArraysWithAnUnsymmetricPatternFailTheCount) {
  Csr a = FromDense({{4, 0, 1}, {0, 4, 0}, {0, 0, 4}});  // (0, 2) without (2, 0)
  GS p;
  p.SetPreCond(a.rowStart.data(), a.colIndex.data(), a.values.data(), 3, 3, a.nnz(), 0, OvSpmvMatType::FullMatrix);
  // The array route needs a symmetric pattern, in which both triangles hold the same number of
  // entries. Here the lower one has 3 and the upper one has 4, diagonal included.
  EXPECT_OV_CHECK(p.compute(), "Calculate lower and upper matrix failed!");
  EXPECT_FALSE(p.IsFactorized());
}

TEST(GS, BsolveChecksSizesAndComputation) {
  GS p;
  Vec r(4, 1.0), out(4, 0.0), shorter(3, 0.0);
  // A call before compute is answered with a status, whereas the wrong size further down is a
  // failed check.
  EXPECT_EQ(p.bsolve(r, out), OvStatus::PrecondNotComputed);
  p.compute(FromDense(kGeneral).As<Core>());
  EXPECT_OV_CHECK(p.bsolve(r, shorter), "the result vector size doesn't matches");
}

TEST(SGS, AppliesTheSymmetricSplitting) {
  // (D + U)^-1 D (D + L)^-1 r
  std::vector<double> z = TriSolve(kGeneral, kRhs, true, false);
  // Multiplying by D between the two sweeps is what separates this from two plain solves: z[0] =
  // 0.25 * 4 = 1 and z[1] = -0.45 * 5 = -2.25.
  for (int i = 0; i < 4; ++i) z[i] *= kGeneral[i][i];
  const std::vector<double> ref = TriSolve(kGeneral, z, false, false);
  for (bool fromArrays : {false, true}) {
    Csr a = FromDense(kGeneral);
    Csr r = Reversed(a);  // arrays with rows in descending column order
    SGS p;
    if (fromArrays) {
      // The descending rows must lead to the same reference as the sorted matrix, so the array
      // route may not depend on the column order of its input.
      p.SetPreCond(r.rowStart.data(), r.colIndex.data(), r.values.data(), 4, 4, r.nnz(), 0, OvSpmvMatType::FullMatrix);
      p.compute();
    } else {
      p.compute(a.As<Core>());
    }
    Vec res(4, 0.0);
    EXPECT_EQ(p.solve(ToVec(kRhs), res), OvStatus::Success);
    ExpectNear(res, ref);
    // bsolve uses the unscaled upper triangle.
    Vec back(4, 0.0);
    p.bsolve(ToVec(kRhs), back);
    ExpectNear(back, TriSolve(kGeneral, kRhs, false, false));
  }
}

TEST(SGS, DiagonalMatrixDividesByTheDiagonal) {
  SGS p;
  p.compute(FromDense({{2, 0, 0}, {0, 4, 0}, {0, 0, 8}}).As<Core>());
  Vec res(3, 0.0);
  p.solve(ToVec({2, 2, 2}), res);
  // With no off-diagonal entries the product D^-1 D D^-1 shrinks to D^-1, giving 2 / 2, 2 / 4 and
  // 2 / 8.
  ExpectNear(res, {1, 0.5, 0.25});
  EXPECT_EQ(p.GetLowerCore()->coeff(1, 1), 1.0);  // the lower part became I
}

TEST(SGS, EquationNormalisedSkipsTheScaling) {
  SGS p;
  p.SetEquNormalized(true);
  p.compute(FromDense(kGeneral).As<Core>());
  Vec res(4, 0.0);
  p.solve(ToVec(kRhs), res);
  // Both sweeps take unit diagonals and the factor D between them is left out, so the stored
  // diagonal has no influence at all.
  ExpectNear(res, TriSolve(kGeneral, TriSolve(kGeneral, kRhs, true, true), false, true));
}

TEST(SGS, MissingDiagonalIsAZeroPivot) {
  // Row 1 stores no diagonal: its column is left unscaled and warning 3 stays in the flag.
  Csr a = FromDense({{4, 1, 0}, {1, 0, 1}, {0, 1, 4}});
  SGS p;
  p.compute(a.As<Core>());
  EXPECT_EQ(p.GetErrFlag(), OvStatus::SmallPivot);
  EXPECT_EQ(p.GetLowerCore()->coeff(1, 0), 0.25);  // scaled by a_00
  EXPECT_EQ(p.GetLowerCore()->coeff(2, 1), 1.0);   // column 1 unscaled, not divided by a_12
  Vec res(3, 0.0);
  // The warning recorded by compute is handed on by the solve as its own status.
  EXPECT_EQ(p.solve(ToVec({1, 1, 1}), res), OvStatus::SmallPivot);
}

}  // namespace
