// Arithmetic, products, transposes, coordinate conversions and reductions of the CSR core.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "csr_test_support.h"
#include "matrixlib/ovcsrmatrixcore.h"

namespace {

using namespace csrtest;

// At (1, 1) the sum 2 + -2 cancels, but the entry stays stored with value 0. The pattern is the
// union of the operands' positions whatever the values turn out to be.
TEST(CsrCoreArithmetic, SumsStoreTheUnionOfBothPatterns) {
  Core a = Build<double>(2, 2, {{0, 0, 1}, {1, 1, 2}});
  Core b = Build<double>(2, 2, {{0, 1, 3}, {1, 1, -2}});
  Core s = a + b;
  EXPECT_EQ(Entries(s), (std::vector<Entry<double>>{{0, 0, 1}, {0, 1, 3}, {1, 1, 0}}));
  EXPECT_TRUE(s.isCompressed());
  Core d = a - b;
  EXPECT_EQ(Entries(d), (std::vector<Entry<double>>{{0, 0, 1}, {0, 1, -3}, {1, 1, 4}}));
  a += b;
  EXPECT_EQ(Entries(a), Entries(s));
  a -= b;
  // Subtracting b again restores the values but not the old pattern: (0, 1) remains as a stored
  // zero.
  EXPECT_EQ(Entries(a), (std::vector<Entry<double>>{{0, 0, 1}, {0, 1, 0}, {1, 1, 2}}));
  Core wrong(3, 2);
  EXPECT_THROW(a + wrong, ORVANE::Matrix::OvCheckFailure);
  EXPECT_THROW(a += wrong, ORVANE::Matrix::OvCheckFailure);
  // The rejected += must leave its left side as it was, still with three entries.
  EXPECT_EQ(a.nonZeros(), 3);
}

TEST(CsrCoreArithmetic, ScalarProductsKeepThePattern) {
  Core a = Build<double>(2, 3, {{0, 2, 2}, {1, 0, -4}});
  EXPECT_EQ(Entries(a * 0.5), (std::vector<Entry<double>>{{0, 2, 1}, {1, 0, -2}}));
  // Multiplying by zero does not prune: both entries stay stored.
  EXPECT_EQ(Entries(a * 0.0).size(), 2u);
  Core q = a / 0.0;  // no test of the divisor
  EXPECT_TRUE(std::isinf(q.coeff(0, 2)));
  EXPECT_TRUE(std::isinf(q.coeff(1, 0)));
  EXPECT_EQ(q.rows(), 2);
  EXPECT_EQ(q.cols(), 3);
  ZCore z = Build<Z>(1, 1, {{0, 0, Z(1, 2)}});
  // Complex division: (1 + 2i) / i = 2 - i.
  EXPECT_EQ((z / Z(0, 1)).coeff(0, 0), Z(2, -1));
}

// Position (0, 0) receives 1 * 1 + 1 * -1 = 0 and is still stored, because the pattern of the
// product follows from the patterns of the factors. Callers can't take nonZeros() as a count of
// nonzero values.
TEST(CsrCoreArithmetic, MatrixProductKeepsStructuralZeros) {
  Core a = Build<double>(1, 2, {{0, 0, 1}, {0, 1, 1}});
  Core b = Build<double>(2, 3, {{0, 0, 1}, {1, 0, -1}, {1, 2, 5}});
  Core p = a.MultMat(b);
  EXPECT_EQ(p.rows(), 1);
  EXPECT_EQ(p.cols(), 3);
  EXPECT_EQ(Entries(p), (std::vector<Entry<double>>{{0, 0, 0}, {0, 2, 5}}));
  // b is 2 x 3, so b times b has inner sizes 3 and 2 and is refused.
  EXPECT_THROW(b.MultMat(b), ORVANE::Matrix::OvCheckFailure);
}

// For a 2 x 3 matrix the input needs 3 values and the result 2. The two-argument forms don't
// resize a wrong result vector but fail a check; the one-argument form creates a result with one
// value per row.
TEST(CsrCoreProducts, MultVecTestsAndMessages) {
  Core a = Build<double>(2, 3, {{0, 0, 1}, {1, 2, 2}});
  OvVectorCore<double> x3(3, 1.0), x2(2, 1.0), r2(2), r3(3);
  EXPECT_OV_CHECK(a.MultVec(x2, r2), "The Matrix size does not match the vector size!");
  EXPECT_OV_CHECK(a.MultVec(x3, r3), "The two vector size does not match!");
  EXPECT_OV_CHECK(a.MultVec(x2), "The Matrix size does not match the vector size!");
  EXPECT_OV_CHECK(a.MultVecSpstd(x2, r2), "The Matrix size does not match the vector size!");
  EXPECT_OV_CHECK(a.MultVecSpstd(x3, r3), "The two vector size does not match!");
  OvVectorCore<double> y = a.MultVec(x3);
  EXPECT_EQ(y.size(), 2u);
  EXPECT_EQ(y.at(0), 1);
  EXPECT_EQ(y.at(1), 2);
}

// The result vector may be the input vector: the product is the true one.
TEST(CsrCoreProducts, ResultMayBeTheInputVector) {
  Core a = Build<double>(3, 3, {{0, 1, 1}, {1, 2, 1}, {2, 0, 1}, {2, 2, 2}});  // a cyclic shift
  const double start[] = {1, 2, 3};
  OvVectorCore<double> x(start, 3);
  a.MultVec(x, x);
  // The last row needs the old x[0]: 1 + 2 * 3 = 7. Writing row results straight into x would have
  // replaced x[0] by 2 and given 8.
  EXPECT_EQ(std::vector<double>(x.data(), x.data() + 3), (std::vector<double>{2, 3, 7}));
  OvVectorCore<double> y(start, 3);
  a.MultVecSpstd(y, y);
  EXPECT_EQ(std::vector<double>(y.data(), y.data() + 3), (std::vector<double>{2, 3, 7}));
}

TEST(CsrCoreProducts, MultVecSpstdEdgeRows) {
  Core none(0, 4);
  OvVectorCore<double> x(4, 1.0), r0;
  // The call returns a reference to the caller's own result vector, and a matrix without rows
  // accepts an empty one.
  EXPECT_EQ(&none.MultVecSpstd(x, r0), &r0);
  EXPECT_EQ(r0.size(), 0u);
  Core a = Build<double>(3, 4, {{1, 3, 5}});
  // The start value -9 shows that rows without entries are written as 0 and not skipped.
  OvVectorCore<double> r(3, -9.0);
  a.MultVecSpstd(x, r);
  EXPECT_EQ(std::vector<double>(r.data(), r.data() + 3), (std::vector<double>{0, 5, 0}));
}

// A random matrix with empty rows and rows of every length up to 23 (so every unroll remainder
// occurs), well above the parallel threshold.
Core RandomMatrix(int rows, int cols, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> len(0, 23), col(0, cols - 1);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::vector<int> outer{0}, inner;
  std::vector<double> values;
  for (int r = 0; r < rows; ++r) {
    // Every seventh row, starting with row 3, is forced to be empty; the others draw a length from
    // 0 to 23.
    const int n = (r % 7 == 3) ? 0 : len(gen);
    std::vector<int> cs;
    while (static_cast<int>(cs.size()) < n) {
      const int c = col(gen);
      // Redrawing repeated columns keeps each row free of duplicates. It needs at least 23
      // columns, or a long row could never be filled and the loop would not end.
      if (std::find(cs.begin(), cs.end(), c) == cs.end()) cs.push_back(c);
    }
    // Columns must ascend within a row, as the arrays are handed over as finished CSR storage.
    std::sort(cs.begin(), cs.end());
    for (int c : cs) {
      inner.push_back(c);
      // The factor runs from 1e-4 to 1e4 with the column. Rounding then depends on the order of
      // the additions, so a product that sums in another order is likely to show up in a bitwise
      // comparison.
      values.push_back(val(gen) * std::pow(10.0, (c % 9) - 4));  // mixed magnitudes
    }
    outer.push_back(static_cast<int>(inner.size()));
  }
  Core m;
  m.SetFromVector(outer, inner, values, cols);
  return m;
}

// The plain sequential sum in stored order.
std::vector<double> Reference(const Core& a, const OvVectorCore<double>& x) {
  std::vector<double> y(a.rows());
  const int* outer = a.outerIndexPtr();
  const int* count = a.m_Matrix->innerNonZeroPtr();
  for (int r = 0; r < a.rows(); ++r) {
    double s = 0;
    // An uncompressed matrix has a separate count per row, and its entries end before the next
    // row's start. Without counts (null pointer) the next row's start is the end.
    const int end = count ? outer[r] + count[r] : outer[r + 1];
    for (int k = outer[r]; k < end; ++k) s = s + x.data()[a.innerIndexPtr()[k]] * a.valuePtr()[k];
    y[r] = s;
  }
  return y;
}

void ExpectBitEqual(const double* a, const double* b, size_t n) {
  // Comparing bytes is stricter than ==: it tells 0.0 from -0.0 and catches a difference in the
  // last bit.
  EXPECT_EQ(std::memcmp(a, b, n * sizeof(double)), 0);
}

TEST(CsrCoreProducts, MultVecSpstdIsBitEqualForEveryThreadCount) {
  ovtest::ThreadCountGuard guard;
  const Core a = RandomMatrix(3000, 2500, 7);
  // A matrix that came out too small might not reach the parallel code, and the thread loop below
  // would then prove nothing, so the test stops here.
  ASSERT_GT(a.nonZeros(), 20000);
  OvVectorCore<double> x(2500);
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> val(-3.0, 3.0);
  for (int k = 0; k < 2500; ++k) x.at(k) = val(gen);
  // One sequential reference is computed up front and serves all team sizes, so the results are
  // also equal to each other across thread counts.
  const std::vector<double> ref = Reference(a, x);
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    OvVectorCore<double> spstd(3000), eigen(3000);
    a.MultVecSpstd(x, spstd);
    a.MultVec(x, eigen);
    ExpectBitEqual(spstd.data(), eigen.data(), 3000);
    ExpectBitEqual(spstd.data(), ref.data(), 3000);
  }
}

