// The public dense matrix: construction from arrays, handle semantics, rows and columns,
// arithmetic and its messages, comparison, reductions, transforms, shape and printing; and the
// dense vector's outer product.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "OvDenseMatrix.h"
#include "OvDenseVector.h"
#include "densematrix_support.h"

namespace {

using ORVANE::Matrix::OvDenseMatrix;
using ORVANE::Matrix::OvDenseVector;
using MD = OvDenseMatrix<double>;
using MF = OvDenseMatrix<float>;
using VD = OvDenseVector<double>;

// The vector is a local copy that dies on return, so the matrix must hold its own entries by then.
MD RowMajor(OvUInt64 rows, OvUInt64 cols, std::vector<double> values) {
  return MD(values.data(), rows, cols);
}

void ExpectEntries(const MD& m, OvUInt64 rows, OvUInt64 cols, const std::vector<double>& rowMajor) {
  // A failed ASSERT leaves only this helper, and the calling test runs on. It keeps the loop from
  // reading entries that a wrongly shaped matrix does not have.
  ASSERT_EQ(m.rows(), rows);
  ASSERT_EQ(m.cols(), cols);
  for (OvUInt64 i = 0; i < rows; ++i)
    for (OvUInt64 j = 0; j < cols; ++j) EXPECT_EQ(m(i, j), rowMajor[i * cols + j]) << i << "," << j;
}

TEST(DenseMatrix, ArrayIsReadRowByRowAndStoredByColumn) {
  const double values[] = {1, 2, 3, 4, 5, 6};
  const MD m(values, 2, 3);
  ExpectEntries(m, 2, 3, {1, 2, 3, 4, 5, 6});
  const std::vector<double> stored(m.data(), m.data() + 6);
  EXPECT_EQ(stored, (std::vector<double>{1, 4, 2, 5, 3, 6}));
  EXPECT_EQ(MD().data(), nullptr);
  // A null array is fine when both counts are zero, because nothing is read.
  EXPECT_EQ(MD(nullptr, 0, 0).rows(), 0u);
}

TEST(DenseMatrix, CountConstructors) {
  MD square(3);
  EXPECT_EQ(square.rows(), 3u);
  EXPECT_EQ(square.cols(), 3u);
  MD filled(2, 4, -1.5);
  EXPECT_EQ(filled.Sum(), -12);
  // Access through the base interface must reach the same counts and entries; index 7 is the last
  // of the eight stored values.
  const ORVANE::Matrix::OvDenseMatrixI<double>& base = filled;
  EXPECT_EQ(base.rows(), 2u);
  EXPECT_EQ(base.cols(), 4u);
  EXPECT_EQ(base.data()[7], -1.5);
}

TEST(DenseMatrix, CopiesAreDeepMovesAndSwapExchangeCores) {
  MD a = RowMajor(2, 2, {1, 2, 3, 4});
  MD copy(a);
  copy(0, 0) = 10;
  // The write to the copy must not show in the source.
  EXPECT_EQ(a(0, 0), 1);

  MD b = RowMajor(1, 1, {7});
  // The two shapes differ, so the check also covers the counts, which have to travel with the
  // entries.
  a.Swap(b);
  ExpectEntries(a, 1, 1, {7});
  ExpectEntries(b, 2, 2, {1, 2, 3, 4});

  MD moved(std::move(b));  // b is left without a core
  ExpectEntries(moved, 2, 2, {1, 2, 3, 4});
  // Only the core is gone after the move. The pimpl itself is still there, which lets later calls
  // detect the state and report it.
  EXPECT_EQ(b.pimpl->core, nullptr);
  EXPECT_OV_CHECK(b.rows(), "this->pimpl->core");
  EXPECT_OV_CHECK(b.SetZeros(), "this->pimpl->core");
  // Here the left side has a core and the argument does not, so an operation has to test both
  // operands.
  EXPECT_OV_CHECK(moved += b, "this->pimpl->core");

  MD fromEmpty(b);  // copying a matrix without a core gives 0 x 0
  EXPECT_EQ(fromEmpty.rows(), 0u);
  EXPECT_EQ(fromEmpty.cols(), 0u);

  MD target = RowMajor(1, 2, {1, 2});
  // Assignment differs from the copy constructor above: it passes on the missing core instead of
  // making a 0 x 0 one.
  target = b;  // the target drops its core, like the source
  EXPECT_EQ(target.pimpl->core, nullptr);
  target = moved;  // and gets a new one from a source that has one
  ExpectEntries(target, 2, 2, {1, 2, 3, 4});
  b = std::move(target);  // move-assignment exchanges the cores
  ExpectEntries(b, 2, 2, {1, 2, 3, 4});
  // The exchange hands over what b held before, which was no core.
  EXPECT_EQ(target.pimpl->core, nullptr);
  MD none(std::move(target));
  EXPECT_EQ(none.pimpl->core, nullptr);
  none = target;  // neither has a core: nothing happens
  EXPECT_EQ(none.pimpl->core, nullptr);
}

TEST(DenseMatrix, RowsColumnsAndTheirChecks) {
  MD tall(5, 2, 0.0);
  tall(4, 0) = 3;
  EXPECT_EQ(tall.row(4)[0], 3);
  EXPECT_OV_CHECK(tall.row(5), "The required row index is out of range");
  MD wide(2, 5, 0.0);
  wide(1, 4) = 6;
  EXPECT_EQ(wide.col(4)[1], 6);
  EXPECT_OV_CHECK(wide.col(5), "The required column index is out of range");
  EXPECT_OV_CHECK(wide(2, 0), "Access Validation");

  MD n = RowMajor(2, 2, {3, 4, 0, 0});
  EXPECT_EQ(n.GetRowNorm(0), 5);
  EXPECT_EQ(n.GetColNorm(0), 3);
  // A 0 x 3 matrix has three columns without entries, so column 1 is a valid index and its norm is
  // 0.
  EXPECT_EQ(MD(0, 3).GetColNorm(1), 0);

  MD m = RowMajor(2, 3, {1e-13, 1e-12, -2, 0, 0, 0});
  EXPECT_EQ(m.nonZerosInRow(0), (std::vector<OvUInt64>{1, 2}));
  // Column 2 holds (-2, 0), so only row 0 is listed; the result gives row indices, not values.
  EXPECT_EQ(m.nonZerosInCol(2), (std::vector<OvUInt64>{0}));
  EXPECT_OV_CHECK(m.nonZerosInRow(2), "The row index is larger than the number of rows");
  EXPECT_OV_CHECK(m.nonZerosInCol(3), "The column index is larger than the number of columns");
}

TEST(DenseMatrix, SettingRowsAndColumns) {
  MD m(2, 3, 0.0);
  m.SetRowVec(1, VD({1, 2, 3}));
  // The column is written after the row, so the shared entry (1, 0) ends as 8 and not as the 1
  // from the row vector.
  m.SetColVec(0, VD({9, 8}));
  ExpectEntries(m, 2, 3, {9, 0, 0, 8, 2, 3});
  EXPECT_OV_CHECK(m.SetRowVec(0, VD({1, 2})), "The input vector size does not match");
  EXPECT_OV_CHECK(m.SetColVec(0, VD({1, 2, 3})), "The input vector size does not match");

  std::vector<double> column = {5, 6};
  m.SetColWithVec(column, 2);  // column 2 = (5, 6); v is left as it is
  ExpectEntries(m, 2, 3, {9, 0, 5, 8, 2, 6});
  EXPECT_EQ(column, (std::vector<double>{5, 6}));
  std::vector<double> shortColumn = {1};
  EXPECT_OV_CHECK(m.SetColWithVec(shortColumn, 0), "The input vector size does not match");
  // The refused short column leaves column 0 at (9, 8).
  ExpectEntries(m, 2, 3, {9, 0, 5, 8, 2, 6});

  MD A = RowMajor(2, 2, {1, 2, 3, 4});
  m.SetCol(A, 1, 1);  // column 1 = (2, 4)
  MD R = RowMajor(1, 3, {7, 7, 7});
  m.SetRow(R, 0, 0);
  // Entry (0, 1) got 2 from A's column and was then overwritten by the row of sevens; the 4 below
  // it remains.
  ExpectEntries(m, 2, 3, {7, 7, 7, 8, 4, 6});
  EXPECT_THROW(m.SetRow(A, 0, 0), ORVANE::Matrix::OvCheckFailure);  // A's rows are shorter than m's
  ExpectEntries(m, 2, 3, {7, 7, 7, 8, 4, 6});
}

TEST(DenseMatrix, UpdatesAndProductsOfRowsAndColumns) {
  MD m = RowMajor(2, 2, {1, 5, 1, 5});
  MD A = RowMajor(2, 1, {3, 4});
  // The result is column 0 plus twice A's column, 1 + 2 * 3 and 1 + 2 * 4; the old column 1 does
  // not enter.
  m.ColUpdateWithScale(A, 0, 2, 1);
  ExpectEntries(m, 2, 2, {1, 7, 1, 9});
  m.SetColWithScale(A, 0, 0, -1);
  ExpectEntries(m, 2, 2, {-3, 7, -4, 9});
  // The first index is A's column and the second is m's. A has only column 0, so the reverse
  // reading would be out of range.
  EXPECT_EQ(m.GetColProduct(A, 0, 1), 3 * 7 + 4 * 9);
  // A supplies both factors, so the entry is the squared length of its column, 9 + 16 = 25.
  m.SetColProduct(A, 0, A, 0, 0, 0);
  EXPECT_EQ(m(0, 0), 25);
}

// Each size check with the message its method reports.
TEST(DenseMatrix, ProductAndSumMessages) {
  // The two texts differ only in \"does not\" and \"doesn't\", and in the capital of the second
  // \"Matrix\". Each method keeps its own form, so a shared message would break these cases.
  const char* kDoesNot = "The Matrix size does not match another matrix size!";
  const char* kDoesnt = "The Matrix size doesn't match another Matrix size!";
  // Two 2 x 3 matrices can be added but not multiplied, since 3 columns meet 2 rows. The sums
  // below therefore bring operands of other shapes.
  const MD a(2, 3, 1.0), b(2, 3, 1.0);
  MD x(2, 3, 1.0);
  // The operation is stored as a callable so that it runs inside the check in the loop and not
  // while the table is being built.
  struct Case {
    const char* name;
    std::function<void()> op;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"operator*", [&] { a * b; }, kDoesNot},
      {"operator*=", [&] { x *= b; }, kDoesNot},
      {"MultMat", [&] { a.MultMat(b); }, kDoesnt},
      {"MultMatInPlace", [&] { x.MultMatInPlace(b); }, kDoesnt},
      {"operator+", [&] { a + MD(3, 2, 1.0); }, kDoesNot},
      {"operator-", [&] { a - MD(2, 2, 1.0); }, kDoesNot},
      {"operator+=", [&] { x += MD(3, 3, 1.0); }, kDoesNot},
      {"operator-=", [&] { x -= MD(1, 3, 1.0); }, kDoesNot},
      {"operator/", [&] { a / 0.0; }, "division by zero"},
      {"operator/ tiny", [&] { a / 1e-30; }, "division by zero"},
      {"operator/ NaN", [&] { a / std::numeric_limits<double>::quiet_NaN(); }, "division by zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_OV_CHECK(c.op(), c.message);
  }
  // Four of the cases work in place on x; its ones show that each was refused before changing an
  // entry or a count.
  ExpectEntries(x, 2, 3, {1, 1, 1, 1, 1, 1});
  // A divisor of 2e-30 passes while 1e-30 is refused, so the limit is an absolute size and not a
  // test for exact zero.
  EXPECT_DOUBLE_EQ((a / 2e-30)(0, 0), 0.5e30);
  EXPECT_OV_CHECK(MF(1, 1, 1.0f) / 1e-31f, "division by zero");
}

TEST(DenseMatrix, InPlaceProductsUpdateTheCounts) {
  const MD left = RowMajor(2, 3, {1, 2, 3, 4, 5, 6});
  const MD right(3, 4, 1.0);
  // The right factor is all ones, so each result row repeats the row sum of the left one: 1 + 2 +
  // 3 = 6 and 4 + 5 + 6 = 15.
  MD p = left;
  p *= right;
  MD q = left;
  q.MultMatInPlace(right);
  ExpectEntries(p, 2, 4, {6, 6, 6, 6, 15, 15, 15, 15});
  EXPECT_TRUE(p == q);
  // The sum tests the counts of both operands, so a column count left at 3 after the in-place
  // product would show up here or in the shape checks.
  ExpectEntries(p + q, 2, 4, {12, 12, 12, 12, 30, 30, 30, 30});
  ExpectEntries(left * right, 2, 4, {6, 6, 6, 6, 15, 15, 15, 15});
  ExpectEntries(left.MultMat(right), 2, 4, {6, 6, 6, 6, 15, 15, 15, 15});
}

TEST(DenseMatrix, ScalarArithmetic) {
  MD m = RowMajor(1, 3, {1, -2, 0});
  ExpectEntries(m * 3.0, 1, 3, {3, -6, 0});
  ExpectEntries(m / 2.0, 1, 3, {0.5, -1, 0});
  m *= 2.0;
  m.MultScaleInPlace(0.5);
  // Doubling and halving are exact in binary, so the original values return without rounding.
  ExpectEntries(m, 1, 3, {1, -2, 0});
  ExpectEntries(m - MD(1, 3, 1.0), 1, 3, {0, -3, -1});
  m += MD(1, 3, 1.0);
  m -= MD(1, 3, 2.0);
  ExpectEntries(m, 1, 3, {0, -3, -1});

  MD z = RowMajor(1, 2, {1, 0});
  // Unlike operator/, which refuses a zero divisor, the in-place form divides: 1 / 0 is infinite
  // and 0 / 0 is not a number.
  z /= 0.0;  // no test: infinite and not-a-number entries
  EXPECT_TRUE(std::isinf(z(0, 0)));
  EXPECT_TRUE(std::isnan(z(0, 1)));

  MF f(1, 1, 3.0f);
  f.MultScaleInPlace(1.0 / 3.0);  // the factor is held as a float first
  EXPECT_EQ(f(0, 0), 3.0f * static_cast<float>(1.0 / 3.0));

  const MD sq = RowMajor(2, 2, {1, 2, 3, 4});
  const VD y = sq * VD({1, 1});
  EXPECT_EQ(y[0], 3);
  EXPECT_EQ(y[1], 7);
  // Multiplying by (1, 0) picks out column 0, whose second entry is 3.
  EXPECT_EQ(sq.MultVec(VD({1, 0}))[1], 3);
}

TEST(DenseMatrix, ComparisonIsRelativeWithThePrecisionOfTheInstance) {
  const MD a = RowMajor(1, 2, {1, 2});
  MD b = a;
  // A relative change of 1e-13 is within the default precision for double, while the 1e-9 below is
  // not and needs the wider tolerance passed to IsApprox.
  b(0, 0) *= 1 + 1e-13;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  b(0, 0) = 1 + 1e-9;
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a.IsApprox(b, 1e-6));
  EXPECT_TRUE(MD(2, 2, 0.0) == MD(2, 2, 0.0));
  // The allowed difference scales with the smaller norm. Against a zero matrix that is 0, so even
  // 1e-100 counts as different.
  EXPECT_FALSE(MD(2, 2, 0.0) == MD(2, 2, 1e-100));

