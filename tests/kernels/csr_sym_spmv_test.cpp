// OvCsrSymUpperSpmv: both variants against a dense reference, its size check, and rows that are
// empty or do not start with their diagonal.

#include <gtest/gtest.h>

#include <memory>

#include "OvCsrSpmv.h"
#include "kernels_support.h"

namespace {

using ORVANE::Matrix::CPUINFO;
using ORVANE::Matrix::OvCheckFailure;
using ovtest::Csr;

// The dense symmetric matrix an upper-stored CSR stands for: (i, j) and (j, i) for j != i.
std::vector<double> SymDense(const Csr& m) {
  std::vector<double> d(static_cast<size_t>(m.rows) * m.rows, 0.0);
  for (int i = 0; i < m.rows; ++i)
    for (int k = m.rowStart[i]; k < m.rowStart[i + 1]; ++k) {
      const int j = m.colIndex[k];
      d[i * m.rows + j] += m.values[k];
      if (j != i) d[j * m.rows + i] += m.values[k];
    }
  return d;
}

// Exactly sized heap copies, so that a read past an array's end is seen by AddressSanitizer.
std::vector<double> RunSym(const Csr& m, const std::vector<double>& x, int base) {
  std::unique_ptr<double[]> v(new double[m.values.size()]);
  std::copy(m.values.begin(), m.values.end(), v.get());
  std::unique_ptr<int[]> c(new int[m.colIndex.size()]);
  std::copy(m.colIndex.begin(), m.colIndex.end(), c.get());
  std::vector<double> y(m.rows, -777.0);
  OvCsrSymUpperSpmv(v.get(), m.rowStart.data(), c.get(), m.rows, 0, 0, x.data(), m.rows, m.rows,
                    base, CPUINFO{}, y.data());
  return y;
}

void ExpectNearDense(const Csr& m, const std::vector<double>& x, const std::vector<double>& y) {
  const std::vector<double> ref = ovtest::DenseTimes(SymDense(m), m.rows, m.rows, x);
  ASSERT_EQ(y.size(), ref.size());
  for (size_t i = 0; i < y.size(); ++i)
    EXPECT_NEAR(y[i], ref[i], 1e-12 * (1.0 + std::fabs(ref[i]))) << i;
}

class CsrSymSpmvVariant : public ovtest::KernelTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    ORVANE::Matrix::OvCsrSymForceVariant(GetParam());
  }
};

TEST_P(CsrSymSpmvVariant, SmallExampleInBothIndexBases) {
  Csr m;
  m.cols = 2;
  m.AddRow({0, 1}, {4.0, 1.0});
  m.AddRow({1}, {5.0});
  EXPECT_EQ(RunSym(m, {1.0, 1.0}, 0), (std::vector<double>{5.0, 6.0}));
  EXPECT_EQ(RunSym(m.OneBased(), {1.0, 1.0}, 1), (std::vector<double>{5.0, 6.0}));
}

// Upper rows of every length from 1 to the end of the matrix (diagonal first), so the SSE2
// variant meets every block combination.
TEST_P(CsrSymSpmvVariant, AgreesWithDense) {
  std::mt19937_64 g(7);
  const int n = 30;
  Csr m;
  m.cols = n;
  for (int i = 0; i < n; ++i) {
    std::vector<int> c{i};
    std::vector<double> v{10.0 + i};
    for (int j = i + 1; j < n; ++j) {
      if (g() % 4 != 0) {
        c.push_back(j);
        v.push_back(ovtest::WideValue(g));
      }
    }
    m.AddRow(c, v);
  }
  std::vector<double> x(n);
  for (double& e : x) e = ovtest::WideValue(g);
  ExpectNearDense(m, x, RunSym(m, x, 0));
  ExpectNearDense(m, x, RunSym(m.OneBased(), x, 1));
}

