// SOR and SSOR against dense references and their Gauss-Seidel limits; ILU0 factors.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvCheckFailure.h"
#include "precond/precond_test_util.h"
#include "vizuzaro/ovlinpreconditioner/ovlinilu0sparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsgssparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinssorsparseprecondcore.h"

namespace {

using namespace ORVANE::Matrix;
using namespace ovtest;
using GS = OvLinGSSparsePrecondCore<double, int>;
using SGS = OvLinSGSSparsePrecondCore<double, int>;
using SOR = OvLinSORSparsePrecondCore<double, int>;
using SSOR = OvLinSSORSparsePrecondCore<double, int>;
using ILU0 = OvLinILU0SparsePrecondCore<double, int>;

// Checks the relaxed sweeps and the zero-fill factorisation against references worked out
// separately on dense matrices. For SOR and SSOR, Relaxed scales the off-diagonal entries and
// TriSolve substitutes through one triangle; for ILU0, the factors are multiplied back together or
// compared with a dense elimination limited to the stored pattern. The remaining tests feed in
// stored zeros, absent diagonals and SetPreCond arrays to fix which cases end in a warning status
// and which throw. The relaxation factor has to be set before compute, since it is read when the
// parts are built.
const Dense kGeneral = {{4, -1, 0, 2}, {1, 5, -2, 0}, {0, 3, 6, 1}, {-1, 0, 1, 7}};
const std::vector<double> kRhs = {1.0, -2.0, 0.5, 3.0};

void ExpectNear(const Vec& x, const std::vector<double>& ref, double tol = 1e-14) {
  // A fatal assertion leaves only this helper, so the calling test carries on after a size
  // mismatch.
  ASSERT_EQ(x.size(), ref.size());
  for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(x.at(i), ref[i], tol) << "entry " << i;
}

TEST(SOR, RelaxCoefficientRange) {
  // The accepted range is open, 0 < w < 2. A value outside it is neither clamped nor ignored: it
  // gives 0.9, which also differs from the initial 1.1.
  const struct {
    double in, out;
  } cases[] = {{2.0, 0.9}, {0.0, 0.9}, {-1.0, 0.9}, {1.999, 1.999}, {0.001, 0.001}, {1.5, 1.5}};
  for (const auto& c : cases) {
    SSOR p;
    EXPECT_EQ(p.GetRelaxCoeff(), 1.1);
    p.SetRelaxCoeff(c.in);
    EXPECT_EQ(p.GetRelaxCoeff(), c.out) << c.in;
  }
}

TEST(SOR, SolvesWithTheRelaxedTriangles) {
  const double w = 1.3;
  // Only the off-diagonal entries carry w; neither the diagonal nor the right-hand side is scaled.
  // The forward solve starts with 1 / 4 = 0.25, then (-2 - 1.3 * 1 * 0.25) / 5 = -0.465.
  const Dense relaxed = Relaxed(kGeneral, w);
  for (bool fromArrays : {false, true}) {
    // The reversed rows put the columns out of ascending order, so the array route must not rely
    // on sorted input.
    Csr a = Reversed(FromDense(kGeneral));
    SOR p;
    p.SetRelaxCoeff(w);
    if (fromArrays) {
      p.SetPreCond(a.rowStart.data(), a.colIndex.data(), a.values.data(), 4, 4, a.nnz(), 0, OvSpmvMatType::FullMatrix);
      p.compute();
    } else {
      p.compute(FromDense(kGeneral).As<Core>());
    }
    Vec res(4, 0.0), back(4, 0.0);
    EXPECT_EQ(p.solve(ToVec(kRhs), res), OvStatus::Success);
    // The back sweep starts from the original right-hand side, not from the forward result, so
    // each triangle is checked by itself.
    EXPECT_EQ(p.bsolve(ToVec(kRhs), back), OvStatus::Success);
    ExpectNear(res, TriSolve(relaxed, kRhs, true, false));
    ExpectNear(back, TriSolve(relaxed, kRhs, false, false));
  }
}

TEST(SOR, OmegaOneEqualsGaussSeidel) {
  const Core A = FromDense(kGeneral).As<Core>();
  GS gs;
  SGS sgs;
  SOR sor;
  SSOR ssor;
  // The initial factor is 1.1, so both relaxed kinds need 1.0 set before compute to reduce to
  // Gauss-Seidel.
  sor.SetRelaxCoeff(1.0);
  ssor.SetRelaxCoeff(1.0);
  gs.compute(A);
  sgs.compute(A);
  sor.compute(A);
  ssor.compute(A);
  Vec a(4, 0.0), b(4, 0.0), c(4, 0.0), d(4, 0.0);
  gs.solve(ToVec(kRhs), a);
  sor.solve(ToVec(kRhs), b);
  sgs.solve(ToVec(kRhs), c);
  ssor.solve(ToVec(kRhs), d);
  // Exact equality is reasonable because multiplying by 1.0 changes no bits; the relaxed kinds
  // must otherwise do the same arithmetic in the same order.
  EXPECT_EQ(ToStd(a), ToStd(b));
  EXPECT_EQ(ToStd(c), ToStd(d));
  gs.bsolve(ToVec(kRhs), a);
  sor.bsolve(ToVec(kRhs), b);
  EXPECT_EQ(ToStd(a), ToStd(b));
}

TEST(SSOR, AppliesTheRelaxedSymmetricSplitting) {
  const double w = 0.7;
  const Dense relaxed = Relaxed(kGeneral, w);
  // (D + wU)^-1 D (D + wL)^-1 r
  std::vector<double> z = TriSolve(relaxed, kRhs, true, false);
  // The diagonal goes between the two sweeps and no factor such as w * (2 - w) is applied. Entry 1
  // leaves the forward solve as (-2 - 0.7 * 0.25) / 5 = -0.435 and enters the backward one as
  // -2.175.
  for (int i = 0; i < 4; ++i) z[i] *= kGeneral[i][i];
  SSOR p;
  p.SetRelaxCoeff(w);
  p.compute(FromDense(kGeneral).As<Core>());
  Vec res(4, 0.0);
  EXPECT_EQ(p.solve(ToVec(kRhs), res), OvStatus::Success);
  ExpectNear(res, TriSolve(relaxed, z, false, false));
  // The factor is read when the parts are built: a later change has no effect.
  p.SetRelaxCoeff(1.9);
  Vec again(4, 0.0);
  p.solve(ToVec(kRhs), again);
  EXPECT_EQ(ToStd(again), ToStd(res));
}

TEST(SSOR, ZeroDiagonalFromArraysGivesWarning) {
  Csr a = FromDense({{4, 1, 0}, {1, 0, 1}, {0, 1, 4}}, true);  // a stored zero at (1, 1)
  SSOR p;
  p.SetPreCond(a.rowStart.data(), a.colIndex.data(), a.values.data(), 3, 3, a.nnz(), 0, OvSpmvMatType::FullMatrix);
  p.compute();
  // A zero pivot is a warning, not a refusal: compute returns normally, and the later solve
  // repeats the status, so callers must check it before using the result.
  EXPECT_EQ(p.GetErrFlag(), OvStatus::SmallPivot);
  Vec res(3, 0.0);
  EXPECT_EQ(p.solve(ToVec({1, 1, 1}), res), OvStatus::SmallPivot);
}

// L U as a dense matrix.
Dense Product(const Core& L, const Core& U) {
  // The triple loop reads every position, so entries a factor does not store have to come back
  // from coeff as zero.
  const int n = L.rows();
  Dense p(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) p[i][j] += L.coeff(i, k) * U.coeff(k, j);
  return p;
}

TEST(ILU0, TridiagonalFactorsAreTheExactLU) {
  const int n = 8;
  // Eliminating a tridiagonal matrix creates no entry outside its pattern, so dropping fill loses
  // nothing and ILU0 equals the full LU.
  const Csr a = Tridiagonal(n, -1, 2, -1);
  ILU0 p;
  p.compute(a.As<Core>());
  EXPECT_EQ(p.GetErrFlag(), OvStatus::Success);
  const Core& L = p.GetLowerFactor();
  const Core& U = p.GetUpperFactor();
  ASSERT_EQ(L.rows(), n);
  ASSERT_EQ(U.rows(), n);
  const Dense lu = Product(L, U);
  const Dense ad = a.ToDense();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) EXPECT_NEAR(lu[i][j], ad[i][j], 1e-14) << i << "," << j;
  // The pivots of tridiag(-1, 2, -1): u_ii = (i + 2) / (i + 1); L has a unit diagonal.
  for (int i = 0; i < n; ++i) {
    // For example u_00 = 2 and u_11 = 2 - (-1)(-1) / 2 = 3/2, matching (1 + 2) / (1 + 1).
    EXPECT_NEAR(U.coeff(i, i), (i + 2.0) / (i + 1.0), 1e-15);
    EXPECT_EQ(L.coeff(i, i), 1.0);
    if (i + 1 < n) {
      EXPECT_EQ(U.coeff(i, i + 1), -1.0);
    }
  }
  // With the exact LU the solve is the exact solution.
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = std::sin(i + 1.0);
  Vec res(n, 0.0);
  EXPECT_EQ(p.solve(ToVec(MatVec(ad, x)), res), OvStatus::Success);
  ExpectNear(res, x, 1e-13);
}

