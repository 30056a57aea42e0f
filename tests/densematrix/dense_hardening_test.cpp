// Row and column operations of the dense matrix with indices far out of range and on matrices
// without rows or columns: the index is tested before any row or column is formed (Eigen forms a
// block's address before its own test), and an empty row or column is never formed at all.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "OvDenseMatrix.h"
#include "OvDenseVector.h"
#include "densematrix_support.h"
#include "matrixlib/ovdensematrixcore.h"

namespace {

using ORVANE::Matrix::OvDenseMatrix;
using ORVANE::Matrix::OvDenseVector;
using M = OvDenseMatrix<double>;
using V = OvDenseVector<double>;

const OvUInt64 kFar = OvUInt64(1) << 62;
const char* kRow = "The row index is out of range";
const char* kCol = "The column index is out of range";

struct Case {
  std::string name;
  std::function<void(M& x, M& a)> op;
  std::string message;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string NameOf(const ::testing::TestParamInfo<Case>& info) {
  std::string s = info.param.name;
  for (char& c : s)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

M Filled(OvUInt64 rows, OvUInt64 cols) {
  std::vector<double> d(static_cast<size_t>(rows * cols) + 1);
  for (size_t k = 0; k < d.size(); ++k) d[k] = static_cast<double>(k + 1);
  return M(d.data(), rows, cols);
}

class DenseFarIndex : public ::testing::TestWithParam<Case> {};

// x is 3 x 2, a is 3 x 2 (and 2 x 3 for the row products); x keeps its values.
TEST_P(DenseFarIndex, IsRefusedAndChangesNothing) {
  M x = Filled(3, 2), a = Filled(3, 2);
  const M before(x);
  EXPECT_OV_CHECK(GetParam().op(x, a), GetParam().message);
  EXPECT_TRUE(x == before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DenseFarIndex,
    ::testing::Values(
        Case{"ScaleRow", [](M& x, M&) { x.ScaleRow(kFar, 2); }, kRow},
        Case{"ScaleCol", [](M& x, M&) { x.ScaleCol(kFar, 2); }, kCol},
        Case{"SetRow target", [](M& x, M& a) { x.SetRow(a, 0, kFar); }, kRow},
        Case{"SetRow source", [](M& x, M& a) { x.SetRow(a, kFar, 0); }, kRow},
        Case{"SetCol source", [](M& x, M& a) { x.SetCol(a, kFar, 0); }, kCol},
        Case{"SetRow of another length", [](M& x, M&) { M w = Filled(3, 3); x.SetRow(w, 0, 0); },
             "The row lengths of the two matrices do not match"},
        Case{"SetColWithScale", [](M& x, M& a) { x.SetColWithScale(a, 0, kFar, 2); }, kCol},
        Case{"SetRowWithScale", [](M& x, M& a) { x.SetRowWithScale(a, ~OvUInt64(0), 0, 2); }, kRow},
        Case{"GetColProduct", [](M& x, M& a) { x.GetColProduct(a, 0, kFar); }, kCol},
        Case{"GetRowProduct", [](M& x, M& a) { x.GetRowProduct(a, kFar, 0); }, kRow},
        Case{"GetRowNorm", [](M& x, M&) { x.GetRowNorm(3); }, kRow},
        Case{"GetColNorm", [](M& x, M&) { x.GetColNorm(kFar); }, kCol},
        Case{"ColUpdateWithScale", [](M& x, M& a) { x.ColUpdateWithScale(a, kFar, 2, 0); }, kCol},
        Case{"RowUpdateWithScale", [](M& x, M& a) { x.RowUpdateWithScale(a, 0, 2, kFar); }, kRow},
        Case{"SetColProduct", [](M& x, M& a) { x.SetColProduct(a, kFar, a, 0, 0, 0); }, kCol},
        Case{"SetRowProduct", [](M& x, M& a) { x.SetRowProduct(a, 0, a, kFar, 0, 0); }, kRow},
        Case{"SetRowVec", [](M& x, M&) { x.SetRowVec(kFar, V(2, 1.0)); }, kRow},
        Case{"SetColVec", [](M& x, M&) { x.SetColVec(kFar, V(3, 1.0)); }, kCol},
        Case{"SetColWithVec", [](M& x, M&) { std::vector<double> v(3, 1.0); x.SetColWithVec(v, kFar); }, kCol}),
    NameOf);

// A 2 x 0 matrix has rows without entries and no storage: its rows are empty, and nothing is
// formed from its missing storage.
TEST(DenseEmptyShapes, RowsOfAMatrixWithoutColumnsAreEmpty) {
  M x(2, 0);
  EXPECT_EQ(x.row(1).size(), 0u);
  x.ScaleRow(1, 2.0);
  x.SetRowVec(1, V());
  EXPECT_EQ(x.GetRowNorm(1), 0.0);
  M y(2, 0);
  x.SetRow(y, 0, 1);
  EXPECT_EQ(x.GetRowProduct(y, 1, 1), 0.0);
  EXPECT_OV_CHECK(x.row(2), "The required row index is out of range");
  M z(0, 3);
  EXPECT_EQ(z.col(2).size(), 0u);
  z.ScaleCol(2, 2.0);
  EXPECT_EQ(z.GetColNorm(2), 0.0);
}

TEST(DenseCoreServices, ReorderAndCopyColRefuseIndicesOutside) {
  auto x = densetest::MakeD(2, 2, {1, 2, 3, 4});
  const auto before = x;
  EXPECT_OV_CHECK(x.Reorder({0, size_t(1) << 62}, 0), kRow);
  EXPECT_OV_CHECK(x.Reorder({5, 0}, 1), kCol);
  EXPECT_OV_CHECK(x.CopyCol(before, 2, 2, 0, 7), kCol);
  EXPECT_OV_CHECK(x.CopyCol(densetest::MakeD(2, 1, {1, 2}), 2, 2, 1, 0),
                  "Invalid required source column index!");
  EXPECT_OV_CHECK(x.SetColVecWithScale(1.0, 0, nullptr, 2), "The input data array is null");
  EXPECT_TRUE(x.IsApprox(before, 0));
  auto empty = densetest::MakeD(0, 2, {});
  empty.Reorder({}, 0);  // rows without entries: nothing to move
  auto flat = densetest::MakeD(2, 0, {});
  flat.Reorder({1, 0}, 0);
  EXPECT_EQ(flat.rows(), 2u);
}

}  // namespace