  const MF f(1, 1, 1.0f);
  // Float compares more loosely: a change of 1e-6 still passes, and 1e-4 does not.
  EXPECT_TRUE(f == MF(1, 1, 1.0f + 1e-6f));
  EXPECT_FALSE(f == MF(1, 1, 1.0f + 1e-4f));
  EXPECT_TRUE(f != MF(1, 1, 1.0f + 1e-4f));
}

TEST(DenseMatrix, Reductions) {
  const MD m = RowMajor(2, 2, {1, -2, 3, 4});
  EXPECT_EQ(m.SquaredNorm(), 30);
  EXPECT_DOUBLE_EQ(m.Norm(), std::sqrt(30.0));
  EXPECT_DOUBLE_EQ(m.BlueNorm(), std::sqrt(30.0));
  // InfNorm is the largest absolute entry, 4, and not the largest row sum, which would be 7.
  // Likewise Norm1 adds all absolute entries to 10, where the largest column sum would be 6.
  EXPECT_EQ(m.InfNorm(), 4);
  EXPECT_EQ(m.Norm1(), 10);
  EXPECT_EQ(m.Sum(), 6);
  EXPECT_EQ(m.Mean(), 1.5);
  EXPECT_EQ(m.Trace(), 5);
  EXPECT_EQ(m.Prod(), -24);
  EXPECT_EQ(m.MinCoeff(), -2);
  EXPECT_EQ(m.MaxCoeff(), 4);
  // The determinant is 1 * 4 - (-2) * 3 = 10, compared with room for rounding.
  EXPECT_DOUBLE_EQ(m.Det(), 10);
  EXPECT_EQ(RowMajor(2, 3, {1, 0, 0, 0, 2, 0}).Trace(), 3);

  // An empty matrix yields the neutral values, 1 for products and the determinant and 0 for sums
  // and norms. A mean or a smallest entry has no such value, so those calls throw.
  const MD empty;
  EXPECT_EQ(empty.Det(), 1);
  EXPECT_EQ(empty.Sum(), 0);
  EXPECT_EQ(empty.Prod(), 1);
  EXPECT_EQ(empty.Norm(), 0);
  EXPECT_EQ(empty.BlueNorm(), 0);
  EXPECT_EQ(empty.InfNorm(), 0);
  EXPECT_EQ(empty.Trace(), 0);
  EXPECT_THROW(empty.Mean(), ORVANE::Matrix::OvCheckFailure);
  EXPECT_THROW(empty.MinCoeff(), ORVANE::Matrix::OvCheckFailure);
  EXPECT_THROW(MD(2, 3, 1.0).Det(), ORVANE::Matrix::OvCheckFailure);
}

