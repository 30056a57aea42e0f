// Host arrays, counts and indices of the compressed-column, coordinate and dictionary-of-keys
// matrices, and the integer instance's arithmetic: every bad input ends in a failed check that
// names its cause, before anything is read or written outside the host's arrays, and the object
// is as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "OvCOOMatrix.h"
#include "OvCOOVector.h"
#include "OvCSCMatrix.h"
#include "OvDenseVector.h"
#include "matrixlib/ovdokmatrixcore.h"
#include "sparse_support.h"

using ORVANE::Matrix::OvCOOMatrix;
using ORVANE::Matrix::OvCOOVector;
using ORVANE::Matrix::OvCSCMatrix;
using ORVANE::Matrix::OvDenseVector;
using ORVANE::Matrix::OvDOKMatrixCore;
using ovtest::CheckMessageOf;

namespace {

using Csc = OvCSCMatrix<double, int>;
using IntCsc = OvCSCMatrix<OvInt64, OvInt64>;

// GoogleTest accepts just letters, digits and underscores in the names of parameterized cases, so
// "null values" becomes "null_values". Names must still differ after this replacement, since
// duplicates are rejected.
std::string CaseName(const std::string& name) {
  std::string s(name);
  for (char& c : s)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

// Works for any parameter struct with a name member, so the suites below share it.
template <class P>
std::string NameOf(const ::testing::TestParamInfo<P>& info) {
  return CaseName(info.param.name);
}

// ---- compressed-column arrays ------------------------------------------------------------------

struct CscArrays {
  std::string name;
  // These are the sizes passed to the constructor. They are independent of the vector lengths, so
  // a case can claim fewer entries than its starts reach.
  OvUInt64 rows, cols, nnz;
  std::vector<int> outer, inner;
  // A set flag passes a null pointer in place of that array.
  bool nullInner, nullValues;
  // The expected failure text, or the marker "<no failure>" for input that must be accepted.
  std::string message;
};
// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CscArrays& c, std::ostream* os) { *os << c.name; }

class CscHostArrays : public ::testing::TestWithParam<CscArrays> {};

TEST_P(CscHostArrays, AreRefusedBeforeTheyAreRead) {
  const CscArrays& c = GetParam();
  // The extra element keeps this vector from being empty. The value pointer is then null exactly
  // when nullValues asks for it, even in a case without row indices.
  const std::vector<double> values(c.inner.size() + 1, 1.0);
  const int* inner = c.nullInner ? nullptr : c.inner.data();
  const double* vals = c.nullValues ? nullptr : values.data();
  if (std::string(c.message) == "<no failure>")
    EXPECT_NO_THROW(Csc(c.rows, c.cols, c.nnz, c.outer.data(), inner, vals));
  else
    EXPECT_OV_CHECK(Csc(c.rows, c.cols, c.nnz, c.outer.data(), inner, vals), c.message);
}

const char* kBeyondNnz = "Invalid input column start array: the column starts exceed the number of entries";
const char* kCscMissing = "Invalid input arrays: the row index or value array is missing";

// In the first case the last start is 5 with 3 entries declared, and in the second it is 2 with
// none declared. Arrays may be null just when there are no entries, as the last case shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CscHostArrays,
    ::testing::Values(CscArrays{"starts beyond nnz", 3, 2, 3, {0, 2, 5}, {0, 1, 2}, false, false, kBeyondNnz},
                      CscArrays{"starts beyond an empty nnz", 3, 1, 0, {0, 2}, {0, 1}, false, false, kBeyondNnz},
                      CscArrays{"null row indices", 3, 2, 3, {0, 2, 3}, {0, 1, 2}, true, false, kCscMissing},
                      CscArrays{"null values", 3, 2, 3, {0, 2, 3}, {0, 1, 2}, false, true, kCscMissing},
                      CscArrays{"null arrays without entries pass", 3, 2, 0, {0, 0, 0}, {}, true, true, "<no failure>"}),
    NameOf<CscArrays>);

// A row order that Eigen's ordered insertion refuses: the check fires and nothing leaks.
TEST(CscHostArrays, UnorderedRowsFailEigensOrderedInsertion) {
  // Both entries lie in column 0, with row 1 before row 0. Each index is in range, so the order
  // alone causes the failure.
  const int outer[] = {0, 2}, inner[] = {1, 0};
  const double values[] = {1, 2};
  EXPECT_NE(CheckMessageOf([&] { Csc(2, 1, 2, outer, inner, values); }).find("Invalid ordered insertion"),
            std::string::npos);
}

// ---- reservations and storage modes ---------------------------------------------------------------

TEST(CscStorage, NegativeReserveCountsAreRefusedAndChangeNothing) {
  const int outer[] = {0, 1, 2}, inner[] = {0, 1};
  const double values[] = {1, 2};
  Csc m(2, 2, 2, outer, inner, values);
  // The negative count comes second, so a check made while reserving column by column would
  // already have changed column 0.
  EXPECT_OV_CHECK(m.Reserve(std::vector<int>{1, -1}), "Invalid reserve size: a column count is negative");
  EXPECT_OV_CHECK(m.Reserve(std::vector<int>{INT_MIN, 0}),
                  "Invalid reserve size: a column count is negative");
  // Each count is valid by itself, but their total does not fit in the int index type.
  EXPECT_OV_CHECK(m.Reserve(std::vector<int>{INT_MAX, INT_MAX}),
                  "Invalid reserve size: the entries would exceed the index range");
  // A per-column reserve that succeeds switches to uncompressed mode, so still being compressed
  // shows that the refused calls stopped before touching the storage.
  EXPECT_TRUE(m.isCompressed());
  EXPECT_EQ(m.nonZeros(), 2u);
  EXPECT_EQ(m.Coeff(1, 1), 2.0);
}

// Without columns there is nothing to uncompress or compress: the round trip touches no column
// start beyond the one the matrix has.
TEST(CscStorage, AMatrixWithoutColumnsSurvivesTheCompressRoundTrip) {
  for (OvUInt64 rows : {0ull, 3ull}) {
    Csc m(rows, 0ull);
    m.Uncompressed();
    m.makeCompressed();
    // For zero columns an empty count vector is long enough, so this call must pass.
    m.Reserve(std::vector<int>{});
    m.makeCompressed();
    EXPECT_TRUE(m.isCompressed());
    EXPECT_EQ(m.rows(), rows);
    // A matrix without columns still has one start, the end marker 0.
    EXPECT_EQ(m.outerIndexPtr()[0], 0);
    Csc copy(m);
    EXPECT_EQ(copy.cols(), 0u);
  }
}

// Per-column room, then insertions into a trailing column without room and into the leading
// column: every entry keeps its place (Eigen's own insert would lose track of the columns).
TEST(CscStorage, InsertionsAfterAPerColumnReserveKeepEveryEntry) {
  // The sizes give no room to the trailing column, no room to either column, and too little to the
  // leading one, which receives two entries with space for one.
  for (const std::vector<int>& sizes : {std::vector<int>{3, 0}, std::vector<int>{0, 0}, std::vector<int>{1, 4}}) {
    Csc m(2, 2);
    m.Reserve(sizes);
    // The trailing column is filled first, so each later insertion into column 0 has to leave the
    // entries of column 1 intact.
    m.Insert(0, 1) = 3;
    m.Insert(0, 0) = 4;
    m.CoeffReff(1, 1) = 5;
    m.Insert(1, 0) = 6;
    m.makeCompressed();
    EXPECT_EQ(m.nonZeros(), 4u);
    const int* outer = m.outerIndexPtr();
    const int* inner = m.innerIndexPtr();
    // After compression each column has two entries with ascending rows. The values read 4, 6 for
    // column 0 and 3, 5 for column 1, whatever room was reserved.
    EXPECT_EQ(std::vector<int>(outer, outer + 3), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(std::vector<int>(inner, inner + 4), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(std::vector<double>(m.valuePtr(), m.valuePtr() + 4), (std::vector<double>{4, 6, 3, 5}));
  }
}

TEST(CscStorage, InsertAtAStoredPositionIsRefusedBeforeAnythingMoves) {
  Csc m(3ull, 2ull);
  m.Insert(0, 0) = 1;
  m.Insert(2, 0) = 3;
  m.Insert(1, 1) = 5;
  // The positions cover the first and the last entry of a column and the single entry of another.
  // CoeffReff would return the stored entry here, but Insert refuses it.
  for (auto [r, c] : {std::pair<OvUInt64, OvUInt64>{0, 0}, {2, 0}, {1, 1}}) {
    EXPECT_OV_CHECK(m.Insert(r, c), "Invalid insert: the entry is already stored");
  }
  EXPECT_OV_CHECK(m.Insert(3, 0), "Invalid access index");
  // Compressing and reading back the rows shows that the refused calls left no half-made entry
  // behind.
  m.makeCompressed();
  EXPECT_EQ(m.nonZeros(), 3u);
  const int* inner = m.innerIndexPtr();
  EXPECT_EQ(std::vector<int>(inner, inner + 3), (std::vector<int>{0, 2, 1}));
}

// ---- the symmetric matrix of one triangle ---------------------------------------------------------

TEST(CscUpperTriangle, IndicesAtTheTypeLimitAreRefused) {
  Csc m(1ull, 1ull);
  // The 9 marks the old contents, so the checks at the end can tell whether a refused call
  // replaced the matrix.
  m.Insert(0, 0) = 9;
  std::vector<double> v{1.0};
  // With start 1, computing INT_MIN - 1 would overflow int, so the range test must not depend on
  // that subtraction. INT_MAX with start 0 is far beyond the 2 x 2 size.
  for (auto [r, c, start] : {std::tuple<int, int, int>{INT_MIN, 0, 1}, {0, INT_MIN, 1}, {INT_MAX, 0, 0}}) {
    std::vector<int> ri{r}, ci{c};
    EXPECT_OV_CHECK(m.SetFromUpperTriangleCOO(v, ri, ci, 2, 2, start),
                    "The input index is out of the matrix range");
  }
  EXPECT_EQ(m.rows(), 1u);
  EXPECT_EQ(m.Coeff(0, 0), 9.0);
}

// ---- integer arithmetic ----------------------------------------------------------------------------

struct IntegerCase {
  std::string name;
  // The operation is wrapped in a function so that it runs inside the check and not while the case
  // list is built.
  std::function<void()> op;
  std::string message;
};
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }

// 1 x 1 (or 1 x 2) integer matrices holding the given values.
IntCsc One(OvInt64 v) {
  IntCsc m(OvInt64(1), OvInt64(1));
  m.Insert(0, 0) = v;
  return m;
}
// Both entries are stored even when a value is 0, so Row(1, 0) has an explicit zero at (0, 1).
IntCsc Row(OvInt64 a, OvInt64 b) {
  IntCsc m(OvInt64(1), OvInt64(2));
  m.Insert(0, 0) = a;
  m.Insert(0, 1) = b;
  return m;
}
// Position (0, 0) stays unstored, so combining this with Row also covers an entry that one operand
// lacks.
IntCsc OnlySecond(OvInt64 b) {
  IntCsc m(OvInt64(1), OvInt64(2));
  m.Insert(0, 1) = b;
  return m;
}

class CscIntegerOverflow : public ::testing::TestWithParam<IntegerCase> {};

// The result of each operation is dropped, and the test is about the failure raised while
// computing it.
TEST_P(CscIntegerOverflow, IsRefused) { EXPECT_OV_CHECK(GetParam().op(), GetParam().message); }

const OvInt64 kMin = LLONG_MIN, kMax = LLONG_MAX;

// Each case leaves the 64-bit range. For example 0 - LLONG_MIN is 2^63, one above the maximum, and
// 2^32 * 2^31 is 2^63 too. In the case whose sum overflows, each product fits and the addition
// fails. The norm case fails because the square of 2^32 is 2^64, although the root itself would
// fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CscIntegerOverflow,
    ::testing::Values(
        IntegerCase{"min plus minus five", [] { One(kMin) + One(-5); }, "Integer overflow in addition !"},
        IntegerCase{"max plus one in place", [] { IntCsc a = One(kMax); a += One(1); }, "Integer overflow in addition !"},
        IntegerCase{"max minus minus one", [] { One(kMax) - One(-1); }, "Integer overflow in subtraction !"},
        IntegerCase{"zero minus min", [] { Row(1, 0) - OnlySecond(kMin); }, "Integer overflow in subtraction !"},
        IntegerCase{"min minus one in place", [] { IntCsc a = One(kMin); a -= One(1); }, "Integer overflow in subtraction !"},
        IntegerCase{"max times two", [] { One(kMax) * OvInt64(2); }, "Integer overflow in multiplication !"},
        IntegerCase{"min times minus one", [] { One(kMin) * OvInt64(-1); }, "Integer overflow in multiplication !"},
        IntegerCase{"product of large entries", [] { One(OvInt64(1) << 32).MultMat(One(OvInt64(1) << 31)); },
                    "Integer overflow in the matrix product !"},
        IntegerCase{"product whose sum overflows", [] { Row(kMax, kMax).MultMat(Row(1, 1).Transpose()); },
                    "Integer overflow in the matrix product !"},
        IntegerCase{"vector product", [] { Row(kMax, 1).MultVec(OvDenseVector<OvInt64>{1, 1}); },
                    "Integer overflow in multiplication !"},
        IntegerCase{"sum of entries", [] { Row(kMax, 1).Sum(); }, "Integer overflow in the sum !"},
        IntegerCase{"norm", [] { One(OvInt64(1) << 32).Norm(); }, "Integer overflow in the norm !"},
        IntegerCase{"min divided by minus one", [] { One(kMin) / OvInt64(-1); }, "Integer overflow in division !"}),
    NameOf<IntegerCase>);

// The counterpart to the refusals: results that just fit must pass and be exact, so the checks may
// not be stricter than the type.
TEST(CscInteger, ResultsAtTheLimitsAreExact) {
  EXPECT_EQ((One(kMin) + One(5)).Coeff(0, 0), kMin + 5);
  EXPECT_EQ((One(kMax) - One(kMax)).Coeff(0, 0), 0);
  // LLONG_MIN is even, so halving and doubling it returns exactly to the lowest value.
  EXPECT_EQ((One(kMin / 2) * OvInt64(2)).Coeff(0, 0), kMin);
  EXPECT_EQ(Row(kMax, kMin).Sum(), -1);
  // The square of 2^31 is 2^62, which still fits, and its root is exact. Twice that input, 2^32,
  // is refused above.
  EXPECT_EQ(One(OvInt64(1) << 31).Norm(), OvInt64(1) << 31);
  EXPECT_EQ(Row(kMax, -1).MultVec(OvDenseVector<OvInt64>{1, 1})[0], kMax - 1);
}

// ---- triplet list ------------------------------------------------------------------------------------

struct ListCase {
  std::string name;
  // Building the list is itself the operation under test, so it is delayed until the check runs
  // it.
  std::function<void()> make;
  std::string message;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class CooVectorCounts : public ::testing::TestWithParam<ListCase> {};

TEST_P(CooVectorCounts, AreRefusedWhenTheListIsMade) { EXPECT_OV_CHECK(GetParam().make(), GetParam().message); }

// The same message serves the signed and the unsigned index types.
const char* kNegative = "Invalid matrix size: the row and column counts must not be negative";
using E = COOEntry<double, int>;
using EU = COOEntry<double, OvUInt64>;

// The unsigned case passes ~0, which is what -1 becomes after conversion, and it must be refused
// like a negative count. The last two cases declare more entries than the list holds: 3 against 2,
// and 2 against 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CooVectorCounts,
    ::testing::Values(
        ListCase{"negative rows", [] { OvCOOVector<double, int>(-1, 2, 0); }, kNegative},
        ListCase{"negative columns", [] { OvCOOVector<double, int>(2, -1, 0); }, kNegative},
        ListCase{"INT_MIN rows from entries", [] { OvCOOVector<double, int>({{0, 0, 1.0}}, INT_MIN, 2, 1, 0); }, kNegative},
        ListCase{"unsigned count of a negative", [] { OvCOOVector<double, OvUInt64>(~0ull, 2, 0); }, kNegative},
        ListCase{"nnz above the entries", [] { OvCOOVector<double, int>({{0, 0, 1.0}, {1, 1, 1.0}}, 2, 2, 3, 0); },
                 "Invalid input nnz, nnz exceeds the number of coo entries!"},
        ListCase{"unsigned nnz above the entries", [] { OvCOOVector<double, OvUInt64>({EU{0, 0, 1.0}}, 2, 2, 2, 0); },
                 "Invalid input nnz, nnz exceeds the number of coo entries!"}),
    NameOf<ListCase>);

TEST(CooVectorCounts, AListMadeFromAllItsEntriesGrowsAndConverts) {
  // The declared count equals the number of entries given, which is the largest value accepted.
  OvCOOVector<double, int> list({{0, 0, 1.0}, {1, 1, 2.0}}, 2, 2, 2, 0);
  list.PushBack({0, 0, 3.0});
  std::vector<int> rs, ci;
  std::vector<double> v;
  // The first argument is the base of the output indices. The two entries at (0, 0) are merged to
  // 1 + 3 = 4, so each row ends with one entry.
  list.COO2CSR(0, rs, ci, v);
  EXPECT_EQ(rs, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(v, (std::vector<double>{4.0, 2.0}));
}

TEST(CooVectorCounts, AnOutputBaseThatLeavesTheIndexRangeIsRefused) {
  OvCOOVector<double, int> list(2, 2, 0);
  list.PushBack({1, 1, 1.0});
  // The 7 is a marker: if the output were touched before the base is checked, it would be gone.
  std::vector<int> rs{7}, ci, v0;
  std::vector<double> v;
  // The entry in column 1 would get the index 1 + INT_MAX, which int cannot hold.
  EXPECT_OV_CHECK(list.COO2CSR(INT_MAX, rs, ci, v),
                  "Invalid output index base: the indices would leave the index range");
  EXPECT_EQ(rs, std::vector<int>{7});
}

// ---- COO matrix arrays ----------------------------------------------------------------------------

TEST(CooMatrixArrays, MissingArraysAndOversizedCountsAreRefused) {
  OvCOOMatrix<double, int> m;
  int r[] = {0};
  double v[] = {1};
  EXPECT_OV_CHECK(m.SetFromVectors(r, nullptr, v, 1, 1, 1),
                  "Invalid COO arrays: the row, column or value array is missing");
  // 2^31 is one more than INT_MAX, so it does not fit the index type. The arrays hold a single
  // element, so the oversized entry count below must be refused before they are read.
  EXPECT_OV_CHECK(m.SetFromVectors(r, r, v, 1ull << 31, 1, 1), "Invalid matrix size");
  EXPECT_OV_CHECK(m.SetFromVectors(r, r, v, 1, 1, 1ull << 31), "Invalid entry count");
  EXPECT_OV_CHECK(m.resize(~0ull), "Invalid entry count");
  EXPECT_EQ(m.nonZeros(), 0u);
  m.SetFromVectors(nullptr, nullptr, nullptr, 2, 2, 0);  // no entries: no arrays needed
  EXPECT_EQ(m.rows(), 2u);
}

// Integer values at one position are summed for the block print only while the sum fits.
TEST(CooMatrixArrays, IntegerBlockSumsThatOverflowAreRefused) {
  ::ovtest::StreamCapture out;
  // The values are int while the indices are 64 bits wide, so the overflow here concerns the value
  // type.
  OvCOOMatrix<int, OvInt64> ints(2, 2);
  // The two entries at (0, 1) stay separate in the list and are added up when the block is
  // printed: INT_MAX + 1 does not fit.
  ints.push_back(0, 1, INT_MAX);
  ints.push_back(0, 1, 1);
  EXPECT_OV_CHECK(ints.printBlock(0, 0, 1, 2), "Integer overflow in addition !");
  // The empty output shows that the sums are checked before the first character is written.
  EXPECT_EQ(out.Take(), "");
  // Replaces the entry at list position 1, so the sum is now INT_MAX - 1 = 2147483646. Each number
  // is padded to 12 characters.
  ints.SetValue(1, 0, 1, -1);
  ints.printBlock(0, 0, 1, 2);
  EXPECT_EQ(out.Take(), "0           2147483646  \n");
}

// ---- dictionary of keys ---------------------------------------------------------------------------

struct DokCase {
  std::string name;
  std::vector<int> csrStart, csrCol, cscRow, cscStart;
  // The declared sizes are given separately from the arrays, so they can contradict them.
  size_t rows, cols, nnz;
  // Passes a null pointer for the column indices of the row form, while the other arrays stay
  // valid.
  bool nullCsrColumns;
  std::string message;
};
void PrintTo(const DokCase& c, std::ostream* os) { *os << c.name; }

class DokHostArrays : public ::testing::TestWithParam<DokCase> {};

TEST_P(DokHostArrays, AreRefusedBeforeTheCoreChanges) {
  const DokCase& c = GetParam();
  // One extra element keeps the value pointer from being null when a case lists no columns.
  const std::vector<double> values(c.csrCol.size() + 1, 1.0);
  OvDOKMatrixCore<double, int> dok;
  EXPECT_OV_CHECK(dok.SetFromCSRCSC(c.csrStart.data(), c.nullCsrColumns ? nullptr : c.csrCol.data(), c.cscRow.data(), c.cscStart.data(), values.data(), c.rows, c.cols, c.nnz),
                  c.message);
  // A core that was never filled must still report itself as uninitialized with 0 rows, so no size
  // may be stored before both forms have passed their checks.
  EXPECT_FALSE(dok.ifInitialized());
  EXPECT_EQ(dok.rows(), 0u);
}

// Each case spoils one thing in a valid 2 x 2 diagonal pattern, in the row form or in the column
// form. The last case claims 2^31 rows but supplies a single start, so the size must be refused
// before the starts are walked.
INSTANTIATE_TEST_SUITE_P(
    Cases, DokHostArrays,
    ::testing::Values(
        DokCase{"row starts beyond nnz", {0, 1, 3}, {0, 1}, {0, 1}, {0, 1, 2}, 2, 2, 2, false,
                "Invalid compressed-row arrays: the starts exceed the number of entries"},
        DokCase{"decreasing row starts", {0, 2, 1}, {0, 1}, {0, 1}, {0, 1, 2}, 2, 2, 2, false,
                "Invalid compressed-row arrays: the starts must not decrease"},
        DokCase{"column out of range", {0, 1, 2}, {0, 2}, {0, 1}, {0, 1, 2}, 2, 2, 2, false,
                "Invalid compressed-row arrays: an index is out of range"},
        DokCase{"negative column", {0, 1, 2}, {-1, 1}, {0, 1}, {0, 1, 2}, 2, 2, 2, false,
                "Invalid compressed-row arrays: an index is out of range"},
        DokCase{"missing column indices", {0, 1, 2}, {0, 1}, {0, 1}, {0, 1, 2}, 2, 2, 2, true,
                "Invalid compressed-row arrays: the index or value array is missing"},
        DokCase{"row index out of range", {0, 1, 2}, {0, 1}, {0, 5}, {0, 1, 2}, 2, 2, 2, false,
                "Invalid compressed-column arrays: an index is out of range"},
        DokCase{"negative column start", {0, 1, 2}, {0, 1}, {0, 1}, {-1, 1, 2}, 2, 2, 2, false,
                "Invalid compressed-column arrays: a start is negative"},
        DokCase{"oversized row count", {0}, {}, {}, {0}, size_t(1) << 31, 0, 0, false, "Invalid matrix size"}),
    NameOf<DokCase>);

}  // namespace