// Complex values: real and imaginary parts accumulate in stored order on every team size.
TEST(CsrCoreProducts, ComplexMultVecSpstdIsBitEqualForEveryThreadCount) {
  ovtest::ThreadCountGuard guard;
  const Core real = RandomMatrix(2000, 2000, 5);
  ASSERT_GT(real.nonZeros(), 20000);
  const size_t nnz = static_cast<size_t>(real.nonZeros());
  std::vector<int> outer(real.outerIndexPtr(), real.outerIndexPtr() + 2001);
  std::vector<int> inner(real.innerIndexPtr(), real.innerIndexPtr() + nnz);
  std::vector<Z> values(nnz);
  // The imaginary part borrows the real value stored at position 7k modulo nnz, scaled by 0.37.
  // The two parts thus differ in size and sign, and mixing them up would change the result.
  for (size_t k = 0; k < nnz; ++k) values[k] = Z(real.valuePtr()[k], 0.37 * real.valuePtr()[(k * 7) % nnz]);
  ZCore z;
  z.SetFromVector(outer, inner, values);
  OvVectorCore<Z> x(2000);
  for (int k = 0; k < 2000; ++k) x.at(k) = Z(std::sin(k), std::cos(3.0 * k));
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    OvVectorCore<Z> spstd(2000), eigen(2000);
    z.MultVecSpstd(x, spstd);
    z.MultVec(x, eigen);
    // The baseline here is MultVec run on the same team size, not a separate sequential sum.
    EXPECT_EQ(std::memcmp(spstd.data(), eigen.data(), 2000 * sizeof(Z)), 0);
  }
}