TEST(DenseMatrix, BlueNormReadsEveryColumn) {
  // The first column is zero: a norm that read only column 0 would give 0.
  const MD m = RowMajor(2, 3, {0, 3, 0, 0, 0, 4});
  EXPECT_DOUBLE_EQ(m.BlueNorm(), m.Norm());
  // The 3 and the 4 sit in different columns, and sqrt(9 + 16) = 5 needs both.
  EXPECT_DOUBLE_EQ(m.BlueNorm(), 5);
  const MD huge(2, 2, 1e300);  // squares overflow; Blue's scaling does not
  // Four equal entries give sqrt(4) * 1e300, which is representable although each square, 1e600,
  // is not.
  EXPECT_DOUBLE_EQ(huge.BlueNorm(), 2e300);
  // The opposite end: the square, 1e-60, underflows to zero in float, so a plain sum of squares
  // would return 0.
  const MF tiny(3, 1, 1e-30f);
  EXPECT_NEAR(tiny.BlueNorm(), std::sqrt(3.0f) * 1e-30f, 1e-36);
}

TEST(DenseMatrix, NewMatricesAndInPlaceTransforms) {
  const MD m = RowMajor(2, 3, {1, -2, 3, -4, 5, -6});
  MD t = m.Adjoint();
  ExpectEntries(t, 3, 2, {1, -4, -2, 5, 3, -6});
  t.Resize(3, 2);  // the counts follow the transpose, so the values stay
  ExpectEntries(t, 3, 2, {1, -4, -2, 5, 3, -6});
  EXPECT_TRUE(m.Transpose() == t);
  // Reverse turns both rows and columns round, so the last entry comes first.
  ExpectEntries(m.Reverse(), 2, 3, {-6, 5, -4, 3, -2, 1});
  ExpectEntries(m.abs(), 2, 3, {1, 2, 3, 4, 5, 6});
  EXPECT_TRUE(m.Conjugate() == m);
  EXPECT_TRUE(m.Real() == m);

  MD inPlace = m;
  inPlace.TransposeInPlace();
  ExpectEntries(inPlace, 3, 2, {1, -4, -2, 5, 3, -6});
  // For real entries the adjoint is the transpose, so the second step brings back the original
  // matrix.
  inPlace.AdjointInPlace();
  ExpectEntries(inPlace, 2, 3, {1, -2, 3, -4, 5, -6});
  inPlace.ReverseInPlace();
  ExpectEntries(inPlace, 2, 3, {-6, 5, -4, 3, -2, 1});
  // This resize leaves the values alone only if the stored counts followed the transforms; stale
  // counts would clear the matrix.
  inPlace.Resize(2, 3);
  EXPECT_EQ(inPlace(0, 0), -6);

  // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is (6, -7, -2, 4) / 10. These are not
  // exact in binary, hence the tolerance.
  const MD inv = RowMajor(2, 2, {4, 7, 2, 6}).inverse();
  EXPECT_TRUE(inv.IsApprox(RowMajor(2, 2, {0.6, -0.7, -0.2, 0.4}), 1e-14));
}

