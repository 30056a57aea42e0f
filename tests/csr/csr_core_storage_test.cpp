// Storage, construction, copying and element access of the CSR core.
#include <gtest/gtest.h>

#include <vector>

#include "matrixlib/ovcsrmatrixcore.h"
#include "csr_test_support.h"

namespace {

using ORVANE::Matrix::OvCheckFailure;
using Core = ORVANE::Matrix::OvCSRMatrixCore<double, int>;
using ORVANE::Matrix::OvVectorCore;
using csrtest::ExpectCheck;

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
  for (int r = 0; r <= 3; ++r) EXPECT_EQ(a.outerIndexPtr()[r], 0);
  EXPECT_EQ(b.rows(), 5);
  EXPECT_EQ(b.cols(), 5);
  ExpectCheck([] { Core(-1, 2); }, "Invalid matrix size");
  ExpectCheck([] { Core(OvInt64(1) << 31, 2); }, "Invalid matrix size");
}

TEST(CsrCoreStorage, ArrayConstructorCopies) {
  std::vector<int> outer{0, 1, 3}, inner{2, 0, 1};
  std::vector<double> values{1, 2, 3};
  Core c(2, 3, 5, outer.data(), inner.data(), values.data());  // nnz larger than needed
  outer.assign(3, 0);
  inner.assign(3, 0);
  values.assign(3, 0);
  EXPECT_EQ(c.nonZeros(), 3);
  EXPECT_EQ(c.coeff(0, 2), 1);
  EXPECT_EQ(c.coeff(1, 0), 2);
  EXPECT_EQ(c.coeff(1, 1), 3);
  EXPECT_EQ(c.coeff(0, 0), 0);
  EXPECT_TRUE(c.isCompressed());
}

}  // namespace