// After insertions the matrix is uncompressed; free slots (poisoned here) are never read.
TEST(CsrCoreProducts, MultVecSpstdHonoursRowCountsWhenUncompressed) {
  ovtest::ThreadCountGuard guard;
  Core a = RandomMatrix(2500, 2500, 11);
  // Adding to a diagonal position that isn't stored inserts it, and this takes the matrix out of
  // compressed form. Where the entry exists already, just its value changes.
  for (int r = 0; r < 2500; r += 5) a.coeffRef(r, r) += 1.0;
  ASSERT_FALSE(a.isCompressed());
  ASSERT_GT(a.nonZeros(), 20000);
  const int* outer = a.outerIndexPtr();
  const int* count = a.m_Matrix->innerNonZeroPtr();
  int poisoned = 0;
  for (int r = 0; r < 2500; ++r) {
    for (int k = outer[r] + count[r]; k < outer[r + 1]; ++k, ++poisoned) {
      // A NaN read from a free slot would spread into the row's sum and break the comparison.
      // Column 0 is a valid index, so such a read shows up as a wrong value and not as an access
      // outside x.
      a.valuePtr()[k] = std::numeric_limits<double>::quiet_NaN();
      a.innerIndexPtr()[k] = 0;
    }
  }
  ASSERT_GT(poisoned, 0);
  OvVectorCore<double> x(2500, 0.5);
  const std::vector<double> ref = Reference(a, x);
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    OvVectorCore<double> y(2500);
    a.MultVecSpstd(x, y);
    ExpectBitEqual(y.data(), ref.data(), 2500);
  }
  // The product has to work on the uncompressed storage as it is, without compressing the matrix
  // behind the caller's back.
  EXPECT_FALSE(a.isCompressed());
}