TEST(DenseMatrix, ShapeChanges) {
  MD m = RowMajor(3, 2, {1, 2, 3, 4, 5, 6});
  m.ResizeCols(4);
  EXPECT_EQ(m.rows(), 3u);
  EXPECT_EQ(m.cols(), 4u);
  m(2, 3) = 1;
  m.Resize(3, 4);  // unchanged counts: nothing happens
  EXPECT_EQ(m(2, 3), 1);
  // Changed counts clear everything, including entries that would still fit the smaller shape.
  m.Resize(3, 2);
  ExpectEntries(m, 3, 2, {0, 0, 0, 0, 0, 0});

  MD c = RowMajor(2, 2, {1, 2, 3, 4});
  // Here the overlap survives: column 0 keeps 1 and 3. The added entry (2, 0) is not read by this
  // test.
  c.ConservativeResize(3, 1);
  EXPECT_EQ(c.rows(), 3u);
  EXPECT_EQ(c.cols(), 1u);
  EXPECT_EQ(c(0, 0), 1);
  EXPECT_EQ(c(1, 0), 3);

  MD like(1, 1, 0.0);
  // Only the shape of the argument is checked; its entries play no part.
  like.ResizeLike(MD(2, 5));
  EXPECT_EQ(like.rows(), 2u);
  EXPECT_EQ(like.cols(), 5u);
  like.clear();
  EXPECT_EQ(like.rows(), 0u);
  EXPECT_EQ(like.cols(), 0u);
}

