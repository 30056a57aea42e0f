// The sparse BLAS layer on its own (general and symmetric fixtures against a dense reference,
// the argument combinations it rejects) and the MKLCsr* kernels over it.

#include <gtest/gtest.h>

#include <string>

#include "OvCsrSpmv.h"
#include "kernels_support.h"
#include "platform/ovmkl_spblas.h"

namespace {

using ORVANE::Matrix::OvCheckFailure;
using ovtest::Csr;

// A general 6 x 5 fixture with an empty row, stored with gaps between rows so that the end
// pointers (not the next row's start) bound each row.
struct General {
  int m = 6, k = 5;
  std::vector<int> pntrb{0, 4, 6, 6, 10, 12};
  std::vector<int> pntre{3, 5, 6, 9, 12, 16};
  std::vector<int> indx{0, 2, 4, -1, 1, -1, 0, 1, 3, -1, 0, 4, 0, 1, 2, 3};
  std::vector<double> val{1.5, -2.0, 3.25, 99.0, 4.0, 99.0, -1.0, 0.5,
                          2.0, 99.0, 7.0,  -3.0, 1.0, 2.0,  3.0,  4.0};
  std::vector<double> x{1.0, -2.0, 0.5, 3.0, -1.5};
  std::vector<double> Reference() const {
    std::vector<double> y(m, 0.0);
    for (int i = 0; i < m; ++i)
      for (int p = pntrb[i]; p < pntre[i]; ++p) y[i] += val[p] * x[indx[p]];
    return y;
  }
};

template <class T>
void RunGeneral(const General& g, std::vector<T>& y, const char* trans = "N", T alpha = 1,
                T beta = 0, const char* descr = "G  C  ") {
  std::vector<T> v(g.val.begin(), g.val.end()), x(g.x.begin(), g.x.end());
  if constexpr (std::is_same<T, double>::value) {
    ovmkl::mkl_dcsrmv(trans, &g.m, &g.k, &alpha, descr, v.data(), g.indx.data(), g.pntrb.data(),
                      g.pntre.data(), x.data(), &beta, y.data());
  } else {
    ovmkl::mkl_scsrmv(trans, &g.m, &g.k, &alpha, descr, v.data(), g.indx.data(), g.pntrb.data(),
                      g.pntre.data(), x.data(), &beta, y.data());
  }
}

TEST(MklSpblas, CsrmvAgreesWithDense) {
  const General g;
  const std::vector<double> ref = g.Reference();
  std::vector<double> yd(g.m, 123.0);
  RunGeneral(g, yd);
  std::vector<float> yf(g.m, 123.0f);
  RunGeneral(g, yf, "n");
  for (int i = 0; i < g.m; ++i) {
    EXPECT_DOUBLE_EQ(yd[i], ref[i]) << i;  // small integers and halves: exact
    EXPECT_FLOAT_EQ(yf[i], static_cast<float>(ref[i])) << i;
  }
}

TEST(MklSpblas, CsrmvRejectsOtherArgumentCombinations) {
  const General g;
  std::vector<double> y(g.m, 123.0);
  EXPECT_OV_CHECK(RunGeneral<double>(g, y, "T"), "csrmv: only transa 'N' is supported");
  EXPECT_OV_CHECK(RunGeneral<double>(g, y, "N", 2.0), "csrmv: only alpha = 1 and beta = 0 are supported");
  EXPECT_OV_CHECK(RunGeneral<double>(g, y, "N", 1.0, 1.0),
                  "csrmv: only alpha = 1 and beta = 0 are supported");
  const std::string descrMsg =
      "csrmv: only a general matrix with zero-based indexing (matdescra \"G??C\") is supported";
  EXPECT_OV_CHECK(RunGeneral<double>(g, y, "N", 1.0, 0.0, "SUNC  "), descrMsg);
  EXPECT_OV_CHECK(RunGeneral<double>(g, y, "N", 1.0, 0.0, "G  F  "), descrMsg);
  std::vector<float> yf(g.m, 123.0f);
  EXPECT_OV_CHECK(RunGeneral<float>(g, yf, "N", 1.0f, 0.5f),
                  "csrmv: only alpha = 1 and beta = 0 are supported");
  General neg = g;
  neg.m = -1;
  EXPECT_OV_CHECK(RunGeneral<double>(neg, y), "csrmv: invalid size");
  for (double e : y) EXPECT_EQ(e, 123.0);  // nothing written by a rejected call
}

// A symmetric 5 x 5 fixture in one-based arrays: rows whose diagonal is not stored first, a row
// without its diagonal, an empty row, and lower entries in the last row that "U" ignores.
struct Symmetric {
  int n = 5;
  std::vector<int> ia{1, 4, 6, 6, 8, 11};
  std::vector<int> ja{3, 1, 5, 3, 4, 5, 4, 1, 3, 5};
  std::vector<double> a{2.0, 4.0, -1.0, 3.0, 0.5, 1.5, 6.0, 100.0, 100.0, 8.0};
  std::vector<double> x{1.0, 2.0, -1.0, 0.5, 3.0};
  std::vector<double> Reference() const {
    std::vector<double> d(n * n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int p = ia[i] - 1; p < ia[i + 1] - 1; ++p) {
        const int j = ja[p] - 1;
        if (j < i) continue;
        d[i * n + j] += a[p];
        if (j != i) d[j * n + i] += a[p];
      }
    return ovtest::DenseTimes(d, n, n, x);
  }
};

TEST(MklSpblas, CsrsymvAgreesWithDense) {
  const Symmetric s;
  const std::vector<double> ref = s.Reference();
  std::vector<double> yd(s.n, 123.0);
  ovmkl::mkl_dcsrsymv("U", &s.n, s.a.data(), s.ia.data(), s.ja.data(), s.x.data(), yd.data());
  std::vector<float> af(s.a.begin(), s.a.end()), xf(s.x.begin(), s.x.end()), yf(s.n, 123.0f);
  ovmkl::mkl_scsrsymv("u", &s.n, af.data(), s.ia.data(), s.ja.data(), xf.data(), yf.data());
  for (int i = 0; i < s.n; ++i) {
    EXPECT_DOUBLE_EQ(yd[i], ref[i]) << i;
    EXPECT_FLOAT_EQ(yf[i], static_cast<float>(ref[i])) << i;
  }
  EXPECT_DOUBLE_EQ(ref[0], 4.0 * 1.0 + 2.0 * -1.0 - 1.0 * 3.0);  // the fixture means what it says
}

TEST(MklSpblas, CsrsymvRejectsOtherArgumentCombinations) {
  const Symmetric s;
  std::vector<double> y(s.n, 123.0);
  EXPECT_OV_CHECK(ovmkl::mkl_dcsrsymv("L", &s.n, s.a.data(), s.ia.data(), s.ja.data(), s.x.data(), y.data()),
                  "csrsymv: only uplo 'U' is supported");
  const int neg = -2;
  EXPECT_OV_CHECK(ovmkl::mkl_dcsrsymv("U", &neg, s.a.data(), s.ia.data(), s.ja.data(), s.x.data(), y.data()),
                  "csrsymv: invalid size");
  for (double e : y) EXPECT_EQ(e, 123.0);
}

// The public kernels: the small examples in the layout each one passes on (zero-based general,
// one-based symmetric upper).
TEST(MklCsrKernels, GeneralAndSymmetricProducts) {
  const int ia[4] = {0, 2, 2, 3};
  const int ja[3] = {0, 2, 1};
  const double a[3] = {1.0, 2.0, 3.0};
  const double x[3] = {1.0, 2.0, 3.0};
  double y[3] = {-1.0, -1.0, -1.0};
  ORVANE::Matrix::MKLCsrSpmv(a, ia, ja, 3, 3, x, y);
  EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{7.0, 0.0, 6.0}));
  const float af[3] = {1.0f, 2.0f, 3.0f};
  const float xf[3] = {1.0f, 2.0f, 3.0f};
  float yf[3] = {-1.0f, -1.0f, -1.0f};
  ORVANE::Matrix::MKLCsrSpmv(af, ia, ja, 3, 3, xf, yf);
  EXPECT_EQ(std::vector<float>(yf, yf + 3), (std::vector<float>{7.0f, 0.0f, 6.0f}));

  const int sia[3] = {1, 3, 4};
  const int sja[3] = {1, 2, 2};
  const double sa[3] = {4.0, 1.0, 5.0};
  const double sx[2] = {1.0, 1.0};
  double sy[2] = {0.0, 0.0};
  ORVANE::Matrix::MKLCsrSymUpperSpmv(sa, sia, sja, 2, sx, sy);
  EXPECT_EQ(std::vector<double>(sy, sy + 2), (std::vector<double>{5.0, 6.0}));
  const float saf[3] = {4.0f, 1.0f, 5.0f};
  const float sxf[2] = {1.0f, 1.0f};
  float syf[2] = {0.0f, 0.0f};
  ORVANE::Matrix::MKLCsrSymUpperSpmv(saf, sia, sja, 2, sxf, syf);
  EXPECT_EQ(std::vector<float>(syf, syf + 2), (std::vector<float>{5.0f, 6.0f}));
}

// Large enough to take the layer's parallel path; agrees with the serial dense reference.
TEST(MklCsrKernels, ParallelGeneralProduct) {
  std::mt19937_64 g(3);
  Csr m;
  m.cols = 300;
  for (int i = 0; i < 1500; ++i) ovtest::AddRandomRow(m, 20, g);
  std::vector<double> x(m.cols);
  for (double& e : x) e = ovtest::WideValue(g);
  std::vector<double> y(m.rows);
  ORVANE::Matrix::MKLCsrSpmv(m.values.data(), m.rowStart.data(), m.colIndex.data(), m.rows, m.cols,
                             x.data(), y.data());
  const std::vector<double> ref = ovtest::DenseTimes(m.Dense(), m.rows, m.cols, x);
  for (int i = 0; i < m.rows; ++i) EXPECT_NEAR(y[i], ref[i], 1e-12 * (1.0 + std::fabs(ref[i])));
}

}  // namespace
