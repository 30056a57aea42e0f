// OvCsrSpmv: results of every variant, their summation orders, the variant choice and threads.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "OvCsrSpmv.h"
#include "OvThreads.h"
#include "kernels_support.h"
#include "ovruntime/ovthreadpolicy.h"

namespace {

using ORVANE::Matrix::CPUINFO;
using ORVANE::Matrix::OvCsrForceVariant;
using ORVANE::Matrix::OvCsrVariantSupported;
using ORVANE::Matrix::ovintrin::OvCsrChooseVariant;
using ovtest::Csr;
using ovtest::OvCsrVariant;

const OvCsrVariant kAllVariants[] = {OvCsrVariant::Scalar, OvCsrVariant::SSE2,
                                     OvCsrVariant::SSE2FMA, OvCsrVariant::AVX,
                                     OvCsrVariant::AVXFMA};

std::string VariantName(const ::testing::TestParamInfo<OvCsrVariant>& info) {
  return ORVANE::Matrix::ovintrin::VariantName(info.param);
}

// Bitwise comparison: the variants fix their rounding, so equal orders give equal bits.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

std::vector<double> RunSpmv(const Csr& m, const std::vector<double>& x, int base, int threads,
                            const CPUINFO& features = CPUINFO{}) {
  std::vector<double> y(m.rows, -777.0);
  OvCsrSpmv(m.values.data(), m.rowStart.data(), m.colIndex.data(), m.rows, 0, 0, x.data(), base,
            y.data(), features, threads);
  return y;
}

// Rows whose lengths cover every block combination of every variant.
Csr LengthsZeroTo33(std::mt19937_64& g) {
  Csr m;
  m.cols = 40;
  for (int len = 0; len <= 33; ++len) ovtest::AddRandomRow(m, len, g);
  return m;
}

std::vector<double> RandomX(int n, std::mt19937_64& g) {
  std::vector<double> x(n);
  for (double& e : x) e = ovtest::WideValue(g);
  return x;
}

class CsrSpmvVariant : public ovtest::KernelTest,
                       public ::testing::WithParamInterface<OvCsrVariant> {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    if (!OvCsrVariantSupported(GetParam())) GTEST_SKIP() << "processor lacks this variant";
    OvCsrForceVariant(static_cast<int>(GetParam()));
  }
};

TEST_P(CsrSpmvVariant, SmallExampleInBothIndexBases) {
  Csr m;
  m.cols = 3;
  m.AddRow({0, 2}, {1.0, 2.0});
  m.AddRow({}, {});
  m.AddRow({1}, {3.0});
  const std::vector<double> x{1.0, 2.0, 3.0};
  EXPECT_EQ(RunSpmv(m, x, 0, 2), (std::vector<double>{7.0, 0.0, 6.0}));
  EXPECT_EQ(RunSpmv(m.OneBased(), x, 1, 2), (std::vector<double>{7.0, 0.0, 6.0}));
}

TEST_P(CsrSpmvVariant, RowsOfLengthsZeroTo33AgreeWithDense) {
  std::mt19937_64 g(11);
  const Csr m = LengthsZeroTo33(g);
  const std::vector<double> x = RandomX(m.cols, g);
  const std::vector<double> ref = ovtest::DenseTimes(m.Dense(), m.rows, m.cols, x);
  for (int base : {0, 1}) {
    const std::vector<double> y = RunSpmv(base ? m.OneBased() : m, x, base, 3);
    for (int i = 0; i < m.rows; ++i) {
      double scale = 0.0;
      for (int k = m.rowStart[i]; k < m.rowStart[i + 1]; ++k)
        scale += std::fabs(m.values[k] * x[m.colIndex[k]]);
      EXPECT_NEAR(y[i], ref[i], 1e-14 * scale) << "row length " << i << ", base " << base;
    }
    // And to the last bit in the variant's own order.
    EXPECT_TRUE(SameBits(y, ovtest::EmulateSpmv(GetParam(), m, x))) << "base " << base;
  }
}