TEST(DenseMatrix, FillsAndElementAccess) {
  MD m(2, 3);
  m.SetIdentity();
  ExpectEntries(m, 2, 3, {1, 0, 0, 0, 1, 0});
  m.SetOnes();
  m.SetValue(1, 2, 4);
  m.CoeffRef(0, 0) = 2;
  EXPECT_EQ(m.Coeff(1, 2), 4);
  // Six ones, with one raised to 4 and one to 2, sum to 4 + 4 + 2 = 10.
  EXPECT_EQ(m.Sum(), 10);
  m.SetConstant(0.5);
  EXPECT_EQ(m.Sum(), 3);
  m.SetZeros();
  EXPECT_EQ(m.InfNorm(), 0);
  // Two draws are scripted and only the first two stored entries are compared, which are (0, 0)
  // and (1, 0).
  densetest::ScriptedRand script({0, 32767});
  m.SetRandom();
  EXPECT_EQ(m.data()[0], -1);
  EXPECT_EQ(m.data()[1], 1);
  EXPECT_OV_CHECK(m.SetValue(0, 3, 1.0), "Access Validation");
}

TEST(DenseMatrix, PrintWritesEigensFormatAndALineEnd) {
  ovtest::CoutCapture out;
  RowMajor(2, 2, {1.5, -2, 10, 4}).Print();
  MD().Print();
  // The widest entry, 1.5, sets a width of three for all. The empty matrix adds just its line end.
  EXPECT_EQ(out.str(), "1.5  -2\n 10   4\n\n");
}