TEST(CsrCoreProducts, ComplexAndSinglePrecisionRowSums) {
  ZCore z = Build<Z>(2, 2, {{0, 0, Z(1, 2)}, {0, 1, Z(0, -1)}, {1, 1, Z(3, 0)}});
  const Z xs[] = {Z(1, 1), Z(2, 0)};
  OvVectorCore<Z> x(xs, 2), y(2);
  z.MultVecSpstd(x, y);
  // Row 0 is (1 + 2i)(1 + i) + (-i) * 2 = (-1 + 3i) - 2i = -1 + i; row 1 is 3 * 2 = 6.
  EXPECT_EQ(y.at(0), Z(1, 2) * Z(1, 1) + Z(0, -1) * Z(2, 0));
  EXPECT_EQ(y.at(1), Z(6, 0));
  // In float, 1e8 + 1 rounds back to 1e8, so the ordered sum is 0 after the third term and 2 at
  // the end. Accumulating in double would give 3.
  auto f = Build<float, long>(1, 5, {{0, 0, 1e8f}, {0, 1, 1.0f}, {0, 2, -1e8f}, {0, 3, 1.0f}, {0, 4, 1.0f}});
  const float xf[] = {1, 1, 1, 1, 1};
  OvVectorCore<float> fx(xf, 5), fy(1);
  f.MultVecSpstd(fx, fy);
  EXPECT_EQ(fy.at(0), ((((0.0f + 1e8f) + 1.0f) + -1e8f) + 1.0f) + 1.0f);  // single precision, in order
}

TEST(CsrCoreTranspose, TransposeAndAdjoint) {
  Core a = Build<double>(2, 3, {{0, 2, 1}, {1, 0, 2}});
  Core t = a.Transpose();
  EXPECT_EQ(t.rows(), 3);
  EXPECT_EQ(t.cols(), 2);
  EXPECT_EQ(Entries(t), (std::vector<Entry<double>>{{0, 1, 2}, {2, 0, 1}}));
  EXPECT_EQ(Entries(a.Adjoint()), Entries(t));
  ZCore z = Build<Z>(1, 2, {{0, 1, Z(1, 2)}});
  // For real values the adjoint equals the transpose; with complex values it also flips the sign
  // of the imaginary part, which the plain transpose leaves alone.
  EXPECT_EQ(z.Adjoint().coeff(1, 0), Z(1, -2));
  EXPECT_EQ(z.Transpose().coeff(1, 0), Z(1, 2));
}