// Rows of 23, 31, 33, 17, 40 and 47 entries with values over many binades: every variant's order
// gives a different result here, so the fixture tells the orders apart; the kernel must match its
// own.
TEST_P(CsrSpmvVariant, SummationOrderIsPinned) {
  std::mt19937_64 g(2024);
  Csr m;
  m.cols = 64;
  for (int len : {23, 31, 33, 17, 40, 47}) ovtest::AddRandomRow(m, len, g);
  const std::vector<double> x = RandomX(m.cols, g);

  const std::vector<double> own = ovtest::EmulateSpmv(GetParam(), m, x);
  for (OvCsrVariant other : kAllVariants) {
    if (other != GetParam()) {
      ASSERT_FALSE(SameBits(own, ovtest::EmulateSpmv(other, m, x))) << "fixture too weak";
    }
  }
  std::vector<double> sequential(m.rows, 0.0);
  for (int i = 0; i < m.rows; ++i)
    for (int k = m.rowStart[i]; k < m.rowStart[i + 1]; ++k)
      sequential[i] += m.values[k] * x[m.colIndex[k]];
  ASSERT_FALSE(SameBits(own, sequential)) << "fixture too weak";

  EXPECT_TRUE(SameBits(RunSpmv(m, x, 0, 1), own));
}

TEST_P(CsrSpmvVariant, ResultDoesNotDependOnThreadCount) {
  std::mt19937_64 g(5);
  Csr m;
  m.cols = 200;
  for (int i = 0; i < 301; ++i) ovtest::AddRandomRow(m, static_cast<int>(g() % 40), g);
  const std::vector<double> x = RandomX(m.cols, g);
  const std::vector<double> one = RunSpmv(m, x, 0, 1);
  for (int threads : {2, 3, 7, 16})
    EXPECT_TRUE(SameBits(RunSpmv(m, x, 0, threads), one)) << threads;
  EXPECT_TRUE(SameBits(one, ovtest::EmulateSpmv(GetParam(), m, x)));
}

INSTANTIATE_TEST_SUITE_P(AllVariants, CsrSpmvVariant, ::testing::ValuesIn(kAllVariants),
                         VariantName);

using CsrSpmv = ovtest::KernelTest;

TEST_F(CsrSpmv, NoRowsLeavesYUntouchedAndSetsTheTeamSize) {
  double y = 42.0;
  const int rowStart[1] = {0};
  OvCsrSpmv(nullptr, rowStart, nullptr, 0, 0, 0, nullptr, 0, &y, CPUINFO{}, 3);
  EXPECT_EQ(y, 42.0);
  EXPECT_EQ(omp_get_max_threads(), 3);
}

TEST_F(CsrSpmv, TheTeamSizeStaysInForceAfterTheCall) {
  Csr m;
  m.cols = 1;
  m.AddRow({0}, {2.0});
  EXPECT_EQ(RunSpmv(m, {4.0}, 0, 2), std::vector<double>{8.0});
  EXPECT_EQ(omp_get_max_threads(), 2);
}

// The kernel lowers OpenMP's team size; the thread policy must still fall back to half of the
// maximum the process started with, not to half of the kernel's count.
TEST_F(CsrSpmv, LoweredTeamSizeDoesNotLowerThePolicyFallback) {
  const int startMax = omp_get_max_threads();
  if (startMax < 4) GTEST_SKIP() << "needs an OpenMP maximum of at least 4";
  double y = 0.0;
  const int rowStart[1] = {0};
  OvCsrSpmv(nullptr, rowStart, nullptr, 0, 0, 0, nullptr, 0, &y, CPUINFO{}, 1);
  ASSERT_EQ(omp_get_max_threads(), 1);
  EXPECT_EQ(ORVANE::Matrix::OvOmpBaselineMaxThreads(), startMax);
  ORVANE::Matrix::InitMatSolverParallel(0);
  EXPECT_EQ(omp_get_max_threads(), startMax / 2);
  EXPECT_EQ(ORVANE::Matrix::GetNumThreads(), startMax / 2);
  ORVANE::Matrix::SetNumThreads(-1);  // the load-time count; the fixture restores the team size
}

