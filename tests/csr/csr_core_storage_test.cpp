// Storage, construction, copying, element access, resets and array rebuilds of the CSR core.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "csr_test_support.h"
#include "matrixlib/ovcsrmatrixcore.h"

namespace {

using ORVANE::Matrix::OvVectorCore;
using Core = ORVANE::Matrix::OvCSRMatrixCore<double, int>;
using Core64 = ORVANE::Matrix::OvCSRMatrixCore<double, long long>;

// 2 x 3: (0,2) = 1, (1,0) = 2, (1,1) = 3.
Core Small() {
  // Row r owns the entries from outer[r] up to but not including outer[r + 1], so row 0 takes the
  // first entry, column 2, and row 1 takes the next two, columns 0 and 1.
  const int outer[] = {0, 1, 3}, inner[] = {2, 0, 1};
  const double values[] = {1, 2, 3};
  return Core(2, 3, 3, outer, inner, values);
}

// Even a 0 x 0 core keeps one readable row start, so outerIndexPtr()[0] may be read without
// testing for rows first.
TEST(CsrCoreStorage, DefaultIsEmptyAndCompressed) {
  Core c;
  EXPECT_EQ(c.rows(), 0);
  EXPECT_EQ(c.cols(), 0);
  EXPECT_EQ(c.nonZeros(), 0);
  EXPECT_TRUE(c.isCompressed());
  EXPECT_EQ(c.outerIndexPtr()[0], 0);
}

TEST(CsrCoreStorage, SizeConstructorsGiveEmptyMatrices) {
  Core a(3, 4), b(5);
  EXPECT_EQ(a.rows(), 3);
  EXPECT_EQ(a.cols(), 4);
  EXPECT_EQ(a.nonZeros(), 0);
  // The loop includes index 3 because three rows have four starts, the last one being the end of
  // the final row.
  for (int r = 0; r <= 3; ++r) EXPECT_EQ(a.outerIndexPtr()[r], 0);
  EXPECT_EQ(b.rows(), 5);
  EXPECT_EQ(b.cols(), 5);
  EXPECT_OV_CHECK(Core(-1, 2), "Invalid matrix size");
  // 2^31 fits the 64-bit index type but lies one above the int range, so choosing a larger index
  // type does not widen the size limit.
  EXPECT_OV_CHECK(Core64(1LL << 31, 2), "Invalid matrix size");
}

TEST(CsrCoreStorage, ArrayConstructorCopiesTheEntries) {
  std::vector<int> outer{0, 1, 3}, inner{2, 0, 1};
  std::vector<double> values{1, 2, 3};
  Core c(2, 3, 5, outer.data(), inner.data(), values.data());  // nnz above what is needed
  // The host arrays are cleared before the reads, so a core that kept pointers to them would lose
  // its entries here.
  outer.assign(3, 0);
  inner.assign(3, 0);
  values.assign(3, 0);
  // The last row start, 3, sets the count, not the nnz of 5.
  EXPECT_EQ(c.nonZeros(), 3);
  EXPECT_EQ(c.coeff(0, 2), 1);
  EXPECT_EQ(c.coeff(1, 0), 2);
  EXPECT_EQ(c.coeff(1, 1), 3);
  EXPECT_EQ(c.coeff(0, 0), 0);
  EXPECT_TRUE(c.isCompressed());
}

// Row 0 owns entry 2 and row 1 owns entry 3, and the stored starts are shifted to begin at 0.
// Column 9 in the two skipped entries would be out of range for two columns, so the column check
// must look only at entries that a row owns.
TEST(CsrCoreStorage, LeadingOffsetSkipsLeadingEntries) {
  const int outer[] = {2, 3, 4}, inner[] = {9, 9, 1, 0};
  const double values[] = {-1, -1, 5, 6};
  Core c(2, 2, 4, outer, inner, values);
  EXPECT_EQ(c.nonZeros(), 2);
  EXPECT_EQ(c.outerIndexPtr()[0], 0);
  EXPECT_EQ(c.coeff(0, 1), 5);
  EXPECT_EQ(c.coeff(1, 0), 6);
}

// Every malformed array set is rejected before anything is read out of bounds.
TEST(CsrCoreStorage, MalformedArraysAreRejected) {
  struct Case {
    const char* name;
    int rows, cols, nnz;
    std::vector<int> outer, inner;
    const char* message;
  };
  // Each set breaks one rule, so the message identifies the check. In the third, the starts end at
  // 3 while nnz is 2, although the column array does hold three entries: the count passed in is
  // the bound.
  const std::vector<Case> cases = {
      {"descending starts", 2, 3, 3, {0, 2, 1}, {0, 1, 2}, "Invalid CSR arrays: the row starts must not decrease"},
      {"negative start", 1, 3, 3, {-1, 1}, {0, 1, 2}, "Invalid CSR arrays: a row start is negative"},
      {"beyond nnz", 2, 3, 2, {0, 1, 3}, {0, 1, 2}, "Invalid CSR arrays: the row starts exceed the number of entries"},
      {"column too large", 1, 3, 2, {0, 2}, {0, 3}, "Invalid CSR arrays: a column index is out of range"},
      {"negative column", 1, 3, 2, {0, 2}, {-1, 2}, "Invalid CSR arrays: a column index is out of range"},
      {"repeated column", 1, 3, 2, {0, 2}, {1, 1}, "Invalid CSR arrays: the column indices of a row must strictly increase"},
      {"descending columns", 1, 3, 2, {0, 2}, {2, 0}, "Invalid CSR arrays: the column indices of a row must strictly increase"},
      {"negative rows", -1, 3, 0, {0}, {}, "Invalid matrix size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra element keeps the value pointer non-null where a case has no columns.
    std::vector<double> values(c.inner.size() + 1, 1.0);
    EXPECT_OV_CHECK(Core(c.rows, c.cols, c.nnz, c.outer.data(), c.inner.data(), values.data()), c.message);
    Core target = Small();
    // The rebuild takes the arrays first and the sizes last, unlike the constructor, yet has to
    // give the same message.
    EXPECT_OV_CHECK(target.SetFromVecPtr(c.outer.data(), c.inner.data(), values.data(), c.rows, c.cols, c.nnz),
                    c.message);
    EXPECT_EQ(target.rows(), 2);  // unchanged by the failed rebuild
    EXPECT_EQ(target.coeff(1, 1), 3);
  }
  EXPECT_OV_CHECK(Core(2, 2, 0, nullptr, nullptr, nullptr),
                  "Invalid CSR arrays: the row start array is missing");
  const int outer[] = {0, 1, 1};
  EXPECT_OV_CHECK(Core(2, 2, 1, outer, nullptr, nullptr),
                  "Invalid CSR arrays: the column index or value array is missing");
}

TEST(CsrCoreStorage, CopiesAreDeepAndAssignmentCopiesCounts) {
  Core a = Small();
  Core b(a);
  // (0,2) is stored already, so this writes in place without inserting; shared storage would show
  // 42 in a.
  b.coeffRef(0, 2) = 42;
  EXPECT_EQ(a.coeff(0, 2), 1);
  Core c(7, 7);
  c = a;
  EXPECT_EQ(c.rows(), 2);
  EXPECT_EQ(c.cols(), 3);
  EXPECT_EQ(c.coeff(1, 0), 2);
  c = c;
  EXPECT_EQ(c.nonZeros(), 3);
  c = Core();
  EXPECT_EQ(c.rows(), 0);
  EXPECT_EQ(c.nonZeros(), 0);
}

TEST(CsrCoreStorage, AssignmentFollowsWhichSideHoldsAMatrix) {
  Core empty;
  // Moving out is how this test gets a core whose m_Matrix is null; a default core does hold a 0 x
  // 0 matrix.
  Core moved(std::move(empty));  // empty now holds no matrix
  ASSERT_EQ(empty.m_Matrix, nullptr);
  Core a = Small();
  a = empty;  // only the target holds one: released
  EXPECT_EQ(a.m_Matrix, nullptr);
  // There is no matrix to ask, so rows() fails a check whose message is the tested pointer instead
  // of returning 0.
  EXPECT_OV_CHECK((void)a.rows(), "this->m_Matrix");
  a = Small();  // move-assignment exchanges: a holds a matrix again
  Core none;
  Core sink(std::move(none));
  ASSERT_EQ(none.m_Matrix, nullptr);
  none = a;  // only the source holds one: a new copy
  ASSERT_NE(none.m_Matrix, nullptr);
  EXPECT_EQ(none.coeff(1, 1), 3);
  Core n1, n2;
  Core sink1(std::move(n1)), sink2(std::move(n2));
  n1 = n2;  // neither: nothing
  EXPECT_EQ(n1.m_Matrix, nullptr);
}

TEST(CsrCoreStorage, AssignmentFromUncompressedArrivesCompressed) {
  Core a = Small();
  a.coeffRef(0, 0) = 9;
  ASSERT_FALSE(a.isCompressed());
  Core b;
  b = a;
  EXPECT_TRUE(b.isCompressed());
  EXPECT_EQ(b.nonZeros(), 4);
  EXPECT_EQ(b.coeff(0, 0), 9);
}

TEST(CsrCoreStorage, AccessTestsAndMessages) {
  Core c = Small();
  struct Bad {
    long long r, c;
  };
  // Cut to 32 bits, 2^32 becomes 0 and 2^32 + 1 becomes 1, both valid here, so the range test has
  // to come before any narrowing to the int index type.
  for (Bad b : {Bad{2, 0}, Bad{0, 3}, Bad{-1, 0}, Bad{0, -1}, Bad{1LL << 32, 0}, Bad{0, (1LL << 32) + 1}}) {
    SCOPED_TRACE(b.r);
    EXPECT_OV_CHECK((void)c.coeff(b.r, b.c), "Invalid access indexs");
    EXPECT_OV_CHECK((void)c.coeffRef(b.r, b.c), "Invalid access indexs");
    EXPECT_OV_CHECK((void)c(b.r, b.c), "Invalid access index");
    EXPECT_OV_CHECK((void)c.Insert(b.r, b.c), "Invalid access index");
  }
  // coeffRef, operator() and Insert can add entries, so an unchanged count and mode show that a
  // bad position is refused before anything is stored.
  EXPECT_EQ(c.nonZeros(), 3);
  EXPECT_TRUE(c.isCompressed());
}

TEST(CsrCoreStorage, CoeffReadsCoeffRefInserts) {
  Core c = Small();
  EXPECT_EQ(c.coeff(0, 0), 0);
  EXPECT_EQ(c.nonZeros(), 3);
  // The reference points into the value storage, so it must be used before another insertion,
  // which may move the entries.
  double& v = c.coeffRef(0, 0);
  EXPECT_EQ(v, 0);
  v = 7;
  EXPECT_EQ(c.nonZeros(), 4);
  EXPECT_FALSE(c.isCompressed());
  EXPECT_EQ(c.coeff(0, 0), 7);
  c.coeffRef(0, 0) = 8;  // already stored: no new entry
  EXPECT_EQ(c.nonZeros(), 4);
  // operator() compresses first, then inserts when absent
  c(1, 2) = 5;
  EXPECT_EQ(c.nonZeros(), 5);
  EXPECT_FALSE(c.isCompressed());
  (void)c(1, 2);
  EXPECT_TRUE(c.isCompressed());
  c.Insert(0, 1) = 4;
  EXPECT_EQ(c.coeff(0, 1), 4);
  EXPECT_THROW(c.Insert(0, 1), ORVANE::Matrix::OvCheckFailure);  // Eigen rejects a stored entry
}

TEST(CsrCoreStorage, ResetsKeepTheCountsInStep) {
  Core c = Small();
  c.Resize(2, 3);
  EXPECT_EQ(c.nonZeros(), 0);
  EXPECT_TRUE(c.isCompressed());
  c.Resize(4, 1);
  EXPECT_EQ(c.rows(), 4);
  EXPECT_EQ(c.cols(), 1);
  EXPECT_EQ(c.outerSize(), 4);
  EXPECT_EQ(c.innerSize(), 1);
  EXPECT_OV_CHECK(c.Resize(-2, 1), "Invalid matrix size");
  EXPECT_OV_CHECK(c.Resize(1LL << 31, 1), "Invalid matrix size");
  // Both refused sizes leave the 4 x 1 matrix in place.
  EXPECT_EQ(c.rows(), 4);

  Core s = Small();
  EXPECT_OV_CHECK(s.SetIdentity(), "ONLY FOR SQUARED MATRICES");
  // SetZero drops the entries but keeps the 2 x 3 size, whereas clear also takes the size to 0 x
  // 0.
  s.SetZero();
  EXPECT_EQ(s.nonZeros(), 0);
  EXPECT_EQ(s.rows(), 2);
  s.clear();
  EXPECT_EQ(s.rows(), 0);
  EXPECT_EQ(s.cols(), 0);
  EXPECT_EQ(s.outerSize(), 0);

  Core id(3);
  // The stray entry leaves the matrix uncompressed, so SetIdentity has to discard it and restore
  // compressed mode as well as write the diagonal.
  id.coeffRef(0, 2) = 1;
  id.SetIdentity();
  EXPECT_TRUE(id.isCompressed());
  EXPECT_EQ(id.nonZeros(), 3);
  EXPECT_EQ(id.coeff(2, 2), 1);
  EXPECT_EQ(id.coeff(0, 2), 0);

  Core r = Small();
  r.Reserve(10);
  EXPECT_EQ(r.nonZeros(), 3);
  r.coeffRef(0, 0) = 1;
  EXPECT_THROW(r.Reserve(1), ORVANE::Matrix::OvCheckFailure);  // needs compressed mode
}

TEST(CsrCoreStorage, SetFromVectorForms) {
  const std::vector<int> outer{0, 1, 2}, inner{1, 0};
  const std::vector<double> values{3, 4};
  Core c;
  c.SetFromVector(outer, inner, values);
  EXPECT_EQ(c.rows(), 2);
  EXPECT_EQ(c.cols(), 2);
  EXPECT_EQ(c.coeff(0, 1), 3);
  EXPECT_EQ(c.coeff(1, 0), 4);
  c.SetFromVector(outer, inner, values, 4);
  EXPECT_EQ(c.cols(), 4);
  EXPECT_TRUE(c.isCompressed());

  OvVectorCore<int> o(outer.data(), outer.size()), i(inner.data(), inner.size());
  OvVectorCore<double> v(values.data(), values.size());
  Core d;
  d.SetFromVector(o, i, v);
  EXPECT_EQ(d.rows(), 2);
  EXPECT_EQ(d.cols(), 2);
  EXPECT_EQ(d.coeff(1, 0), 4);
  d.SetFromVector(o, i, v, 3);
  EXPECT_EQ(d.cols(), 3);

  // a single row start gives a matrix without rows
  Core e = Small();
  e.SetFromVector(std::vector<int>{0}, std::vector<int>{}, std::vector<double>{});
  EXPECT_EQ(e.rows(), 0);
  EXPECT_EQ(e.cols(), 0);
  e.SetFromVector(std::vector<int>{0}, std::vector<int>{}, std::vector<double>{}, 5);
  EXPECT_EQ(e.rows(), 0);
  EXPECT_EQ(e.cols(), 5);

  // an empty row-start vector, or too few column indices or values, is rejected
  EXPECT_OV_CHECK(e.SetFromVector(std::vector<int>{}, inner, values),
                  "Invalid CSR arrays: the row start vector is empty");
  // The shorter of the two arrays is the bound: one column index here, one value in the next
  // check, against a last row start of 2.
  EXPECT_OV_CHECK(e.SetFromVector(outer, std::vector<int>{1}, values),
                  "Invalid CSR arrays: the row starts exceed the number of entries");
  EXPECT_OV_CHECK(e.SetFromVector(outer, inner, std::vector<double>{1}),
                  "Invalid CSR arrays: the row starts exceed the number of entries");
  EXPECT_OV_CHECK(e.SetFromVector(outer, inner, values, 1),
                  "Invalid CSR arrays: a column index is out of range");
  // The refused rebuilds have not replaced the 0 x 5 matrix.
  EXPECT_EQ(e.cols(), 5);
}

TEST(CsrCoreStorage, SixtyFourBitIndexInstance) {
  const long long outer[] = {0, 1, 2}, inner[] = {1, 0};
  const double values[] = {1, 2};
  Core64 c(2, 2, 2, outer, inner, values);
  EXPECT_EQ(c.coeff(0, 1), 1);
  // 2^32 would become column 0 if cut to 32 bits and pass as valid, so the check must compare the
  // full 64-bit index.
  const long long o[] = {0, 1}, i[] = {1LL << 32};
  const double v[] = {1};
  EXPECT_OV_CHECK(Core64(1, 2, 1, o, i, v), "Invalid CSR arrays: a column index is out of range");
}

}  // namespace