// Each off-diagonal triplet is stored at its own position and at the mirrored one, and a diagonal
// triplet once. Values that meet at one position are added: 1 at (0, 1) and 2 at (1, 0) give 3 at
// both.
TEST(CsrCoreCoo, SetFromUpperTriangleCOO) {
  struct Case {
    const char* name;
    std::vector<double> values;
    std::vector<int> rows, cols;
    int start;
    std::vector<Entry<double>> expected;
  };
  const std::vector<Case> cases = {
      {"diagonal once, off-diagonal twice", {1, 2, 3}, {0, 0, 2}, {0, 1, 2}, 0,
       {{0, 0, 1}, {0, 1, 2}, {1, 0, 2}, {2, 2, 3}}},
      {"one-based", {4, 5}, {1, 1}, {1, 3}, 1, {{0, 0, 4}, {0, 2, 5}, {2, 0, 5}}},
      {"lower-triangle entries are mirrored too", {6}, {2}, {0}, 0, {{0, 2, 6}, {2, 0, 6}}},
      {"both triangles summed at both positions", {1, 2}, {0, 1}, {1, 0}, 0, {{0, 1, 3}, {1, 0, 3}}},
      {"empty input", {}, {}, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The target starts as a 1 x 1 matrix holding 9, so a leftover of the old content or size
    // would be noticed.
    Core m = Build<double>(1, 1, {{0, 0, 9}});
    m.SetFromUpperTriangleCOO(c.values, c.rows, c.cols, 3, 3, c.start);
    EXPECT_EQ(m.rows(), 3);
    EXPECT_EQ(m.cols(), 3);
    EXPECT_TRUE(m.isCompressed());
    EXPECT_EQ(Entries(m), c.expected);
  }
  Core m = Build<double>(1, 1, {{0, 0, 9}});
  EXPECT_OV_CHECK(m.SetFromUpperTriangleCOO({1}, {0}, {0}, 3, 3, 2),
                  "The input start value should be 0 or 1");
  EXPECT_OV_CHECK(m.SetFromUpperTriangleCOO({1, 2}, {0}, {0, 1}, 3, 3, 0),
                  "The index vectors are shorter than the value vector");
  // With zero-based indices, column 3 lies just outside a 3 x 3 matrix.
  EXPECT_THROW(m.SetFromUpperTriangleCOO({1}, {0}, {3}, 3, 3, 0), ORVANE::Matrix::OvCheckFailure);
  EXPECT_EQ(m.rows(), 1);  // a failed rebuild keeps the old matrix and size
  EXPECT_EQ(m.coeff(0, 0), 9);
  ZCore z;
  z.SetFromUpperTriangleCOO({Z(1, 1)}, {0}, {1}, 2, 2, 0);
  EXPECT_EQ(z.coeff(1, 0), Z(1, 1));  // never conjugated
}

TEST(CsrCoreCoo, CSR2COO) {
  Core a = Build<double>(3, 3, {{0, 2, 1}, {2, 0, 2}, {2, 1, 3}});
  // This insertion leaves the matrix uncompressed. CSR2COO compresses the matrix itself as a side
  // effect, so pointers into its arrays taken earlier should not be used after the call.
  a.coeffRef(1, 1) = 4;
  ASSERT_FALSE(a.isCompressed());
  std::vector<int> r, c;
  std::vector<double> v;
  size_t nnz = 0;
  a.CSR2COO(r, c, v, nnz);
  EXPECT_TRUE(a.isCompressed());
  EXPECT_EQ(nnz, 4u);
  EXPECT_EQ(r, (std::vector<int>{0, 1, 2, 2}));
  EXPECT_EQ(c, (std::vector<int>{2, 1, 0, 1}));
  EXPECT_EQ(v, (std::vector<double>{1, 4, 2, 3}));
  Core e(2, 2);
  // The output vectors still hold data from before. For a matrix without entries they must come
  // back empty and not keep their old contents.
  r.assign(5, 1);
  e.CSR2COO(r, c, v, nnz);
  EXPECT_EQ(nnz, 0u);
  EXPECT_TRUE(r.empty() && c.empty() && v.empty());
}

TEST(CsrCoreReductions, NormsAndSum) {
  Core a = Build<double>(2, 2, {{0, 0, 3}, {1, 1, -4}});
  EXPECT_EQ(a.SquaredNorm(), 25);
  EXPECT_EQ(a.Norm(), 5);
  EXPECT_NEAR(a.BlueNorm(), 5, 1e-14);
  EXPECT_EQ(a.Sum(), -1);
  Core big = Build<double>(1, 2, {{0, 0, 1e200}, {0, 1, 1e200}});
  // Squaring 1e200 overflows, so the plain norm is infinite, whereas BlueNorm scales the values
  // and returns about 1.414e200.
  EXPECT_TRUE(std::isinf(big.Norm()));
  EXPECT_NEAR(big.BlueNorm() / 1e200, std::sqrt(2.0), 1e-14);
  Core tiny = Build<double>(1, 2, {{0, 0, 3e-200}, {0, 1, 4e-200}});
  // The squares of 3e-200 and 4e-200 underflow to zero in double. BlueNorm still finds 5e-200,
  // from the 3-4-5 triangle.
  EXPECT_NEAR(tiny.BlueNorm() / 1e-200, 5, 1e-13);
  ZCore z = Build<Z>(1, 1, {{0, 0, Z(1, 2)}});
  EXPECT_NEAR(z.Norm(), std::sqrt(5.0), 1e-15);
  EXPECT_EQ(z.Sum(), Z(1, 2));
  Core empty;
  // A matrix of size 0 x 0 has no sum here: the call fails a check and does not return 0.
  EXPECT_THROW(empty.Sum(), ORVANE::Matrix::OvCheckFailure);
}

}  // namespace