TEST(ILU0, ProductMatchesTheMatrixOnItsPattern) {
  const Csr a = Laplacian2D(4);
  ILU0 p;
  p.compute(a.As<Core>());
  const Dense lu = Product(p.GetLowerFactor(), p.GetUpperFactor());
  // Only stored positions are compared: where fill was dropped, L U may differ from the matrix.
  for (int i = 0; i < a.rows; ++i)
    for (int q = a.rowStart[i]; q < a.rowStart[i + 1]; ++q) EXPECT_NEAR(lu[i][a.colIndex[q]], a.values[q], 1e-14);
}

// The factors against the elimination written out on a dense copy, restricted to the pattern:
// the same updates in the same order, so the same bits. Nonsymmetric 3-D coefficients drop fill
// in every row; the values vary from row to row so that no update cancels by accident.
TEST(ILU0, FactorsAreTheEliminationOnThePatternBitForBit) {
  Csr a = ConvectionDiffusion3D(7, 1.7, -0.6, 0.3);
  for (int i = 0; i < a.rows; ++i)
    for (int q = a.rowStart[i]; q < a.rowStart[i + 1]; ++q) a.values[q] *= 1.0 + 0.013 * ((i * 5 + q) % 11);
  const int n = a.rows;
  Dense m(n, std::vector<double>(n, 0.0));
  // The pattern is kept apart from the values, so an entry belongs to it by being stored, not by
  // being nonzero.
  std::vector<std::vector<bool>> in(n, std::vector<bool>(n, false));
  for (int i = 0; i < n; ++i)
    for (int q = a.rowStart[i]; q < a.rowStart[i + 1]; ++q) {
      m[i][a.colIndex[q]] = a.values[q];
      in[i][a.colIndex[q]] = true;
    }
  for (int i = 1; i < n; ++i)
    for (int k = 0; k < i; ++k) {
      if (!in[i][k]) continue;
      // Row k is final by now because k < i. The multiplier replaces the entry it eliminates, and
      // L's unit diagonal stays implicit.
      m[i][k] /= m[k][k];
      // An update is applied only where row i already stores column j; anything else would be fill
      // and is dropped.
      for (int j = k + 1; j < n; ++j)
        if (in[k][j] && in[i][j]) m[i][j] -= m[i][k] * m[k][j];
    }
  ILU0 p;
  p.compute(a.As<Core>());
  ASSERT_EQ(p.GetErrFlag(), OvStatus::Success);
  const auto& lower = p.GetLowerFactor();
  const auto& upper = p.GetUpperFactor();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (!in[i][j]) continue;
      // The diagonal is taken from U, since L holds 1 there.
      const double got = j < i ? lower.coeff(i, j) : upper.coeff(i, j);
      // Equal bits depend on the exact operations: multiplying by a reciprocal instead of
      // dividing, or reordering the updates, can change the last bit and fail here.
      ASSERT_EQ(got, m[i][j]) << "entry (" << i << ", " << j << ")";
    }
}

