// Dictionary-of-keys core: filling from compressed arrays, Gauss-Jordan row elimination and entry
// removal, with the index lists kept in step with the map.
#include <vector>

#include "matrixlib/ovdokmatrixcore.h"
#include "sparse_support.h"

using ORVANE::Matrix::OvDOKMatrixCore;

namespace {

using Dok = OvDOKMatrixCore<double, int>;
using Row = std::unordered_map<int, double>;

// Row 0 = {0: 2, 1: 4}, row 1 = {0: 1, 2: 3}.
Dok MakeTwoByThree() {
  // The same matrix is described twice. The row form supplies the values and the column list of
  // each row, while the column form supplies the row list of each column and needs no values of
  // its own.
  const int csrRowStart[] = {0, 2, 4}, csrColIdx[] = {0, 1, 0, 2};
  const double csrValues[] = {2, 4, 1, 3};
  const int cscColStart[] = {0, 2, 3, 4}, cscRowIdx[] = {0, 1, 0, 1};
  Dok dok;
  dok.SetFromCSRCSC(csrRowStart, csrColIdx, cscRowIdx, cscColStart, csrValues, 2, 3, 4);
  return dok;
}

TEST(Dok, EliminateRowExample) {
  Dok dok = MakeTwoByThree();
  std::vector<double> rhs{10, 20};
  // The arguments are the column, the source row and the destination row. The factor is -1 / 2, so
  // the right-hand side becomes 20 - 0.5 * 10 = 15, and the new entry at (1, 1) is -0.5 * 4 = -2.
  // Row 0 itself stays as it was.
  dok.EliminateRow(0, 0, 1, 1e-10, rhs);
  EXPECT_EQ(rhs, (std::vector<double>{10, 15}));
  EXPECT_EQ(dok.m_dok[1], (Row{{1, -2.0}, {2, 3.0}}));
  EXPECT_EQ(dok.m_dok[0], (Row{{0, 2.0}, {1, 4.0}}));
  EXPECT_EQ(dok.m_rows_of_col[0], std::vector<int>{0});
  EXPECT_EQ(dok.m_rows_of_col[1], (std::vector<int>{0, 1}));
  EXPECT_EQ(dok.m_rows_of_col[2], std::vector<int>{1});
  // Column 0 is taken out of the list and the new column 1 is appended at the end, so these lists
  // are not kept sorted.
  EXPECT_EQ(dok.m_cols_of_row[1], (std::vector<int>{2, 1}));
  EXPECT_EQ(dok.m_cols_of_row[0], (std::vector<int>{0, 1}));
}

TEST(Dok, EliminateRowWithoutRightHandSide) {
  Dok dok = MakeTwoByThree();
  // An empty vector means there is no right-hand side. It must stay empty while the matrix is
  // still updated as usual.
  std::vector<double> none;
  dok.EliminateRow(0, 0, 1, 1e-10, none);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(dok.m_dok[1], (Row{{1, -2.0}, {2, 3.0}}));
}

TEST(Dok, NoPivotEntryChangesNothing) {
  Dok dok = MakeTwoByThree();
  std::vector<double> rhs{10, 20};
  // Both rows must hold the eliminated column. If either entry is missing, the call leaves the
  // map, the lists and the right-hand side alone.
  dok.EliminateRow(2, 0, 1, 1e-10, rhs);  // row 0 holds nothing in column 2
  dok.EliminateRow(1, 0, 1, 1e-10, rhs);  // row 1 holds nothing in column 1
  EXPECT_EQ(rhs, (std::vector<double>{10, 20}));
  EXPECT_EQ(dok.m_dok[1], (Row{{0, 1.0}, {2, 3.0}}));
  EXPECT_EQ(dok.m_cols_of_row[1], (std::vector<int>{0, 2}));
}

// Row 0 = {0: 1, 1: 1, 2: t}, row 1 = {0: 1, 1: 1 + u}; eliminating column 0 with f = -1 leaves
// u at (1, 1) and offers the fill-in -t at (1, 2).
struct TolCase {
  // u is what is left of an existing entry after the update, and t is the size of the value
  // offered at a position that row 1 does not store yet.
  double u, t;
  bool keepsUpdate, insertsFill;
};

TEST(Dok, ToleranceBoundaries) {
  // The two limits treat equality differently. An updated entry of exactly 0.25 is kept, but a new
  // one of exactly 0.25 is not inserted. The numbers have exact binary forms, so rounding cannot
  // blur the comparison.
  const double tol = 0.25;
  for (const TolCase& c : {TolCase{0.25, 0.25, true, false}, TolCase{0.125, 0.5, false, true}}) {
    const int csrRowStart[] = {0, 3, 5}, csrColIdx[] = {0, 1, 2, 0, 1};
    const double csrValues[] = {1, 1, c.t, 1, 1 + c.u};
    const int cscColStart[] = {0, 2, 4, 5}, cscRowIdx[] = {0, 1, 0, 1, 0};
    Dok dok;
    dok.SetFromCSRCSC(csrRowStart, csrColIdx, cscRowIdx, cscColStart, csrValues, 2, 3, 5);
    std::vector<double> rhs;
    dok.EliminateRow(0, 0, 1, tol, rhs);
    EXPECT_EQ(dok.m_dok[1].count(0), 0u);
    EXPECT_EQ(dok.m_dok[1].count(1), c.keepsUpdate ? 1u : 0u) << c.u;
    EXPECT_EQ(dok.m_dok[1].count(2), c.insertsFill ? 1u : 0u) << c.t;
    // The list sizes must follow the map. Row 0 is always listed in columns 1 and 2, and row 1
    // counts just when its entry was kept or inserted.
    EXPECT_EQ(dok.m_rows_of_col[1].size(), c.keepsUpdate ? 2u : 1u);
    EXPECT_EQ(dok.m_rows_of_col[2].size(), c.insertsFill ? 2u : 1u);
    EXPECT_EQ(dok.m_cols_of_row[1].size(), (c.keepsUpdate ? 1u : 0u) + (c.insertsFill ? 1u : 0u));
  }
}

TEST(Dok, EliminateRowFailures) {
  Dok dok = MakeTwoByThree();
  std::vector<double> rhs{10, 20}, shortRhs{10}, longRhs{1, 2, 3};
  const std::string range = "The input index are out of the matrix range";
  // The matrix is 2 x 3, so column 3 and row 2 are each one past the end. Each argument is put out
  // of range in its own call.
  EXPECT_OV_CHECK(dok.EliminateRow(3, 0, 1, 1e-10, rhs), range);
  EXPECT_OV_CHECK(dok.EliminateRow(0, 2, 1, 1e-10, rhs), range);
  EXPECT_OV_CHECK(dok.EliminateRow(0, 0, 2, 1e-10, rhs), range);
  EXPECT_OV_CHECK(dok.EliminateRow(0, 1, 1, 1e-10, rhs),
                  "The source row and the destination row must differ");
  // For two rows the right-hand side may have 0 or 2 elements, so both 1 and 3 are refused.
  for (auto* bad : {&shortRhs, &longRhs})
    EXPECT_OV_CHECK(dok.EliminateRow(0, 0, 1, 1e-10, *bad),
                    "The right hand side vector must be empty or hold one entry per row");
  // The checks have to run before the first write, since a failure halfway through would leave the
  // map and the lists out of step.
  EXPECT_EQ(dok.m_dok[1], (Row{{0, 1.0}, {2, 3.0}}));  // nothing changed
}

TEST(Dok, RemoveEntry) {
  Dok dok = MakeTwoByThree();
  // The arguments are row, then column. The entry has to leave the map and both index lists.
  dok.RemoveEntry(1, 2);
  EXPECT_EQ(dok.m_dok[1], (Row{{0, 1.0}}));
  EXPECT_TRUE(dok.m_rows_of_col[2].empty());
  EXPECT_EQ(dok.m_cols_of_row[1], std::vector<int>{0});
  dok.RemoveEntry(0, 2);  // not stored: nothing changes
  EXPECT_EQ(dok.m_dok[0].size(), 2u);
  EXPECT_EQ(dok.m_cols_of_row[0], (std::vector<int>{0, 1}));

  const std::string negative = "The input index should be larger or equal to 0!";
  const std::string range = "The input index are out of the matrix range";
  // Negative indices are reported with their own message, separate from the one for indices past
  // the end.
  EXPECT_OV_CHECK(dok.RemoveEntry(-1, 0), negative);
  EXPECT_OV_CHECK(dok.RemoveEntry(0, -1), negative);
  EXPECT_OV_CHECK(dok.RemoveEntry(2, 0), range);
  EXPECT_OV_CHECK(dok.RemoveEntry(0, 3), range);
  EXPECT_EQ(dok.m_dok.size(), 2u);  // no row was created
}

TEST(Dok, SetFromCsrCscKeepsEmptyRowsAndFirstDuplicate) {
  // 3 x 2, row 1 empty, row 2 names column 1 twice.
  const int csrRowStart[] = {0, 1, 1, 3}, csrColIdx[] = {0, 1, 1};
  // The values 5 and 7 both belong to (2, 1). The map keeps the first one, while the entry count
  // and the index lists still include both.
  const float csrValues[] = {1, 5, 7};
  const int cscColStart[] = {0, 1, 3}, cscRowIdx[] = {0, 2, 2};
  OvDOKMatrixCore<float, long> dok;
  EXPECT_FALSE(dok.ifInitialized());
  dok.SetFromCSRCSC(csrRowStart, csrColIdx, cscRowIdx, cscColStart, csrValues, 3, 2, 3);
  EXPECT_TRUE(dok.ifInitialized());
  EXPECT_EQ(dok.rows(), 3u);
  EXPECT_EQ(dok.m_num_cols, 2u);
  EXPECT_EQ(dok.m_nnz, 3u);
  EXPECT_EQ(dok.m_dok.size(), 3u);
  // at() throws for a missing key, so this shows that the empty row has its own map in the core,
  // which operator[] would have created silently.
  EXPECT_TRUE(dok.m_dok.at(1).empty());
  EXPECT_TRUE(dok.m_cols_of_row[1].empty());
  EXPECT_EQ(dok.m_dok.at(2).at(1), 5.0f);
  EXPECT_EQ(dok.m_cols_of_row[2], (std::vector<int>{1, 1}));
  EXPECT_EQ(dok.m_rows_of_col[1], (std::vector<int>{2, 2}));
}

TEST(Dok, FloatElimination) {
  const int csrRowStart[] = {0, 2, 4}, csrColIdx[] = {0, 1, 0, 2};
  const float csrValues[] = {2, 4, 1, 3};
  const int cscColStart[] = {0, 2, 3, 4}, cscRowIdx[] = {0, 1, 0, 1};
  OvDOKMatrixCore<float, int> dok;
  dok.SetFromCSRCSC(csrRowStart, csrColIdx, cscRowIdx, cscColStart, csrValues, 2, 3, 4);
  std::vector<float> rhs{10, 20};
  // The same numbers as in the double example. They are exact in float too, so plain equality is
  // enough.
  dok.EliminateRow(0, 0, 1, 1e-6f, rhs);
  EXPECT_EQ(rhs, (std::vector<float>{10, 15}));
  EXPECT_EQ(dok.m_dok[1], (std::unordered_map<int, float>{{1, -2.0f}, {2, 3.0f}}));
}

}  // namespace
