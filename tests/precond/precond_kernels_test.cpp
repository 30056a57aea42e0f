// The shared kernels of the preconditioner base against dense references: the array splits,
// the diagonal positions and the in-place, diagonal-index, SOR and SSOR sweeps.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvCheckFailure.h"
#include "precond/precond_test_util.h"
#include "vizuzaro/ovlinpreconditioner/ovlinssorsparseprecondcore.h"

namespace {

using namespace ORVANE::Matrix;
using namespace ovtest;
using IndexVec = OvVectorCore<int>;

// An SSOR core with its kernels opened for the tests.
class Kernels : public OvLinSSORSparsePrecondCore<double, int> {
 public:
  using OvLinSparsePrecondCore<double, int>::GetDiagIdx;
  using OvLinSparsePrecondCore<double, int>::ForwardSubInplace;
  using OvLinSparsePrecondCore<double, int>::BackSubInplace;
  using OvLinSparsePrecondCore<double, int>::ForwardSubDiagIdx;
  using OvLinSparsePrecondCore<double, int>::BackSubDiagIdx;
  using OvLinSparsePrecondCore<double, int>::SORForward;
  using OvLinSparsePrecondCore<double, int>::SSORForward;
  using OvLinSparsePrecondCore<double, int>::SSORBack;
  using OvLinSparsePrecondCore<double, int>::SplitLower;
  using OvLinSparsePrecondCore<double, int>::SplitUpper;
};

// The matrix is symmetric because the array splits size their output by assuming equally many
// entries in both triangles.
const Dense kA = {{4, -1, 0, 2}, {-1, 5, -2, 0}, {0, -2, 6, 1}, {2, 0, 1, 7}};
const std::vector<double> kB = {1.0, -2.0, 0.5, 3.0};

void ExpectNear(const Vec& x, const std::vector<double>& ref, double tol = 1e-14) {
  ASSERT_EQ(x.size(), ref.size());
  for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(x.at(i), ref[i], tol) << "entry " << i;
}

TEST(PrecondKernels, SplitLowerAndUpperScaleEveryCopiedValue) {
  Csr a = FromDense(kA);
  Kernels k;
  k.SetPreCond(a.rowStart.data(), a.colIndex.data(), a.values.data(), 4, 4, a.nnz(), 0, OvSpmvMatType::FullMatrix);
  // Each triangle holds the diagonal and half of the rest: (4 + 12) / 2 = 8 entries. The caller
  // provides the buffers, so they must have this size before the split is called.
  const int half = (4 + a.nnz()) / 2;
  std::vector<int> rp(5), ci(half);
  std::vector<double> v(half);
  int rows = 0, cols = 0, nnz = 0;
  // The sizes and the entry count are outputs. The factor 2 makes any value that was copied
  // without scaling visible.
  k.SplitLower(rp.data(), ci.data(), v.data(), rows, cols, nnz, 2.0);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(cols, 4);
  EXPECT_EQ(nnz, half);
  // The rows of the lower triangle have 1, 2, 2 and 3 entries, diagonal included.
  EXPECT_EQ(rp, (std::vector<int>{0, 1, 3, 5, 8}));
  EXPECT_EQ(ci, (std::vector<int>{0, 0, 1, 1, 2, 0, 2, 3}));
  EXPECT_EQ(v, (std::vector<double>{8, -2, 10, -4, 12, 4, 2, 14}));  // the diagonal too
  // The same buffers are filled again; this works because the upper triangle has 8 entries too. A
  // factor of 1 leaves the values as they are.
  k.SplitUpper(rp.data(), ci.data(), v.data(), rows, cols, nnz, 1.0);
  EXPECT_EQ(rp, (std::vector<int>{0, 3, 5, 7, 8}));
  EXPECT_EQ(ci, (std::vector<int>{0, 1, 3, 1, 2, 2, 3, 3}));
  EXPECT_EQ(v, (std::vector<double>{4, -1, 2, 5, -2, 6, 1, 7}));
}

TEST(PrecondKernels, DiagonalPositionsAndSweeps) {
  const Csr a = FromDense(kA);
  const Core A = a.As<Core>();
  Kernels k;
  IndexVec diag;
  k.GetDiagIdx(A, diag);
  EXPECT_EQ(diag.size(), 4u);
  // The result holds positions in the value array, not columns. The rows start at 0, 3, 6 and 9,
  // so the diagonal lies at 0, 4, 7 and 11.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.colIndex[diag.at(i)], i);

  Vec x(4, 0.0);
  // The sweep reads the arrays of the full matrix and uses the diagonal position to tell the two
  // sides of a row apart. The last argument, false here and true in the backward call, selects a
  // unit diagonal.
  EXPECT_EQ(k.ForwardSubDiagIdx(a.rowStart.data(), a.colIndex.data(), a.values.data(), ToVec(kB), x, diag, false),
            OvStatus::Success);
  ExpectNear(x, TriSolve(kA, kB, true, false));
  EXPECT_EQ(k.BackSubDiagIdx(a.rowStart.data(), a.colIndex.data(), a.values.data(), ToVec(kB), x, diag, true),
            OvStatus::Success);
  ExpectNear(x, TriSolve(kA, kB, false, true));

  // SOR forward sweep: x = (D + w L)^-1 b (unscaled for a non-SOR kind).
  const double w = 1.2;
  k.SORForward(a.rowStart.data(), a.colIndex.data(), a.values.data(), ToVec(kB), x, diag, w, true);
  // With w = 1.2 the first entries are 1 / 4 = 0.25 and (-2 + 1.2 * 0.25) / 5 = -0.34: the
  // relaxation acts on the off-diagonal entries and not on the pivot.
  ExpectNear(x, TriSolve(Relaxed(kA, w), kB, true, false));

  // SSOR half sweeps: x = (I + w L D^-1)^-1 b / c with c = 1 / (w (2 - w)) for this SSOR kind.
  Dense scaled = kA;
  // Columns are divided by their own diagonal, a_jj and not a_ii, which leaves ones on the
  // diagonal. Both triangles are filled so that the same table serves the forward and the backward
  // sweep.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) scaled[i][j] = i == j ? 1.0 : w * kA[i][j] / kA[j][j];
  std::vector<double> bc(kB);
  // 1 / c = 1.2 * 0.8 = 0.96, so the forward result starts with 0.96 and then -1.92 + 0.3 * 0.96 =
  // -1.632.
  for (double& b : bc) b *= w * (2.0 - w);
  k.SSORForward(a.rowStart.data(), a.colIndex.data(), a.values.data(), ToVec(kB), x, diag, w, true);
  ExpectNear(x, TriSolve(scaled, bc, true, true));
  // The last argument is false here, so the factor 1 / c is not applied and the reference uses kB
  // itself.
  k.SSORBack(a.rowStart.data(), a.colIndex.data(), a.values.data(), ToVec(kB), x, diag, w, false);
  ExpectNear(x, TriSolve(scaled, kB, false, true));
}

TEST(PrecondKernels, InPlaceSubstitutionsOnSortedTriangles) {
  const Core A = FromDense(kA).As<Core>();
  // In sorted triangles the diagonal is the last entry of a lower row and the first entry of an
  // upper row.
  const Core L = A.LowerTriangular(), U = A.UpperTriangular();
  Kernels k;
  Vec x = ToVec(kB);
  EXPECT_EQ(k.ForwardSubInplace(L.outerIndexPtr(), L.innerIndexPtr(), L.valuePtr(), x, false),
            OvStatus::Success);
  ExpectNear(x, TriSolve(kA, kB, true, false));
  // x is both right-hand side and result, so it has to be loaded again after the forward solve
  // overwrote it.
  x = ToVec(kB);
  EXPECT_EQ(k.BackSubInplace(U.outerIndexPtr(), U.innerIndexPtr(), U.valuePtr(), x, false),
            OvStatus::Success);
  ExpectNear(x, TriSolve(kA, kB, false, false));
}

TEST(PrecondKernels, TinyPivotSkipsTheDivisionWithWarning) {
  const Core L = FromDense({{2, 0}, {1, 0}}, true).As<Core>();  // stored zero at (1, 1)
  Kernels k;
  Vec x = ToVec({4, 5});
  // SmallPivot is a warning and not an abort: row 0 is solved normally, 4 / 2 = 2, and row 1 still
  // receives its reduced value.
  EXPECT_EQ(k.ForwardSubInplace(L.outerIndexPtr(), L.innerIndexPtr(), L.valuePtr(), x, false),
            OvStatus::SmallPivot);
  ExpectNear(x, {2, 3});  // row 1: 5 - 1 * 2, not divided
}

}  // namespace