// The choice order, with AVX and FMA only where the operating system enabled the AVX state.
TEST(CsrSpmvChoice, VariantFollowsTheFeatureFlags) {
  struct Case {
    bool sse2, avx, fma, osAvx;
    OvCsrVariant expected;
  } cases[] = {
      {true, true, true, true, OvCsrVariant::AVXFMA},
      {true, true, false, true, OvCsrVariant::AVX},
      {false, true, true, true, OvCsrVariant::Scalar},
      {false, false, false, false, OvCsrVariant::Scalar},
      {true, false, true, true, OvCsrVariant::SSE2FMA},
      {true, false, false, true, OvCsrVariant::SSE2},
      {true, false, false, false, OvCsrVariant::SSE2},
      // AVX state not enabled by the operating system: no VEX instruction may run.
      {true, true, true, false, OvCsrVariant::SSE2},
      {true, true, false, false, OvCsrVariant::SSE2},
      {true, false, true, false, OvCsrVariant::SSE2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OvCsrChooseVariant(c.sse2, c.avx, c.fma, c.osAvx), c.expected)
        << c.sse2 << c.avx << c.fma << c.osAvx;
  }
}

// Through the public kernel: a record without osAVX runs the SSE2 order even though it claims
// AVX and FMA3; a record with nothing runs the scalar order.
TEST_F(CsrSpmv, RecordChoosesTheVariant) {
  std::mt19937_64 g(2024);
  Csr m;
  m.cols = 64;
  for (int len : {23, 31, 33, 17, 40, 47}) ovtest::AddRandomRow(m, len, g);
  const std::vector<double> x = RandomX(m.cols, g);

  CPUINFO none{};
  EXPECT_TRUE(SameBits(RunSpmv(m, x, 0, 2, none), ovtest::EmulateSpmv(OvCsrVariant::Scalar, m, x)));

  CPUINFO noOsAvx{};
  noOsAvx.hasSSE2 = noOsAvx.hasAVX = noOsAvx.hasFMA3 = true;
  EXPECT_TRUE(
      SameBits(RunSpmv(m, x, 0, 2, noOsAvx), ovtest::EmulateSpmv(OvCsrVariant::SSE2, m, x)));

  if (OvCsrVariantSupported(OvCsrVariant::AVXFMA)) {
    CPUINFO full = noOsAvx;
    full.osAVX = true;
    EXPECT_TRUE(
        SameBits(RunSpmv(m, x, 0, 2, full), ovtest::EmulateSpmv(OvCsrVariant::AVXFMA, m, x)));
  }
}

TEST_F(CsrSpmv, ForcingRejectsUnknownVariants) {
  EXPECT_OV_CHECK(OvCsrForceVariant(5), "Invalid kernel variant");
}

}  // namespace

namespace {

// The record the host obtains from OvDeviceInfo selects a variant this processor can run.
TEST_F(CsrSpmv, DetectedRecordRunsTheSmallExample) {
  ORVANE::Matrix::OvDeviceInfo info;
  info.detectHost();
  Csr m;
  m.cols = 3;
  m.AddRow({0, 2}, {1.0, 2.0});
  m.AddRow({}, {});
  m.AddRow({1}, {3.0});
  const CPUINFO f = info.getCPUInfo();
  EXPECT_TRUE(OvCsrVariantSupported(OvCsrChooseVariant(f.hasSSE2, f.hasAVX, f.hasFMA3, f.osAVX)));
  EXPECT_EQ(RunSpmv(m, {1.0, 2.0, 3.0}, 0, 4, f), (std::vector<double>{7.0, 0.0, 6.0}));
}

}  // namespace
