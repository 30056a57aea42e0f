// Triplet list: sorting, summing and re-basing into compressed-row arrays; shared copies.
#include <vector>

#include "OvCOOVector.h"
#include "sparse_support.h"

using ORVANE::Matrix::OvCOOVector;

namespace {

// Checks a list of row, column and value triplets that is turned into compressed-row arrays.
// Conversion orders the entries by row and column, sums those at one position and shifts the
// indices from the base of the list to the base asked for, so the order of insertion does not
// matter. The table of cases drives the conversion test, and separate tests cover wide indices,
// refusals, shared copies and printing.
struct ListCase {
  const char* name;
  // matBase is the base the entries are written in and base the one wanted in the arrays; they are
  // independent. With matBase 1 and base 0, the entry (2, 2) ends up with column index 1.
  int rows, cols, matBase, base;
  std::vector<COOEntry<double, int>> entries;
  // rowStart has one element more than there are rows and begins at base. An empty row repeats the
  // previous value, as in 0, 0, 0, 2 when only the last of three rows is filled.
  std::vector<int> rowStart, colIndex;
  std::vector<double> values;
};
// GoogleTest finds this overload by argument lookup and shows the case name in place of the raw
// bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class CooVectorTable : public ::testing::TestWithParam<ListCase> {};

TEST_P(CooVectorTable, ConvertsToCsrArrays) {
  const ListCase& c = GetParam();
  OvCOOVector<double, int> list(c.rows, c.cols, c.matBase);
  for (const auto& e : c.entries) list.PushBack(e);
  // Arrays left over from an earlier conversion do not change the result.
  std::vector<int> rowStart{9, 9, 9, 9, 9, 9}, colIndex{7};
  // The leftovers are longer than needed in some arrays and can be too short in colIndex, so the
  // conversion has to set the sizes itself.
  std::vector<double> values{1, 2, 3, 4, 5, 6, 7};
  list.COO2CSR(c.base, rowStart, colIndex, values);
  EXPECT_EQ(rowStart, c.rowStart);
  EXPECT_EQ(colIndex, c.colIndex);
  EXPECT_EQ(values, c.values);
  // Entries are neither removed nor reduced: a second conversion agrees.
  list.COO2CSR(c.base, rowStart, colIndex, values);
  EXPECT_EQ(rowStart, c.rowStart);
  // Nonzeros counts stored entries, duplicates included: the first case still reports 3 although
  // its arrays hold 2 values.
  EXPECT_EQ(list.Nonzeros(), static_cast<int>(c.entries.size()));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lists, CooVectorTable,
    ::testing::Values(
        ListCase{"SumsDuplicatesBase0", 2, 2, 0, 0, {{0, 1, 2.0}, {1, 0, 4.0}, {0, 1, 3.0}},
                 {0, 1, 2}, {1, 0}, {5.0, 4.0}},
        ListCase{"SumsDuplicatesBase1", 2, 2, 0, 1, {{0, 1, 2.0}, {1, 0, 4.0}, {0, 1, 3.0}},
                 {1, 2, 3}, {2, 1}, {5.0, 4.0}},
        ListCase{"OnlyLastRow", 3, 3, 0, 0, {{2, 2, 1.0}, {2, 0, 1.0}},
                 {0, 0, 0, 2}, {0, 2}, {1.0, 1.0}},
        ListCase{"OneBasedListZeroBasedArrays", 2, 2, 1, 0, {{2, 2, 8.0}, {1, 1, 7.0}},
                 {0, 1, 2}, {0, 1}, {7.0, 8.0}},
        ListCase{"ThreeAtOnePosition", 2, 2, 0, 0, {{1, 1, 1.0}, {1, 1, 2.0}, {1, 1, 4.0}},
                 {0, 0, 1}, {1}, {7.0}},
        ListCase{"EmptyListBase0", 3, 2, 0, 0, {}, {0, 0, 0, 0}, {}, {}},
        ListCase{"EmptyListBase1", 2, 2, 1, 1, {}, {1, 1, 1}, {}, {}}),
    ovtest::NameOfRow());
// clang-format on

TEST(CooVector, SixtyFourBitUnsignedIndices) {
  using Entry = COOEntry<float, OvUInt64>;
  OvCOOVector<float, OvUInt64> list({Entry{2, 1, 1.5f}, Entry{1, 2, 2.0f}, Entry{2, 1, 0.5f}}, 2, 2,
                                    3, 1);
  std::vector<OvUInt64> rowStart, colIndex;
  std::vector<float> values;
  list.COO2CSR(0, rowStart, colIndex, values);
  EXPECT_EQ(rowStart, (std::vector<OvUInt64>{0, 1, 2}));
  EXPECT_EQ(colIndex, (std::vector<OvUInt64>{1, 0}));
  // The two entries at (2, 1) add up to 1.5 + 0.5 = 2, which is exact in float, so plain equality
  // is enough.
  EXPECT_EQ(values, (std::vector<float>{2.0f, 2.0f}));
  EXPECT_EQ(list.Rows(), 2u);
  EXPECT_EQ(list.MatBase(), 1);
}

TEST(CooVector, ReadsOnlyTheFirstNnzSortedEntries) {
  OvCOOVector<double, int> list({{1, 1, 5.0}, {0, 0, 1.0}, {0, 1, 2.0}}, 2, 2, 2, 0);
  std::vector<int> rowStart, colIndex;
  std::vector<double> values;
  list.COO2CSR(0, rowStart, colIndex, values);
  // The sort comes before the cut: the order becomes (0,0), (0,1), (1,1), and a count of 2 drops
  // the last. Cutting first would have kept (1,1) and given 0, 1, 2.
  EXPECT_EQ(rowStart, (std::vector<int>{0, 2, 2}));
  EXPECT_EQ(colIndex, (std::vector<int>{0, 1}));
}

TEST(CooVector, Failures) {
  std::vector<int> rs, ci;
  std::vector<double> v;
  // The extra parentheses keep the preprocessor from splitting the macro argument at the commas
  // inside the braces.
  EXPECT_OV_CHECK(([&] { OvCOOVector<double, int>({{0, 0, 1.0}}, 1, 1, 0, 0); })(),
                  "Invalid input nnz, nnz should larger than zero!");
  // Sorting an empty list directly is an error, whereas converting one is allowed and yields empty
  // rows, as the table cases show.
  EXPECT_OV_CHECK(([&] { OvCOOVector<double, int>(2, 2, 0).SortForCsr(); })(), "The coo vector is empty!");

  // An entry count above the entries given is refused when the list is made, not at conversion.
  EXPECT_OV_CHECK(([] { OvCOOVector<double, int>({{0, 0, 1.0}}, 2, 2, 2, 0); })(),
                  "Invalid input nnz, nnz exceeds the number of coo entries!");

  // Row 2 of a 2-row zero-based list, and row 0 of a one-based list, lie outside the matrix;
  // the message names the entry, the index and the count.
  struct OutOfRange {
    COOEntry<double, int> entry;
    const char* message;
  };
  for (const OutOfRange& c :
       {OutOfRange{{2, 0, 1.0}, "The coo entry 1 has row index 2 outside the 2 rows numbered from 0"},
        OutOfRange{{0, -1, 1.0},
                   "The coo entry 1 has column index -1 outside the 2 columns numbered from 0"}}) {
    OvCOOVector<double, int> bad(2, 2, 0);
    // A valid entry goes in first, so the bad one is number 1 and the message must name its
    // position correctly.
    bad.PushBack({1, 1, 1.0});
    bad.PushBack(c.entry);
    // The 42 is a marker that would be overwritten if the range check ran after the output had
    // been started.
    rs = {42};
    EXPECT_OV_CHECK(bad.COO2CSR(0, rs, ci, v), c.message);
    EXPECT_EQ(rs, std::vector<int>{42});  // nothing written
  }
  OvCOOVector<double, int> oneBased(2, 2, 1);
  oneBased.PushBack({0, 1, 1.0});
  EXPECT_OV_CHECK(oneBased.COO2CSR(0, rs, ci, v),
                  "The coo entry 0 has row index 0 outside the 2 rows numbered from 1");
}

TEST(CooVector, CopiesShareOneList) {
  auto* original = new OvCOOVector<double, int>(2, 2, 0);
  OvCOOVector<double, int> copy(*original);
  OvCOOVector<double, int> assigned(5, 5, 0);
  assigned = *original;  // the list assigned before is released here
  original->PushBack({1, 1, 3.0});
  EXPECT_EQ(copy.Nonzeros(), 1);
  EXPECT_EQ(assigned.Nonzeros(), 1);
  // The dimensions belong to the shared list too, so the 5 by 5 given at construction is gone.
  EXPECT_EQ(assigned.Rows(), 2);
  delete original;  // the copies keep the list alive
  copy.PushBack({0, 0, 1.0});
  EXPECT_EQ(assigned.Nonzeros(), 2);
  std::vector<int> rs, ci;
  std::vector<double> v;
  assigned.COO2CSR(0, rs, ci, v);
  // One entry was pushed through the original and one through a copy, and the conversion through a
  // third handle sees both, one per row.
  EXPECT_EQ(rs, (std::vector<int>{0, 1, 2}));
  assigned = assigned;  // self-assignment keeps the list
  // The copy gives up its list here and is not used again.
  OvCOOVector<double, int> moved(std::move(copy));
  EXPECT_EQ(moved.Nonzeros(), 2);
  assigned = std::move(moved);
  EXPECT_EQ(assigned.Nonzeros(), 2);
}

class CooVectorPrint : public ovtest::CapturedOutputTest {};

TEST_F(CooVectorPrint, EntriesInCurrentOrder) {
  OvCOOVector<double, int> empty(2, 2, 0);
  empty.Print();
  // Take returns what was printed since the previous call, so each expectation covers one Print.
  // An empty list still prints two line breaks.
  EXPECT_EQ(Take(), "\n\n");
  OvCOOVector<double, int> list({{1, 0, 2.5}, {0, 1, 4.0}}, 2, 2, 2, 0);
  list.Print();
  EXPECT_EQ(Take(), "\n(1,0): 2.5\n(0,1): 4\n\n");
  // Sorting reorders the stored entries themselves, so the later Print shows row order, while the
  // Print before it kept insertion order.
  list.SortForCsr();
  list.Print();
  EXPECT_EQ(Take(), "\n(0,1): 4\n(1,0): 2.5\n\n");
}

}  // namespace