TEST(ILU0, ArraysInAnyColumnOrderGiveTheSameSolve) {
  const Csr a = Laplacian2D(3);
  const Csr r = Reversed(a);
  ILU0 fromCore, fromArrays;
  fromCore.compute(a.As<Core>());
  // SetPreCond takes non-const pointers while r is const, so the casts are valid only as long as
  // nothing writes through them.
  fromArrays.SetPreCond(const_cast<int*>(r.rowStart.data()), const_cast<int*>(r.colIndex.data()),
                        const_cast<double*>(r.values.data()), 9, 9, r.nnz(), 0, OvSpmvMatType::FullMatrix);
  fromArrays.compute();
  std::vector<double> b(9);
  for (int i = 0; i < 9; ++i) b[i] = i - 4.0;
  Vec x(9, 0.0), y(9, 0.0);
  EXPECT_EQ(fromCore.solve(ToVec(b), x), OvStatus::Success);
  EXPECT_EQ(fromArrays.solve(ToVec(b), y), OvStatus::Success);
  ExpectNear(y, ToStd(x), 1e-14);
  // Factors held in arrays are not exported.
  EXPECT_EQ(fromArrays.GetLowerFactor().rows(), 0);
  EXPECT_EQ(fromArrays.GetUpperFactor().rows(), 0);
}

