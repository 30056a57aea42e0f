// The dense matrix core: construction, copies, shape, element access, rows and columns, fills,
// products and the row/column updates the solvers call.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "matrixlib/ovdensematrixcore.h"
#include "platform/ovrandom.h"
#include "densematrix_support.h"

namespace {

using ORVANE::Matrix::OvCheckFailure;
using CoreD = ORVANE::Matrix::OvDenseMatrixCore<double>;
using CoreF = ORVANE::Matrix::OvDenseMatrixCore<float>;
using VecD = ORVANE::Matrix::OvVectorCore<double>;
using densetest::MakeD;

TEST(DenseCore, CountConstructorsAndDefault) {
  CoreD empty;
  EXPECT_EQ(empty.m_row, 0u);
  EXPECT_EQ(empty.m_col, 0u);
  // A default core owns storage of size 0, which sets it apart from a moved-from core, whose
  // storage pointer is null.
  ASSERT_TRUE(empty.m_MatrixPtr);
  EXPECT_EQ(empty.m_MatrixPtr->size(), 0);
  EXPECT_EQ(empty.data(), nullptr);

  CoreD filled(2, 3, 7.5);
  EXPECT_EQ(filled.m_row, 2u);
  EXPECT_EQ(filled.m_col, 3u);
  EXPECT_EQ(filled.rows(), 2u);
  EXPECT_EQ(filled.cols(), 3u);
  for (size_t i = 0; i < 2; ++i)
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(filled(i, j), 7.5);

  // The count is 2147483648, one more than a signed 32-bit integer holds. The cast comes before
  // the shift so that the shift itself is done in size_t.
  EXPECT_OV_CHECK(CoreD big(size_t(1) << 31, 1), "The matrix dimension exceeds the supported range");
}

TEST(DenseCore, RowMajorArrayIsReadRowByRow) {
  const double values[] = {1, 2, 3, 4, 5, 6};
  CoreD m = CoreD::FromRowMajor(values, 2, 3);
  EXPECT_EQ(m.m_row, 2u);
  EXPECT_EQ(m.m_col, 3u);
  // Storage runs down the columns: (1, 4), (2, 5), (3, 6).
  const double stored[] = {1, 4, 2, 5, 3, 6};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(m.data()[k], stored[k]);

  // A null array is accepted when there are no entries to read, and the column count of 4 is still
  // kept.
  CoreD none = CoreD::FromRowMajor(nullptr, 0, 4);
  EXPECT_EQ(none.m_row, 0u);
  EXPECT_EQ(none.m_col, 4u);
  EXPECT_OV_CHECK(CoreD::FromRowMajor(nullptr, 2, 2), "The input data array is null");
}

TEST(DenseCore, CopiesAcceptACoreWithoutStorage) {
  CoreD src = MakeD(2, 2, {1, 2, 3, 4});
  CoreD moved(std::move(src));  // src now holds no storage
  ASSERT_FALSE(src.m_MatrixPtr);

  CoreD copy(src);  // a copy of a core without storage has none either
  EXPECT_FALSE(copy.m_MatrixPtr);
  // The counts survive a move although the storage does not, so a nonzero m_row does not prove
  // that there are entries to read.
  EXPECT_EQ(copy.m_row, 2u);
  EXPECT_EQ(copy.m_col, 2u);

  CoreD target = MakeD(1, 1, {9});
  target = src;  // the target releases its storage and takes the counts
  EXPECT_FALSE(target.m_MatrixPtr);
  EXPECT_EQ(target.m_row, 2u);

  target = moved;  // a target without storage gets a copy
  ASSERT_TRUE(target.m_MatrixPtr);
  EXPECT_EQ(target(1, 0), 3);
  // Different addresses show that the copy is deep and later writes to one core cannot reach the
  // other.
  EXPECT_NE(target.data(), moved.data());

  CoreD small = MakeD(1, 1, {5});
  small = moved;  // both hold storage: shape and values follow the source
  EXPECT_EQ(small.rows(), 2u);
  EXPECT_EQ(small(1, 1), 4);
  // Self-assignment must not release or clear the storage before reading from it.
  small = small;
  EXPECT_EQ(small(0, 1), 2);

  // Every operation other than copy, assignment and destruction needs storage.
  EXPECT_OV_CHECK(src.SetZeros(), "this->m_MatrixPtr");
  EXPECT_OV_CHECK(src.Resize(1, 1), "this->m_MatrixPtr");
}

TEST(DenseCore, ResizeKeepsValuesOnlyForUnchangedCounts) {
  CoreD m = MakeD(3, 2, {1, 2, 3, 4, 5, 6});
  m.Resize(3, 2);
  EXPECT_EQ(m(2, 1), 6);

  m.Resize(2, 3);  // same entry count, new shape: all zeros
  EXPECT_EQ(m.m_row, 2u);
  EXPECT_EQ(m.m_col, 3u);
  // A largest absolute value of 0 proves that all six entries are zero. The old values must not
  // show through in the new shape just because the entry count is the same.
  EXPECT_EQ(m.Mat().cwiseAbs().maxCoeff(), 0.0);

  m.Resize(0, 0);
  EXPECT_EQ(m.m_row, 0u);
  EXPECT_EQ(m.m_col, 0u);
  EXPECT_EQ(m.size(), 0u);
}

TEST(DenseCore, ElementAccessIsValidated) {
  CoreD m = MakeD(2, 3, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(m(1, 2), 6);
  m.at(0, 1) = 20;
  EXPECT_EQ(m.coeff(0, 1), 20);
  // The const access has its own overload, so its index test is checked separately below.
  const CoreD& cm = m;
  EXPECT_EQ(cm(1, 0), 4);
  EXPECT_OV_CHECK((void)m(2, 0), "Access Validation");
  EXPECT_OV_CHECK((void)cm(0, 3), "Access Validation");
  // The largest size_t would turn into -1 in a signed index and slip past a test of the upper
  // limit alone.
  EXPECT_OV_CHECK(m.SetValue(size_t(-1), 0, 1.0), "Access Validation");
}

TEST(DenseCore, RowsAndColumnsAreCheckedCopies) {
  // With more rows than columns, the valid row index 4 would be refused by a test against the
  // column count; the wide matrix below does the same for columns.
  CoreD tall(5, 2, 1.0);
  tall(4, 1) = 8;
  VecD r = tall.row(4);
  ASSERT_EQ(r.m_size, 2u);
  EXPECT_EQ(r.at(1), 8);
  EXPECT_OV_CHECK(tall.row(5), "The required row index is out of range");

  CoreD wide(2, 5, 1.0);
  wide(1, 4) = 9;
  VecD c = wide.col(4);
  ASSERT_EQ(c.m_size, 2u);
  EXPECT_EQ(c.at(1), 9);
  EXPECT_OV_CHECK(wide.col(5), "The required column index is out of range");
}

TEST(DenseCore, NonZeroScanUsesAnAbsoluteThresholdInTheElementPrecision) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The entry equal to the threshold counts, and so does NaN. Since every ordered comparison with
  // NaN is false, the scan has to drop what is below the threshold rather than keep what is at or
  // above it.
  CoreD d = MakeD(1, 4, {1e-13, 1e-12, -2, nan});
  EXPECT_EQ(d.nonZerosInRow(0), (std::vector<size_t>{1, 2, 3}));

  CoreF f(1, 3);
  f(0, 0) = 1e-13f;
  f(0, 1) = 1e-12f;  // held as 9.999999960041972e-13, below the threshold
  f(0, 2) = -2.0f;
  EXPECT_EQ(f.nonZerosInRow(0), (std::vector<size_t>{2}));

  CoreD col = MakeD(3, 1, {0, 5, -1e-12});
  EXPECT_EQ(col.nonZerosInCol(0), (std::vector<size_t>{1, 2}));

  EXPECT_OV_CHECK(d.nonZerosInRow(1), "The row index is larger than the number of rows");
  EXPECT_OV_CHECK(d.nonZerosInCol(4), "The column index is larger than the number of columns");
}

TEST(DenseCore, FillsKeepTheShape) {
  CoreD m(2, 3);
  m.SetIdentity();
  // A tolerance of 0 makes isApprox demand equal entries. The identity of a 2 x 3 matrix has ones
  // at (0, 0) and (1, 1) only.
  EXPECT_TRUE(m.Mat().isApprox(MakeD(2, 3, {1, 0, 0, 0, 1, 0}).Mat(), 0.0));
  m.SetOnes();
  EXPECT_EQ(m.Sum(), 6);
  m.SetConstant(-2);
  EXPECT_EQ(m.Sum(), -12);
  m.SetZeros();
  EXPECT_EQ(m.InfNorm(), 0);
  EXPECT_EQ(m.m_row, 2u);
  EXPECT_EQ(m.m_col, 3u);
}

TEST(DenseCore, RandomFillDrawsInStorageOrder) {
  // A draw r becomes 2 * r / 32767 - 1, so 0 gives -1 and 32767 gives 1. The draws fill column 0
  // first, then column 1.
  densetest::ScriptedRand script({0, 32767, 16384, 32767, 0, 0});
  CoreD m(2, 3);
  m.SetRandom();
  EXPECT_EQ(m(0, 0), -1.0);
  EXPECT_EQ(m(1, 0), 1.0);
  EXPECT_EQ(m(0, 1), 2.0 * 16384 / 32767 - 1);
  EXPECT_EQ(m(1, 1), 1.0);

  densetest::ScriptedRand again({3, 32767});
  CoreF f(2, 1);
  f.SetRandom();
  // The expected value is computed in float with this order of operations, because the comparison
  // is exact and another order could round differently.
  EXPECT_EQ(f(0, 0), (3.0f + 3.0f) / 32767.0f - 1.0f);
  EXPECT_EQ(f(1, 0), 1.0f);
}

TEST(DenseCore, ColumnAndRowUpdates) {
  // Columns (1, 1) and (5, 5); A's column 0 is (3, 4).
  CoreD m = MakeD(2, 2, {1, 5, 1, 5});
  CoreD A = MakeD(2, 1, {3, 4});
  // Column 1 becomes m's column 0 plus twice A's column: 1 + 2 * 3 = 7 and 1 + 2 * 4 = 9. The old
  // (5, 5) is discarded; adding to it would give 11 and 13.
  m.ColUpdateWithScale(A, 0, 2, 1);
  EXPECT_TRUE(m.Mat().isApprox(MakeD(2, 2, {1, 7, 1, 9}).Mat(), 0.0));

  m.ColUpdateWithScale(m, 0, 1, 0);  // in place: column 0 doubled
  EXPECT_EQ(m(0, 0), 2);
  EXPECT_EQ(m(1, 0), 2);

  CoreD r = MakeD(2, 2, {1, 2, 3, 4});
  CoreD B = MakeD(1, 2, {10, 20});
  r.RowUpdateWithScale(B, 0, 0.5, 1);  // row 1 = row 0 + 0.5 * B's row 0
  EXPECT_TRUE(r.Mat().isApprox(MakeD(2, 2, {1, 2, 6, 12}).Mat(), 0.0));

  r.SetRowWithScale(B, 0, 0, -1);
  EXPECT_EQ(r(0, 1), -20);
  // The source column comes before the target: column 1 becomes 2 * (3, 4), replacing the -20 just
  // checked.
  r.SetColWithScale(A, 0, 1, 2);
  EXPECT_EQ(r(0, 1), 6);
  EXPECT_EQ(r(1, 1), 8);
  // Row 1 starts with 6, so scaling the row by 10 gives 60, and halving column 0 then gives 30.
  r.ScaleRow(1, 10);
  EXPECT_EQ(r(1, 0), 60);
  r.ScaleCol(0, 0.5);
  EXPECT_EQ(r(1, 0), 30);
  EXPECT_THROW(r.ScaleCol(2, 1.0), ORVANE::Matrix::OvCheckFailure);
}

TEST(DenseCore, ColumnAndRowProducts) {
  CoreD A = MakeD(2, 2, {1, 2, 3, 4});
  CoreD B = MakeD(2, 2, {5, 6, 7, 8});
  CoreD m(2, 2, 0.0);
  m.SetColProduct(A, 0, B, 1, 1, 0);  // (1, 3) . (6, 8)
  EXPECT_EQ(m(1, 0), 30);
  m.SetRowProduct(A, 1, B, 0, 0, 1);  // (3, 4) . (5, 6)
  EXPECT_EQ(m(0, 1), 39);
  // The first index picks the column of B and the second that of A itself, giving 38. Swapped
  // indices would give 1 * 6 + 3 * 8 = 30.
  EXPECT_EQ(A.GetColProduct(B, 0, 1), 2 * 5 + 4 * 7);
  // The same order holds for rows: row 1 of B with row 0 of A gives 23, while the swapped pair
  // would give 39.
  EXPECT_EQ(A.GetRowProduct(B, 1, 0), 1 * 7 + 2 * 8);
  CoreD n = MakeD(2, 2, {3, 4, 0, 0});
  EXPECT_EQ(n.GetRowNorm(0), 5);
  EXPECT_EQ(n.GetColNorm(0), 3);
}

TEST(DenseCore, ProductsDifferencesAndTheirMessages) {
  CoreD a(2, 3, 1.0), b(3, 4, 2.0);
  CoreD p = a * b;
  EXPECT_EQ(p.m_row, 2u);
  EXPECT_EQ(p.m_col, 4u);
  EXPECT_EQ(p(1, 3), 6);
  // The operator and MultMat word the same failure differently, \"does not\" against \"doesn't\",
  // and both texts are pinned.
  EXPECT_OV_CHECK(a * a, "The Matrix size does not match another matrix size!");
  EXPECT_OV_CHECK(a.MultMat(a), "The Matrix size doesn't match another Matrix size!");

  CoreD d = a - CoreD(2, 3, 0.25);
  EXPECT_EQ(d(1, 2), 0.75);
  EXPECT_OV_CHECK(a - b, "The Matrix size does not match another matrix size!");

  VecD x(3, 1.0);
  VecD y = a.MultVec(x);
  ASSERT_EQ(y.m_size, 2u);
  EXPECT_EQ(y.at(0), 3);

  // The diagonal holds powers of two, so the inverse is exact in binary and can be compared with
  // EXPECT_EQ.
  CoreD diag = MakeD(2, 2, {2, 0, 0, 4});
  CoreD inv = diag.inverse();
  EXPECT_EQ(inv(0, 0), 0.5);
  EXPECT_EQ(inv(1, 1), 0.25);
  EXPECT_EQ(inv.m_row, 2u);
}

TEST(DenseCore, SetColVecChecksTheVectorSize) {
  CoreD m(3, 2, 0.0);
  const double v[] = {1, 2, 3};
  m.SetColVec(1, VecD(v, 3));
  EXPECT_EQ(m(2, 1), 3);
  EXPECT_OV_CHECK(m.SetColVec(0, VecD(2, 1.0)), "The input vector size does not match");
  // Column 0 still holds zeros, so the length is tested before anything is written.
  EXPECT_EQ(m(0, 0), 0);
}

TEST(DenseCore, SetColWithVecSetsTheColumn) {
  CoreD m(2, 2, 0.0);
  m.SetColWithVec(std::vector<double>{4, 5}, 1);
  EXPECT_EQ(m(0, 1), 4);
  EXPECT_EQ(m(1, 1), 5);
  EXPECT_OV_CHECK(m.SetColWithVec(std::vector<double>{1, 2, 3}, 0), "The input vector size does not match");
  EXPECT_EQ(m(0, 0), 0);
}

TEST(DenseCore, PrintsInEigensDefaultFormat) {
  ovtest::CoutCapture out;
  MakeD(2, 2, {1, -2, 10, 4}).Print();
  CoreD().Print();
  // Eigen pads every entry to the widest one, here two characters. The last line end comes from
  // the empty core, which prints nothing else.
  EXPECT_EQ(out.str(), " 1 -2\n10  4\n\n");
  std::ostringstream os;
  os << MakeD(1, 2, {3, 4});
  EXPECT_EQ(os.str(), "3 4");
}

}  // namespace

namespace {

TEST(DenseCore, SparseViewDropsOnlyExactZeros) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Only a comparison with exact zero drops an entry: 1e-20 stays, although nonZerosInRow would
  // skip it, and NaN stays because it differs from zero.
  const CoreD m = MakeD(2, 3, {0, 1e-20, 0, -3, 0, nan});
  const auto s = m.SparseView<int>();
  EXPECT_TRUE(s.isCompressed());
  ASSERT_EQ(s.rows(), 2);
  ASSERT_EQ(s.cols(), 3);
  ASSERT_EQ(s.nonZeros(), 3);
  EXPECT_EQ(s.coeff(0, 1), 1e-20);
  EXPECT_EQ(s.coeff(1, 0), -3);
  EXPECT_TRUE(std::isnan(s.coeff(1, 2)));
  EXPECT_EQ(CoreD(4, 2, 0.0).SparseView<int>().nonZeros(), 0);

  CoreF f(1, 2, 0.0f);
  f(0, 1) = 1e-30f;
  EXPECT_EQ(f.SparseView<int>().nonZeros(), 1);
}

}  // namespace