TEST(DenseMatrix, CrossProductOfDenseVectors) {
  // Entry (i, j) is a[i] * b[j], so the left length gives the rows and the right one the columns;
  // (1, 1) is 2 * 4 = 8.
  const MD p = VD({1, 2}).CrossProduct(VD({3, 4, 5}));
  ExpectEntries(p, 2, 3, {3, 4, 5, 6, 8, 10});
  // An empty vector is refused on either side instead of giving a matrix without rows or columns.
  EXPECT_OV_CHECK(VD().CrossProduct(VD({1})), "the size doesn't match in the CrossProduct");
  EXPECT_OV_CHECK(VD({1}).CrossProduct(VD()), "the size doesn't match in the CrossProduct");

  const OvDenseMatrix<float> f = OvDenseVector<float>({2}).CrossProduct(OvDenseVector<float>({0.5f, 1}));
  EXPECT_EQ(f(0, 1), 2.0f);

  // Complex: the plain product, nothing conjugated.
  using C = std::complex<float>;
  const OvDenseVector<C> a({C(0, 1), C(2, 0)});
  const OvDenseVector<C> b({C(0, 1)});
  const OvDenseMatrix<C> c = a.CrossProduct(b);
  ASSERT_EQ(c.rows(), 2u);
  ASSERT_EQ(c.cols(), 1u);
  // i * i is -1; conjugating either factor would give +1.
  EXPECT_EQ(c.data()[0], C(-1, 0));
  EXPECT_EQ(c.data()[1], C(0, 2));
}

}  // namespace