TEST(ILU0, TinyPivotGivesWarningAndKeepsTheEntry) {
  Csr a = FromDense({{0, 1}, {2, 3}}, true);  // a_00 = 0
  ILU0 p;
  p.compute(a.As<Core>());
  EXPECT_EQ(p.GetErrFlag(), OvStatus::SmallPivot);
  // Dividing by the zero pivot would give infinity; the elimination leaves the stored 2 as it is.
  EXPECT_EQ(p.GetLowerFactor().coeff(1, 0), 2.0);
  Vec res(2, 0.0);
  EXPECT_EQ(p.solve(ToVec({1, 1}), res), OvStatus::SmallPivot);
}

TEST(ILU0, MissingDiagonalIsAZeroPivot) {
  // Row 0 stores no diagonal: row 1 cannot be eliminated with it.
  Csr a = FromDense({{0, 1, 0}, {2, 3, 0}, {0, 0, 4}});
  ILU0 p;
  p.compute(a.As<Core>());
  EXPECT_EQ(p.GetErrFlag(), OvStatus::SmallPivot);
  EXPECT_EQ(p.GetLowerFactor().coeff(1, 0), 2.0);
  // Using row 0 with multiplier 2 would have given 3 - 2 * 1 = 1, so the 3 shows that the update
  // was skipped along with the division.
  EXPECT_EQ(p.GetUpperFactor().coeff(1, 1), 3.0);
}

TEST(ILU0, OneByOneAndDiagonal) {
  ILU0 one;
  one.compute(FromDense({{5}}).As<Core>());
  EXPECT_EQ(one.GetLowerFactor().coeff(0, 0), 1.0);
  EXPECT_EQ(one.GetUpperFactor().coeff(0, 0), 5.0);
  ILU0 diag;
  diag.compute(FromDense({{2, 0}, {0, 8}}).As<Core>());
  Vec res(2, 0.0);
  diag.solve(ToVec({1, 1}), res);
  ExpectNear(res, {0.5, 0.125});
  // Normalised equations: the upper diagonal is not read.
  diag.SetEquNormalized(true);
  diag.solve(ToVec({1, 1}), res);
  ExpectNear(res, {1, 1});
}

TEST(ILU0, ArraysWithMissingDiagonals) {
  // Two missing diagonal entries: the triangles miss the half count.
  Csr two = FromDense({{4, 1, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {0, 0, 1, 4}});
  ILU0 p;
  p.SetPreCond(two.rowStart.data(), two.colIndex.data(), two.values.data(), 4, 4, two.nnz(), 0, OvSpmvMatType::FullMatrix);
  EXPECT_OV_CHECK(p.compute(), "Calculate lower and upper matrix failed!");
  EXPECT_FALSE(p.IsFactorized());
  // One missing diagonal still meets the count; it is a zero pivot for the row below.
  Csr one = FromDense({{4, 1, 0}, {1, 0, 1}, {0, 1, 4}});
  // 6 entries are stored and each triangle with its diagonal holds 2 + 2 = 4. The gap is in row 1,
  // which row 2 is eliminated with, hence the warning below.
  ILU0 q;
  q.SetPreCond(one.rowStart.data(), one.colIndex.data(), one.values.data(), 3, 3, one.nnz(), 0, OvSpmvMatType::FullMatrix);
  q.compute();
  EXPECT_TRUE(q.IsFactorized());
  EXPECT_EQ(q.GetErrFlag(), OvStatus::SmallPivot);

  // A half matrix is refused.
  Csr b = FromDense({{4, 1}, {1, 4}});
  // The arrays describe a full matrix, so the type argument alone causes the refusal. p can be
  // used again because its compute failed; q is already factorised and would keep its factors.
  p.SetPreCond(b.rowStart.data(), b.colIndex.data(), b.values.data(), 2, 2, b.nnz(), 0, static_cast<OvSpmvMatType>(2));
  EXPECT_OV_CHECK(p.compute(), "Failed to support half matrix!");
}

}  // namespace
