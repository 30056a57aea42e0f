// Dense core services of the solvers: reordering, column copies and swaps, top-left blocks,
// scaled columns, the transposed block product and column segments.

#include <gtest/gtest.h>

#include <vector>

#include "matrixlib/ovdensematrixcore.h"
#include "densematrix_support.h"

namespace {

using CoreD = ORVANE::Matrix::OvDenseMatrixCore<double>;
using CoreF = ORVANE::Matrix::OvDenseMatrixCore<float>;
using VecD = ORVANE::Matrix::OvVectorCore<double>;
using densetest::MakeCore;
using densetest::MakeD;

// Counts are compared before the entries because Eigen's == requires equal shapes, and && stops at
// the first mismatch. The comparison is exact, with no tolerance.
bool Same(const CoreD& a, const CoreD& b) {
  return a.m_row == b.m_row && a.m_col == b.m_col && a.Mat() == b.Mat();
}

TEST(DenseCoreServices, ReorderGathersRowsOrColumns) {
  const CoreD start = MakeD(3, 2, {1, 2, 3, 4, 5, 6});
  CoreD m = start;
  // Entry k names the source row that lands in row k, so row 0 takes old row 2, (5, 6). Reading
  // the vector the other way, as destinations, would give (3, 4), (5, 6), (1, 2).
  m.Reorder({2, 0, 1}, 0);
  EXPECT_TRUE(Same(m, MakeD(3, 2, {5, 6, 1, 2, 3, 4})));

  m = start;
  m.Reorder({1, 1}, 1);  // not a permutation: column 1 twice
  EXPECT_TRUE(Same(m, MakeD(3, 2, {2, 2, 4, 4, 6, 6})));

  CoreF f = MakeCore<float>(2, 2, {1, 2, 3, 4});
  f.Reorder({1, 0}, 1);
  EXPECT_EQ(f(0, 0), 2.0f);
  EXPECT_EQ(f(1, 1), 3.0f);
}

TEST(DenseCoreServices, ReorderRejectsBadInputAndKeepsTheMatrix) {
  const CoreD start = MakeD(3, 2, {1, 2, 3, 4, 5, 6});
  CoreD m = start;
  EXPECT_OV_CHECK(m.Reorder({2, 0}, 0), "Invalid input reorder vector size.");
  EXPECT_OV_CHECK(m.Reorder({0, 1, 2}, 1), "Invalid input reorder vector size.");
  // Three indices would fit the rows, so only the mode is wrong here.
  EXPECT_OV_CHECK(m.Reorder({0, 1, 2}, 2), "Invalid reorder mode.");
  EXPECT_THROW(m.Reorder({0, 3, 1}, 0), ORVANE::Matrix::OvCheckFailure);  // index beyond the rows
  // All the refused calls ran on the same matrix, so this one comparison shows that none of them
  // moved a row or column before failing.
  EXPECT_TRUE(Same(m, start));
}

TEST(DenseCoreServices, CopyColCopiesTheLeadingRows) {
  CoreD dst(2, 3, 0.0);
  const CoreD src = MakeD(3, 2, {1, 2, 3, 4, 5, 6});
  dst.CopyCol(src, 2, 2, 1, 2);  // rows 0..1 of source column 1 into column 2
  // Source column 1 is (2, 4, 6); the 6 is left out because only two rows were asked for.
  EXPECT_EQ(dst(0, 2), 2);
  EXPECT_EQ(dst(1, 2), 4);
  EXPECT_EQ(dst(0, 0), 0);
  EXPECT_OV_CHECK(dst.CopyCol(src, 3, 2, 0, 0), "Invalid input size!");
  // The source column is tested against the stated count: 2 is outside 0..1.
  EXPECT_OV_CHECK(dst.CopyCol(src, 2, 2, 2, 0), "Invalid required source column index!");
  EXPECT_THROW(dst.CopyCol(src, 2, 5, 3, 0), ORVANE::Matrix::OvCheckFailure);  // caller overstated the columns
  EXPECT_THROW(dst.CopyCol(src, 2, 2, 0, 3), ORVANE::Matrix::OvCheckFailure);  // no such target column
}

TEST(DenseCoreServices, TopLeftBlock) {
  const CoreD m = MakeD(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  CoreD b = m.TopLeftBlock(2, 1);
  EXPECT_TRUE(Same(b, MakeD(2, 1, {1, 4})));
  // A block with zero counts is a valid request and yields an empty matrix.
  CoreD none = m.TopLeftBlock(0, 0);
  EXPECT_EQ(none.m_row, 0u);
  EXPECT_THROW(m.TopLeftBlock(4, 1), ORVANE::Matrix::OvCheckFailure);
}

TEST(DenseCoreServices, SwapCols) {
  CoreD m = MakeD(2, 3, {1, 2, 3, 4, 5, 6});
  m.SwapCols(0, 2);
  EXPECT_TRUE(Same(m, MakeD(2, 3, {3, 2, 1, 6, 5, 4})));
  // Equal indices are allowed and leave the matrix as it was.
  m.SwapCols(1, 1);
  EXPECT_TRUE(Same(m, MakeD(2, 3, {3, 2, 1, 6, 5, 4})));
  // The bad index is tried in each position, because testing only one argument would let the other
  // reach memory outside the matrix.
  EXPECT_OV_CHECK(m.SwapCols(0, 3), "The column index is out of range");
  EXPECT_OV_CHECK(m.SwapCols(3, 0), "The column index is out of range");
}

TEST(DenseCoreServices, SetColVecWithScale) {
  CoreD m(3, 2, 0.0);
  const double x[] = {1, -2, 4};
  // Column 1 becomes 0.5 * (1, -2, 4) = (0.5, -1, 2); the row-by-row list below interleaves it
  // with the zeros of column 0.
  m.SetColVecWithScale(0.5, 1, x, 3);
  EXPECT_TRUE(Same(m, MakeD(3, 2, {0, 0.5, 0, -1, 0, 2})));
  // The length must equal the row count: two values for three rows are refused.
  EXPECT_OV_CHECK(m.SetColVecWithScale(1.0, 0, x, 2), "Invalid input size!");
  EXPECT_THROW(m.SetColVecWithScale(1.0, 2, x, 3), ORVANE::Matrix::OvCheckFailure);
}

TEST(DenseCoreServices, MultTransposeBlockVec) {
  const CoreD m = MakeD(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  const double in[] = {1, -1};
  double out[3] = {0, 0, 0};
  m.MultTransposeBlockVec(2, 3, in, 2, out, 3);  // rows 0..1 transposed times (1, -1)
  // Each output entry is row 0 minus row 1 in that column: 1 - 4, 2 - 5 and 3 - 6. Row 2 lies
  // outside the block.
  EXPECT_EQ(out[0], -3);
  EXPECT_EQ(out[1], -3);
  EXPECT_EQ(out[2], -3);

  double zeros[2] = {7, 7};
  // A block without rows gives empty sums, so the sevens must be overwritten with zeros; the null
  // input is accepted because its length is 0.
  m.MultTransposeBlockVec(0, 2, nullptr, 0, zeros, 2);
  EXPECT_EQ(zeros[0], 0);
  EXPECT_EQ(zeros[1], 0);

  double untouched[1] = {7};
  m.MultTransposeBlockVec(2, 0, in, 2, untouched, 0);
  EXPECT_EQ(untouched[0], 7);

  // The input length must match the block's rows and the output length its columns; each is broken
  // in turn.
  EXPECT_OV_CHECK(m.MultTransposeBlockVec(2, 3, in, 1, out, 3), "Invalid input size!");
  EXPECT_OV_CHECK(m.MultTransposeBlockVec(2, 3, in, 2, out, 2), "Invalid input size!");
  const double wide[] = {1, 1, 1, 1};
  double outside[4] = {7, 7, 7, 7};
  // Both lengths agree with the 4 x 4 block, so only the matrix's own 3 x 3 shape can refuse it,
  // and that must happen before the output is written.
  EXPECT_THROW(m.MultTransposeBlockVec(4, 4, wide, 4, outside, 4), ORVANE::Matrix::OvCheckFailure);
  EXPECT_EQ(outside[0], 7);

  CoreF f = MakeCore<float>(2, 4, {2, 3, 4, 5, 1, 1, 1, 1});
  const float fin[] = {1, -1};
  // The two nines lie past the stated output length and must survive. The block stops at column 2,
  // giving 2 - 1, 3 - 1 and 4 - 1.
  std::vector<float> fout = {0, 0, 0, 9, 9};
  f.MultTransposeBlockVec(2, 3, fin, 2, fout.data(), 3);
  EXPECT_EQ(fout, (std::vector<float>{1, 2, 3, 9, 9}));
}

TEST(DenseCoreServices, SetColSegmentWritesAScaledVectorSegment) {
  CoreD m(4, 2, 0.0);
  const double v[] = {1, 2, 3, 4, 5, 6};
  const VecD vec(v, 6);
  const size_t i = 1, j = 1, len = 2, start = 4;
  const double scale = -2;
  // The vector may be longer than the matrix column; only the segment must fit.
  m.SetColSegment(i, j, len, vec, start, scale);
  // Entries 4 and 5 of the vector, (5, 6), times -2 land in rows 1 and 2 of column 1.
  EXPECT_TRUE(Same(m, MakeD(4, 2, {0, 0, 0, -10, 0, -12, 0, 0})));
}

TEST(DenseCoreServices, SetColSegmentTestsBothRanges) {
  CoreD m(4, 2, 0.0);
  const VecD vec(3, 1.0);
  const CoreD start = m;
  struct Case {
    size_t i, j, len, vecStart;
    const char* message;
  };
  // In the last case i + len wraps round to 1, so a range test that adds the two would accept it;
  // the test has to hold without that sum.
  const Case cases[] = {
      {0, 0, 2, 2, "The input vector size does not match"},  // vec[2..3] beyond the vector
      {0, 0, 4, 0, "The input vector size does not match"},
      {3, 0, 2, 0, "The element coordinates are bigger than the matrix's dimension!"},  // rows 3..4
      {0, 2, 1, 0, "The element coordinates are bigger than the matrix's dimension!"},  // column 2
      {size_t(-1), 0, 2, 0, "The element coordinates are bigger than the matrix's dimension!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_OV_CHECK(m.SetColSegment(c.i, c.j, c.len, vec, c.vecStart, 1.0), c.message);
  }
  EXPECT_TRUE(Same(m, start));
  // Both ranges end exactly at their limits: rows 2..3 of four and vector entries 1..2 of three.
  m.SetColSegment(2, 1, 2, vec, 1, 3.0);  // the last two rows of the last column
  EXPECT_EQ(m(3, 1), 3);
  // With length 0, a start one past the end is valid on both sides, so the limits are inclusive.
  m.SetColSegment(4, 1, 0, vec, 3, 3.0);  // an empty segment at the end
}

TEST(DenseCoreServices, SegmentUpdateRejectsTheColumnCount) {
  const CoreD m = MakeD(3, 2, {1, 2, 3, 4, 5, 6});
  VecD v(2, 0.0);
  const size_t vs = 0, len = 2, ms = 1, colOk = 1, colBad = 2;
  const double scale = 2;
  v.SegmentUpdateWithScale(vs, len, scale, ms, colOk, m);  // += 2 * (4, 6)
  EXPECT_EQ(v.at(0), 8);
  EXPECT_EQ(v.at(1), 12);
  // Column 2 equals the column count and is the first index outside. The vector must still hold 8
  // afterwards, so the test comes before the addition.
  EXPECT_OV_CHECK(v.SegmentUpdateWithScale(vs, len, scale, ms, colBad, m),
                  "The segment exceeds the matrix column!");
  EXPECT_EQ(v.at(0), 8);
}

}  // namespace