namespace {

TEST(DenseMatrix, SparseViewKeepsEveryEntryThatIsNotExactlyZero) {
  const MD m = RowMajor(2, 3, {0, 1e-20, 0, -3, 0, 5});
  ORVANE::Matrix::OvCSRMatrix<double, int> s = m.SparseView();
  EXPECT_TRUE(s.isCompressed());
  ASSERT_EQ(s.rows(), 2u);
  ASSERT_EQ(s.cols(), 3u);
  ASSERT_EQ(s.nonZeros(), 3u);
  // Row offsets need one more entry than there are rows. One value in row 0 and two in row 1 give
  // 0, 1, 3.
  const std::vector<int> outer(s.outerIndexPtr(), s.outerIndexPtr() + 3);
  const std::vector<int> inner(s.innerIndexPtr(), s.innerIndexPtr() + 3);
  const std::vector<double> values(s.valuePtr(), s.valuePtr() + 3);
  EXPECT_EQ(outer, (std::vector<int>{0, 1, 3}));
  // Columns ascend within each row, although the dense source is stored column by column.
  EXPECT_EQ(inner, (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(values, (std::vector<double>{1e-20, -3, 5}));

  // Without a single stored entry the view still reports the full 4 x 2 shape.
  ORVANE::Matrix::OvCSRMatrix<double, int> zeros = MD(4, 2, 0.0).SparseView();
  EXPECT_EQ(zeros.rows(), 4u);
  EXPECT_EQ(zeros.cols(), 2u);
  EXPECT_EQ(zeros.nonZeros(), 0u);

  MF f(1, 2, 0.0f);
  f(0, 0) = 1e-30f;
  ORVANE::Matrix::OvCSRMatrix<float, int> fs = f.SparseView();
  ASSERT_EQ(fs.nonZeros(), 1u);
  EXPECT_EQ(fs.valuePtr()[0], 1e-30f);
}

}  // namespace
