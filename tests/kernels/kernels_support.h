#ifndef OV_TESTS_KERNELS_SUPPORT_H
#define OV_TESTS_KERNELS_SUPPORT_H

// Shared fixtures of the kernel tests: a dense reference product, random rows and a plain
// re-statement of each variant's summation order.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <ostream>
#include <cmath>
#include <random>
#include <vector>

#include "OvCheckFailure.h"
#include "ovintrinmat/ovcsrmatcore.h"
#include "support/ovtest_check.h"
#include "support/ovtest_csr_arrays.h"
#include "support/ovtest_threads.h"

namespace ORVANE {
namespace Matrix {
namespace ovintrin {

// The variant's name, for test names and GoogleTest's printing of a parameter.
inline const char* VariantName(OvCsrVariant v) {
  static const char* const names[] = {"Scalar", "SSE2", "SSE2FMA", "AVX", "AVXFMA"};
  return names[static_cast<int>(v)];
}
inline void PrintTo(OvCsrVariant v, std::ostream* os) { *os << VariantName(v); }

}  // namespace ovintrin
}  // namespace Matrix
}  // namespace ORVANE

namespace ovtest {

using ORVANE::Matrix::ovintrin::OvCsrVariant;

using Csr = CsrArrays;

inline std::vector<double> DenseTimes(const std::vector<double>& d, int rows, int cols,
                                      const std::vector<double>& x) {
  std::vector<double> y(rows, 0.0);
  for (int i = 0; i < rows; ++i) {
    long double s = 0.0L;
    for (int j = 0; j < cols; ++j) s += static_cast<long double>(d[i * cols + j]) * x[j];
    y[i] = static_cast<double>(s);
  }
  return y;
}

// Values spread over many binades with inexact products, so that any change of summation order
// or of fused versus separate rounding changes the result's last bits.
inline double WideValue(std::mt19937_64& g) {
  std::uniform_real_distribution<double> mant(1.0, 2.0);
  std::uniform_int_distribution<int> expo(-20, 20);
  const double v = std::ldexp(mant(g), expo(g)) / 3.0;
  return (g() & 1) ? v : -v;
}

// Row of `len` entries over distinct columns drawn from [0, cols).
inline void AddRandomRow(Csr& m, int len, std::mt19937_64& g) {
  std::vector<int> all(m.cols);
  for (int j = 0; j < m.cols; ++j) all[j] = j;
  std::shuffle(all.begin(), all.end(), g);
  std::vector<int> c(all.begin(), all.begin() + len);
  std::vector<double> v(len);
  for (double& e : v) e = WideValue(g);
  m.AddRow(c, v);
}

// The summation order of each variant, restated lane by lane.
inline double EmulateRow(OvCsrVariant variant, const double* v, const int* c, int len,
                         const double* x) {
  auto prod = [&](int k) { return v[k] * x[c[k]]; };
  if (variant == OvCsrVariant::Scalar) {
    double s = 0.0;
    int k = 0;
    for (; k + 4 <= len; k += 4) s += ((prod(k) + prod(k + 1)) + prod(k + 2)) + prod(k + 3);
    if (k + 2 <= len) {
      s += prod(k) + prod(k + 1);
      k += 2;
    }
    if (k < len) s += prod(k);
    return s;
  }
  const bool fused = variant == OvCsrVariant::SSE2FMA || variant == OvCsrVariant::AVXFMA;
  const int w = (variant == OvCsrVariant::AVX || variant == OvCsrVariant::AVXFMA) ? 4 : 2;
  double a[4][4] = {};
  auto update = [&](int acc, int k0) {
    for (int l = 0; l < w; ++l) {
      const int k = k0 + l;
      a[acc][l] = fused ? std::fma(v[k], x[c[k]], a[acc][l]) : a[acc][l] + prod(k);
    }
  };
  auto fold = [&](int into, int from) {
    for (int l = 0; l < w; ++l) a[into][l] += a[from][l];
  };
  int k = 0;
  for (; k + 4 * w <= len; k += 4 * w)
    for (int q = 0; q < 4; ++q) update(q, k + q * w);
  fold(0, 2);
  fold(1, 3);
  for (; k + 2 * w <= len; k += 2 * w) {
    update(0, k);
    update(1, k + w);
  }
  fold(0, 1);
  if (k + w <= len) {
    update(0, k);
    k += w;
  }
  double t = 0.0;
  for (; k < len; ++k) t += prod(k);
  const double h = (w == 2) ? a[0][1] + a[0][0] : (a[0][0] + a[0][2]) + (a[0][1] + a[0][3]);
  return h + t;
}

inline std::vector<double> EmulateSpmv(OvCsrVariant variant, const Csr& m,
                                       const std::vector<double>& x) {
  std::vector<double> y(m.rows);
  for (int i = 0; i < m.rows; ++i) {
    const int s = m.rowStart[i];
    y[i] = EmulateRow(variant, m.values.data() + s, m.colIndex.data() + s, m.rowStart[i + 1] - s,
                      x.data());
  }
  return y;
}

// Restores the thread counts and the kernels' automatic variant choice.
class KernelTest : public ThreadsRestoredTest {
 protected:
  void TearDown() override {
    ORVANE::Matrix::OvCsrForceVariant(-1);
    ORVANE::Matrix::OvCsrSymForceVariant(-1);
  }
};

}  // namespace ovtest

#endif
