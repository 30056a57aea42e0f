// Triangles, blocks, diagonals and printing of the CSR core.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <string>
#include <iostream>
#include <vector>

#include "csr_test_support.h"
#include "matrixlib/ovcsrmatrixcore.h"

namespace {

using namespace csrtest;
using ovtest::CoutCapture;

// 3 x 3 with entries in both triangles and on the diagonal.
Core Full3() {
  // Mirrored positions hold different values, such as 2 at (0, 1) and 4 at (1, 0), and (1, 2) and
  // (2, 1) are absent. A test can therefore tell which triangle an entry came from.
  return Build<double>(3, 3, {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {1, 0, 4}, {1, 1, 5}, {2, 0, 6}, {2, 2, 7}});
}

TEST(CsrCoreTriangles, ByValueAndIntoACore) {
  Core a = Full3();
  EXPECT_EQ(Entries(a.LowerTriangular()),
            (std::vector<Entry<double>>{{0, 0, 1}, {1, 0, 4}, {1, 1, 5}, {2, 0, 6}, {2, 2, 7}}));
  EXPECT_EQ(Entries(a.UpperTriangular()),
            (std::vector<Entry<double>>{{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {1, 1, 5}, {2, 2, 7}}));
  Core strictUpper = Build<double>(2, 3, {{0, 1, 1}, {1, 2, 1}});
  Core low = strictUpper.LowerTriangular();
  // Nothing lies on or below the diagonal, so the result has no entries but keeps the 2 x 3 shape.
  EXPECT_EQ(low.nonZeros(), 0);
  EXPECT_EQ(low.rows(), 2);
  EXPECT_EQ(low.cols(), 3);

  Core out(9, 9);
  // The target's former 9 x 9 size is replaced by that of the source.
  a.UpperTriangular(out);
  EXPECT_EQ(out.rows(), 3);
  EXPECT_EQ(Entries(out), Entries(a.UpperTriangular()));
  a.LowerTriangular(a);  // into itself
  EXPECT_EQ(Entries(a), Entries(Full3().LowerTriangular()));
  EXPECT_TRUE(a.isCompressed());
}

// A rows x cols core with a band of entries around the diagonal and a few far off it, every
// seventh value an explicit zero; uncompressed (free slots left in its rows) when asked.
Core Banded(int rows, int cols, bool uncompressed) {
  Core c(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int d = -12; d <= 12; ++d) {
      // Steps of 3 reach 36 columns either way and wrap around at the edges: row 0 with d = -1 and
      // 40 columns lands on column 37. The sum stays non-negative as long as cols is at least 36,
      // which any new case must respect.
      const int j = (i + d * 3 + cols) % cols;
      c.coeffRef(i, j) = ((i + j) % 7 == 0) ? 0.0 : 1.0 / (1 + i + 2 * j);
    }
  c.makeCompressed();
  if (uncompressed) {
    // Reserving room in a compressed matrix switches it to uncompressed storage, so the triangle
    // copy has to go by the row counts and not by the next row's start.
    c.m_Matrix->reserve(Eigen::VectorXi::Constant(rows, 3));  // every row gets free slots
    for (int i = 0; i < rows; i += 5) c.coeffRef(i, (i * 7 + 1) % cols) += 2.0;
  }
  return c;
}

// The same compressed arrays, bit for bit.
void ExpectSameArrays(const Core::EigenSparse& got, const Core::EigenSparse& want, const std::string& what) {
  // A failed ASSERT leaves this helper, so the array comparisons below run just when the sizes
  // agree and can't read past the end of the smaller matrix.
  ASSERT_TRUE(got.isCompressed()) << what;
  ASSERT_EQ(got.rows(), want.rows()) << what;
  ASSERT_EQ(got.cols(), want.cols()) << what;
  ASSERT_EQ(got.nonZeros(), want.nonZeros()) << what;
  const auto n = static_cast<size_t>(want.nonZeros());
  EXPECT_TRUE(std::equal(got.outerIndexPtr(), got.outerIndexPtr() + want.rows() + 1, want.outerIndexPtr())) << what;
  EXPECT_TRUE(std::equal(got.innerIndexPtr(), got.innerIndexPtr() + n, want.innerIndexPtr())) << what;
  // Bytes are compared because == would accept -0.0 in place of 0.0.
  EXPECT_EQ(std::memcmp(got.valuePtr(), want.valuePtr(), n * sizeof(double)), 0) << what;
}

// The triangles are copied row by row (on the team for a large matrix): exactly what Eigen's
// triangular views give, explicit zeros kept, from compressed and uncompressed storage, square
// and rectangular, at every thread count.
TEST(CsrCoreTriangles, SameAsEigensTriangularViews) {
  const struct {
    const char* name;
    int rows, cols;
    bool uncompressed;
  } cases[] = {{"small", 40, 40, false},          {"large", 3000, 3000, false}, {"large uncompressed", 3000, 3000, true},
               {"wide", 1500, 4000, false},       {"tall", 4000, 1500, true}};
  ovtest::ThreadCountGuard guard;
  for (const auto& c : cases) {
    const Core a = Banded(c.rows, c.cols, c.uncompressed);
    ASSERT_EQ(a.isCompressed(), !c.uncompressed) << c.name;
    // The expected triangles are built by Eigen once per case, outside the thread loop, and
    // compressed so that their arrays can be compared directly.
    Core::EigenSparse lower = a.m_Matrix->triangularView<Eigen::Lower>();
    Core::EigenSparse upper = a.m_Matrix->triangularView<Eigen::Upper>();
    lower.makeCompressed();
    upper.makeCompressed();
    for (int threads : {1, 8}) {
      omp_set_num_threads(threads);
      const std::string what = std::string(c.name) + " on " + std::to_string(threads) + " threads";
      // The temporary core lives until the end of the full expression, so the matrix it holds
      // stays valid for the whole comparison.
      ExpectSameArrays(*a.LowerTriangular().m_Matrix, lower, what + ", lower");
      ExpectSameArrays(*a.UpperTriangular().m_Matrix, upper, what + ", upper");
      Core out;
      a.LowerTriangular(out);
      EXPECT_EQ(out.rows(), c.rows);
      EXPECT_EQ(out.cols(), c.cols);
      ExpectSameArrays(*out.m_Matrix, lower, what + ", lower into a core");
    }
  }
}

TEST(CsrCoreTriangles, FullFromOneTriangle) {
  Core a = Build<double>(2, 2, {{0, 0, 1}, {0, 1, 2}, {1, 0, 3}});
  // The other triangle is ignored, not added: from the upper one, (1, 0) becomes 2 and the stored
  // 3 is lost. LowerTri2Full does the reverse and puts 3 at (0, 1).
  EXPECT_EQ(Entries(a.UpperTri2Full()), (std::vector<Entry<double>>{{0, 0, 1}, {0, 1, 2}, {1, 0, 2}}));
  EXPECT_EQ(Entries(a.LowerTri2Full()), (std::vector<Entry<double>>{{0, 0, 1}, {0, 1, 3}, {1, 0, 3}}));
  // columns ascend within every row of the result
  Core f = Full3().UpperTri2Full();
  EXPECT_EQ(Entries(f), (std::vector<Entry<double>>{{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {1, 0, 2}, {1, 1, 5},
                                                    {2, 0, 3}, {2, 2, 7}}));
  ZCore z = Build<Z>(2, 2, {{0, 0, Z(1, 0)}, {0, 1, Z(2, 3)}, {1, 1, Z(4, 0)}});
  // The mirrored value is conjugated, 2 + 3i becoming 2 - 3i, so the full matrix is Hermitian.
  // SetFromUpperTriangleCOO, by contrast, mirrors without conjugating.
  EXPECT_EQ(z.UpperTri2Full().coeff(1, 0), Z(2, -3));
  EXPECT_THROW(Build<double>(2, 3, {}).UpperTri2Full(), ORVANE::Matrix::OvCheckFailure);
}

TEST(CsrCoreBlocks, Block) {
  // Arguments are first row, first column, row count and column count. Rows 1 to 2 and columns 0
  // to 1 are cut out and renumbered from 0, so the 4 at (1, 0) moves to (0, 0).
  Core b = Full3().block(1, 0, 2, 2);
  EXPECT_EQ(b.rows(), 2);
  EXPECT_EQ(b.cols(), 2);
  EXPECT_EQ(Entries(b), (std::vector<Entry<double>>{{0, 0, 4}, {0, 1, 5}, {1, 0, 6}}));
  Core a = Full3();
  EXPECT_OV_CHECK(a.block(2, 0, 2, 1), "The input range is invalid!");
  // Cut down to 32 bits this row offset would be 0 and look valid, so the range has to be tested
  // in the wide type first.
  EXPECT_OV_CHECK(a.block(1ULL << 32, 0, 1, 1), "The input range is invalid!");
}

TEST(CsrCoreBlocks, BlockKeep) {
  Core a = Full3();
  a.blockKeep(0, 0, 3, 3);
  EXPECT_EQ(Entries(a), Entries(Full3()));
  // Entries outside the kept block are set to zero but not removed: all seven stay stored, and
  // just the 4 and the 6 in column 0 of rows 1 and 2 keep their values.
  a.blockKeep(1, 0, 2, 1);
  EXPECT_EQ(Entries(a), (std::vector<Entry<double>>{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 0, 4}, {1, 1, 0},
                                                    {2, 0, 6}, {2, 2, 0}}));
  Core b = Full3();
  EXPECT_OV_CHECK(b.blockKeep(1, 0, 3, 1), "The input range is invalid!");
  // i + p wraps around in 64 bits: still rejected
  EXPECT_OV_CHECK(b.blockKeep(2, 0, ~size_t(0), 1), "The input range is invalid!");
  // The same wrap-around for columns: the largest 64-bit value plus 2 gives 1, which a plain sum
  // test against 3 columns would let through.
  EXPECT_OV_CHECK(b.blockKeep(0, ~size_t(0), 1, 2), "The input range is invalid!");
  EXPECT_EQ(Entries(b), Entries(Full3()));
  ZCore z = Build<Z>(1, 2, {{0, 0, Z(1, 1)}, {0, 1, Z(2, 2)}});
  z.blockKeep(0, 1, 1, 1);
  EXPECT_EQ(z.coeff(0, 0), Z(0, 0));
  EXPECT_EQ(z.nonZeros(), 2);
}

TEST(CsrCoreBlocks, BlockFill) {
  Core a = Build<double>(4, 4, {{0, 0, 1}, {3, 3, 2}});
  Core blk = Build<double>(2, 2, {{0, 0, 10}, {1, 1, 20}});
  // The block is added to what is there and the matrix grows to hold it: 2 + 10 = 12 at (3, 3),
  // and 20 at (4, 4) makes a 4 x 4 matrix 5 x 5.
  a.blockfill(3, 3, 2, 2, blk);
  EXPECT_EQ(a.rows(), 5);
  EXPECT_EQ(a.cols(), 5);
  EXPECT_EQ(Entries(a), (std::vector<Entry<double>>{{0, 0, 1}, {3, 3, 12}, {4, 4, 20}}));
  Core b = Build<double>(4, 4, {{0, 0, 1}});
  EXPECT_OV_CHECK(b.blockfill(0, 0, 3, 2, blk), "The size of block is mismatch with the size to be filled.");
  Core none(2, 2);
  b.blockfill(7, 7, 2, 2, none);  // an empty block changes nothing, not even the size
  EXPECT_EQ(b.rows(), 4);
  EXPECT_EQ(b.nonZeros(), 1);
  Core un = Build<double>(2, 2, {{0, 1, 1}});
  un.coeffRef(1, 0) = 2;
  b.blockfill(0, 0, 2, 2, un);
  // The block passed in is compressed by the call, so the source matrix changes its storage form
  // though not its values.
  EXPECT_TRUE(un.isCompressed());
  EXPECT_EQ(Entries(b), (std::vector<Entry<double>>{{0, 0, 1}, {0, 1, 1}, {1, 0, 2}}));
}

TEST(CsrCoreDiagonals, Diagonal2Vec) {
  OvVectorCore<double> d(1, 5.0);
  Build<double>(3, 3, {{0, 1, 1}, {2, 0, 1}}).Diagonal2Vec(d);
  // The vector is resized to the number of rows, and diagonal positions without a stored entry
  // read as 0.
  EXPECT_EQ(d.size(), 3u);
  EXPECT_EQ(std::vector<double>(d.data(), d.data() + 3), (std::vector<double>{0, 0, 0}));
  // more rows than columns: rows values, zeros after the last diagonal entry
  Build<double>(4, 2, {{0, 0, 1}, {1, 1, 2}, {3, 1, 9}}).Diagonal2Vec(d);
  ASSERT_EQ(d.size(), 4u);
  ASSERT_EQ(d.vec().size(), 4);
  EXPECT_EQ(std::vector<double>(d.data(), d.data() + 4), (std::vector<double>{1, 2, 0, 0}));
  Build<double>(2, 4, {{1, 1, 3}}).Diagonal2Vec(d);
  EXPECT_EQ(std::vector<double>(d.data(), d.data() + 2), (std::vector<double>{0, 3}));
}

TEST(CsrCoreDiagonals, DiagonalMat) {
  Core a = Full3();
  a.coeffRef(1, 1) = 0;  // a stored zero stays a stored entry
  Core out = Build<double>(2, 2, {{0, 1, 9}});
  Build<double>(3, 3, {{0, 0, 1}, {2, 1, 5}}).DiagonalMat(out);
  // The whole diagonal is stored, with explicit zeros where the source has no entry. The
  // off-diagonal 5 and the target's earlier 9 are gone.
  EXPECT_EQ(Entries(out), (std::vector<Entry<double>>{{0, 0, 1}, {1, 1, 0}, {2, 2, 0}}));
  EXPECT_EQ(out.rows(), 3);
  EXPECT_TRUE(out.isCompressed());
  EXPECT_OV_CHECK(Build<double>(2, 3, {}).DiagonalMat(out), "the input matrix size doesn't match");
  Core self = Full3();
  self.DiagonalMat(self);  // the target is the matrix itself: the diagonal survives
  EXPECT_EQ(Entries(self), (std::vector<Entry<double>>{{0, 0, 1}, {1, 1, 5}, {2, 2, 7}}));
}

TEST(CsrCorePrint, WidthLayoutOfTheIdentity) {
  Core id(2);
  id.SetIdentity();
  std::string text;
  {
    CoutCapture capture;
    id.Print(3);
    // Print leaves the left-adjust flag set on std::cout, so later output through that stream is
    // affected as well.
    EXPECT_TRUE(std::cout.flags() & std::ios::left);  // stays set
    text = capture.str();
  }
  // Every value is padded to the given width and followed by one space, so width 3 makes columns
  // of four characters.
  EXPECT_EQ(text,
            "\nrow index vector::\n0   1   2   \ncolumn index vector::\n0   1   \n\n"
            "nonZero entries vector::\n1   1   \n\ntotal matrix info:\n1   0   \n0   1   \n\n\n");
}

TEST(CsrCorePrint, WidthLayoutOfComplexAndUncompressed) {
  ZCore z = Build<Z>(1, 2, {{0, 1, Z(1, -2)}});
  std::string text;
  {
    CoutCapture capture;
    z.Print(7);
    text = capture.str();
  }
  EXPECT_EQ(text,
            "\nrow index vector::\n0       1       \ncolumn index vector::\n1       \n\n"
            "nonZero entries vector::\n(1,-2)  \n\ntotal matrix info:\n(0,0)   (1,-2)  \n\n\n");
  Core u = Build<double>(2, 2, {{0, 0, 1}});
  u.coeffRef(1, 1) = 2;
  ASSERT_FALSE(u.isCompressed());
  {
    CoutCapture capture;
    u.Print(1);
    text = capture.str();
  }
  // The arrays are shown as if compressed, with row starts 0 1 2 and no free slots, yet the matrix
  // itself must stay uncompressed.
  EXPECT_EQ(text,
            "\nrow index vector::\n0 1 2 \ncolumn index vector::\n0 1 \n\n"
            "nonZero entries vector::\n1 2 \n\ntotal matrix info:\n1 0 \n0 2 \n\n\n");
  EXPECT_FALSE(u.isCompressed());
}

TEST(CsrCorePrint, StreamLayoutCompressedAndUncompressed) {
  Core a = Build<double>(2, 3, {{0, 2, 1.5}, {1, 0, 2}});
  std::string text;
  {
    CoutCapture capture;
    a.Print();
    text = capture.str();
  }
  // Each pair is value then column, so (1.5,2) means 1.5 in column 2. The outer line lists the row
  // starts without the final end, and the dense rows follow.
  EXPECT_EQ(text, "Nonzero entries:\n(1.5,2) (2,0) \n\nOuter pointers:\n0 1  $\n\n0 0 1.5 \n2 0 0 \n\n");
  // Eigen 3.4 opens two free slots per row when it first inserts into a compressed matrix.
  Core u = Build<double>(2, 2, {{0, 0, 1}});
  u.coeffRef(1, 1) = 2;
  ASSERT_FALSE(u.isCompressed());
  {
    CoutCapture capture;
    u.Print();
    text = capture.str();
  }
  // Uncompressed storage adds a line with the count per row and shows free slots as (_,_): two
  // entries in four slots here.
  EXPECT_EQ(text,
            "Nonzero entries:\n(1,0) (2,1) (_,_) (_,_) \n\nOuter pointers:\n0 1  $\n"
            "Inner non zeros:\n1 1  $\n\n1 0 \n0 2 \n\n");
}

}  // namespace