// An empty row contributes nothing (and nothing past the arrays is read); a row whose diagonal is
// not its first entry, or that has none, is read by column index.
TEST_P(CsrSymSpmvVariant, EmptyRowsAndRowsWithoutLeadingDiagonal) {
  Csr m;
  m.cols = 5;
  m.AddRow({}, {});                                               // empty first row
  m.AddRow({2, 1, 3}, {2.0, 3.0, 4.0});                           // diagonal stored second
  m.AddRow({3, 4}, {5.0, 6.0});                                   // no diagonal at all
  m.AddRow({3, 4, 1, 2, 0, 0}, {7.0, 1.0, 0.5, 0.25, 2.0, 1.5});  // diagonal first; long row
  m.AddRow({}, {});  // empty last row: its start is the array's end
  const std::vector<double> x{1.0, 2.0, 3.0, 4.0, 5.0};
  ExpectNearDense(m, x, RunSym(m, x, 0));
  ExpectNearDense(m, x, RunSym(m.OneBased(), x, 1));
}

// Row 0 holds its diagonal and 13 (or 19) off-diagonal entries over many binades; the two
// variants sum it in different orders, and each must match its own to the last bit.
TEST_P(CsrSymSpmvVariant, SummationOrderIsPinned) {
  for (int off : {13, 19}) {
    std::mt19937_64 g(99 + off);
    const int n = off + 1;
    Csr m;
    m.cols = n;
    std::vector<int> c{0};
    std::vector<double> v{ovtest::WideValue(g)};
    for (int j = 1; j < n; ++j) {
      c.push_back(j);
      v.push_back(ovtest::WideValue(g));
    }
    m.AddRow(c, v);
    for (int j = 1; j < n; ++j) m.AddRow({j}, {ovtest::WideValue(g)});
    std::vector<double> x(n);
    for (double& e : x) e = ovtest::WideValue(g);

    auto p = [&](int k) { return v[k] * x[c[k]]; };
    double scalar = 0.0;
    for (int k = 0; k < n; ++k) scalar += p(k);
    // SSE2: diagonal, then lanes over blocks of 8, 4, 2, then the leftover entry.
    double lane[4][2] = {};
    int k = 1;
    const int e = n;
    for (; k + 8 <= e; k += 8)
      for (int q = 0; q < 4; ++q)
        for (int l = 0; l < 2; ++l) lane[q][l] += p(k + 2 * q + l);
    for (int l = 0; l < 2; ++l) lane[0][l] += lane[2][l], lane[1][l] += lane[3][l];
    for (; k + 4 <= e; k += 4)
      for (int q = 0; q < 2; ++q)
        for (int l = 0; l < 2; ++l) lane[q][l] += p(k + 2 * q + l);
    for (int l = 0; l < 2; ++l) lane[0][l] += lane[1][l];
    if (k + 2 <= e) {
      for (int l = 0; l < 2; ++l) lane[0][l] += p(k + l);
      k += 2;
    }
    double sse2 = 0.0 + p(0);
    sse2 += lane[0][1] + lane[0][0];
    if (k < e) sse2 += p(k);

    ASSERT_NE(scalar, sse2) << "fixture too weak";
    EXPECT_EQ(RunSym(m, x, 0)[0], GetParam() ? sse2 : scalar) << off;
  }
}

INSTANTIATE_TEST_SUITE_P(BothVariants, CsrSymSpmvVariant, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(i.param ? "SSE2" : "Scalar");
                         });

TEST(CsrSymSpmv, SizesMustAgree) {
  const int rowStart[3] = {0, 2, 3};
  const int col[3] = {0, 1, 1};
  const double val[3] = {4.0, 1.0, 5.0};
  const double x[2] = {1.0, 1.0};
  struct Sizes {
    int n, in, out;
  } cases[] = {{2, 3, 3}, {2, 2, 3}, {2, 3, 2}, {3, 2, 2}};
  for (const Sizes& s : cases) {
    double y[3] = {9.0, 9.0, 9.0};
    EXPECT_OV_CHECK(OvCsrSymUpperSpmv(val, rowStart, col, s.n, 0, 0, x, s.in, s.out, 0, CPUINFO{}, y),
                    "Invalid input size");
    EXPECT_EQ(y[0], 9.0);  // y untouched
    EXPECT_EQ(y[2], 9.0);
  }
}

}  // namespace
