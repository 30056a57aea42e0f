// Host arrays and element access of the CSR core and handle: every bad input ends in a failed
// check before anything is read or written outside the host's arrays, and the matrix is as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "OvCSRMatrix.h"
#include "csr_test_support.h"
#include "matrixlib/ovcsrmatrixcore.h"

namespace {

using ORVANE::Matrix::OvCSRMatrix;
using Core = ORVANE::Matrix::OvCSRMatrixCore<double, int>;
using Core64 = ORVANE::Matrix::OvCSRMatrixCore<double, long long>;
using csrtest::Entries;

std::string CaseName(const char* name) {
  std::string s(name);
  for (char& c : s)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

// ---- array constructor -----------------------------------------------------------------------

struct ArrayCase {
  const char* name;
  int rows, cols, nnz;
  std::vector<int> outer, inner;
  bool nullInner, nullValues;
  const char* message;
};

void PrintTo(const ArrayCase& c, std::ostream* os) { *os << c.name; }

class CsrHostArrays : public ::testing::TestWithParam<ArrayCase> {};

// Row starts that span entries with missing arrays are refused even where the last row start
// equals the first (the starts are not yet known to decrease); one-based arrays are named as such.
TEST_P(CsrHostArrays, AreRefusedWithTheirCause) {
  const ArrayCase& c = GetParam();
  const std::vector<double> values(c.inner.size() + 1, 1.0);
  const int* inner = c.nullInner ? nullptr : c.inner.data();
  const double* vals = c.nullValues ? nullptr : values.data();
  EXPECT_OV_CHECK(Core(c.rows, c.cols, c.nnz, c.outer.data(), inner, vals), c.message);
  EXPECT_OV_CHECK(([&] { OvCSRMatrix<double, int>(c.rows, c.cols, c.nnz, c.outer.data(), inner, vals); })(),
                  c.message);
  Core target(1, 1);
  target.coeffRef(0, 0) = 4;
  EXPECT_OV_CHECK(target.SetFromVecPtr(c.outer.data(), inner, vals, c.rows, c.cols, c.nnz), c.message);
  EXPECT_EQ(Entries(target), (std::vector<csrtest::Entry<double>>{{0, 0, 4.0}}));
}

const char* kMissing = "Invalid CSR arrays: the column index or value array is missing";
const char* kNotAtBase = "Invalid CSR arrays: the row starts do not begin at the index base 0";

INSTANTIATE_TEST_SUITE_P(
    Cases, CsrHostArrays,
    ::testing::Values(
        ArrayCase{"null columns, last start equals first", 2, 3, 2, {0, 2, 0}, {0, 1}, true, false, kMissing},
        ArrayCase{"null values, last start equals first", 2, 3, 2, {0, 2, 0}, {0, 1}, false, true, kMissing},
        ArrayCase{"null columns in a middle row", 3, 3, 1, {0, 0, 1, 1}, {0}, true, true, kMissing},
        ArrayCase{"one-based, column past the end", 2, 2, 2, {1, 2, 3}, {1, 2}, false, false, kNotAtBase},
        ArrayCase{"one-based, columns seen as repeated", 2, 3, 3, {1, 3, 4}, {1, 2, 2}, false, false, kNotAtBase},
        ArrayCase{"one-based, starts past nnz", 2, 3, 3, {1, 2, 4}, {1, 2, 3}, false, false, kNotAtBase}),
    [](const ::testing::TestParamInfo<ArrayCase>& info) { return CaseName(info.param.name); });

TEST(CsrHostArrays, ALeadingOffsetStillSkipsEntriesOfValidArrays) {
  const int outer[] = {1, 2, 3}, inner[] = {7, 1, 0};
  const double values[] = {-1, 5, 6};
  Core c(2, 2, 3, outer, inner, values);
  EXPECT_EQ(Entries(c), (std::vector<csrtest::Entry<double>>{{0, 1, 5.0}, {1, 0, 6.0}}));
}

// ---- Insert at a stored position ---------------------------------------------------------------

struct InsertCase {
  const char* name;
  bool uncompress;  // an insertion first, so the matrix is uncompressed with free room
  int row, col;
};

void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

class CsrInsertStored : public ::testing::TestWithParam<InsertCase> {};

// The stored entry is found before anything moves: the matrix, its copies and its transpose still
// agree afterwards, and a later compression keeps every entry once.
TEST_P(CsrInsertStored, IsRefusedBeforeAnythingMoves) {
  const InsertCase& c = GetParam();
  Core m = csrtest::Build<double>(3, 4, {{0, 1, 1.0}, {0, 3, 2.0}, {1, 0, 3.0}, {2, 2, 4.0}, {2, 3, 5.0}});
  if (c.uncompress) m.coeffRef(1, 2) = 6.0;
  const auto before = Entries(Core(m));
  EXPECT_OV_CHECK(m.Insert(c.row, c.col), "Invalid insert: the entry is already stored");
  EXPECT_EQ(Entries(Core(m)), before);
  EXPECT_EQ(Entries(m.Transpose().Transpose()), before);
  m.makeCompressed();
  EXPECT_EQ(Entries(m), before);

  OvCSRMatrix<double, int> h(std::move(m));
  EXPECT_OV_CHECK(h.Insert(static_cast<unsigned long long>(c.row), static_cast<unsigned long long>(c.col)),
                  "Invalid insert: the entry is already stored");
  EXPECT_EQ(h.nonZeros(), before.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, CsrInsertStored,
                         ::testing::Values(InsertCase{"compressed first entry", false, 0, 1},
                                           InsertCase{"compressed last entry of a row", false, 2, 3},
                                           InsertCase{"uncompressed first of a row", true, 1, 0},
                                           InsertCase{"uncompressed just inserted", true, 1, 2}),
                         [](const ::testing::TestParamInfo<InsertCase>& info) { return CaseName(info.param.name); });

TEST(CsrInsert, ANewEntryAfterARefusedOneIsStoredOnce) {
  OvCSRMatrix<double, int> m(2, 2);
  m.Insert(0, 1) = 3;
  EXPECT_THROW(m.Insert(0, 1), ORVANE::Matrix::OvCheckFailure);
  m.Insert(0, 0) = 2;
  ovtest::CoutCapture out;
  m.Print(2);  // an uncompressed matrix prints its compressed form
  EXPECT_NE(out.str().find("row index vector::\n0  2  2  \n"), std::string::npos) << out.str();
  EXPECT_EQ(m.nonZeros(), 2u);
}

// ---- copies that fail --------------------------------------------------------------------------

// An uncompressed core whose row 0 lists its columns in descending order: copying it fails
// Eigen's ordered insertion. Every copy path must free what it had allocated (the sanitizer
// build's leak check watches).
Core Unordered() {
  Core m(1, 3);
  m.coeffRef(0, 0) = 1;
  m.coeffRef(0, 2) = 2;
  EXPECT_FALSE(m.isCompressed());
  int* inner = m.innerIndexPtr();
  std::swap(inner[0], inner[1]);
  return m;
}

void ExpectOrderedInsertionFailure(const std::function<void()>& f) {
  try {
    f();
    ADD_FAILURE() << "the copy did not fail";
  } catch (const ORVANE::Matrix::OvCheckFailure& e) {
    EXPECT_NE(e.message().find("Invalid ordered insertion"), std::string::npos) << e.message();
  }
}

TEST(CsrFailedCopy, LeaksNothing) {
  Core core = Unordered();
  ExpectOrderedInsertionFailure([&] { Core copy(core); });
  OvCSRMatrix<double, int> h(Unordered());
  ExpectOrderedInsertionFailure([&] { OvCSRMatrix<double, int> copy(h); });
  ovtest::CoutCapture out;
  ExpectOrderedInsertionFailure([&] { h.Print(3); });
}

// ---- the symmetric matrix of one triangle -----------------------------------------------------------

struct TriangleCase {
  const char* name;
  std::vector<int> rowIdx, colIdx;
  size_t rows, cols;
  int start;
};

void PrintTo(const TriangleCase& c, std::ostream* os) { *os << c.name; }

class CsrUpperTriangle : public ::testing::TestWithParam<TriangleCase> {};

// The base is taken off only after the index is known to lie in range: an index at the type's
// limit is refused, not wrapped into range.
TEST_P(CsrUpperTriangle, RefusesIndicesOutsideWithoutOverflow) {
  const TriangleCase& c = GetParam();
  const std::vector<double> values(c.rowIdx.size(), 1.0);
  Core m = csrtest::Build<double>(1, 1, {{0, 0, 9.0}});
  EXPECT_OV_CHECK(m.SetFromUpperTriangleCOO(values, c.rowIdx, c.colIdx, c.rows, c.cols, c.start),
                  "The input index is out of the matrix range");
  EXPECT_EQ(m.rows(), 1);
  EXPECT_EQ(Entries(m), (std::vector<csrtest::Entry<double>>{{0, 0, 9.0}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsrUpperTriangle,
    ::testing::Values(TriangleCase{"row INT_MIN base 1", {INT_MIN}, {0}, 2, 2, 1},
                      TriangleCase{"column INT_MIN base 1", {1}, {INT_MIN}, 2, 2, 1},
                      TriangleCase{"row INT_MAX base 0", {INT_MAX}, {0}, 2, 2, 0},
                      TriangleCase{"row 0 base 1", {0}, {1}, 2, 2, 1},
                      TriangleCase{"mirror outside a wide matrix", {0}, {2}, 2, 3, 0}),
    [](const ::testing::TestParamInfo<TriangleCase>& info) { return CaseName(info.param.name); });

TEST(CsrUpperTriangle, SixtyFourBitIndicesAtTheLimit) {
  Core64 m(2, 2);
  const std::vector<double> values{1.0};
  EXPECT_OV_CHECK(m.SetFromUpperTriangleCOO(values, {LLONG_MIN}, {1}, 2, 2, 1),
                  "The input index is out of the matrix range");
  m.SetFromUpperTriangleCOO(values, {1}, {2}, 2, 2, 1);
  EXPECT_EQ(m.coeff(0, 1), 1.0);
  EXPECT_EQ(m.coeff(1, 0), 1.0);
}

}  // namespace
