#ifndef OV_TESTS_PRECOND_TEST_UTIL_H
#define OV_TESTS_PRECOND_TEST_UTIL_H

// Small CSR fixtures and dense references for the preconditioner tests.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "matrixlib/ovcsrmatrixcore.h"
#include "matrixlib/ovvectorcore.h"
#include "support/ovtest_check.h"
#include "support/ovtest_model_problems.h"
#include "support/ovtest_stream_capture.h"
#include "support/ovtest_threads.h"

namespace ovtest {

using Core = ORVANE::Matrix::OvCSRMatrixCore<double, int>;
using Vec = ORVANE::Matrix::OvVectorCore<double>;
using Dense = DenseRows;

// Zero-based CSR arrays; rows keep the order in which their entries were added.
using Csr = CsrArrays;

inline Vec ToVec(const std::vector<double>& v) { return Vec(v.data(), v.size()); }
inline std::vector<double> ToStd(const Vec& v) { return std::vector<double>(v.data(), v.data() + v.size()); }

inline std::vector<double> MatVec(const Dense& a, const std::vector<double>& x) {
  std::vector<double> y(a.size(), 0.0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < x.size(); ++j) y[i] += a[i][j] * x[j];
  return y;
}

// Solves with the lower (j <= i) or upper (j >= i) triangle of a dense matrix; a unit triangle
// takes its diagonal as 1.
inline std::vector<double> TriSolve(const Dense& a, const std::vector<double>& b, bool lower, bool unit) {
  const int n = static_cast<int>(b.size());
  std::vector<double> x(n);
  for (int k = 0; k < n; ++k) {
    const int i = lower ? k : n - 1 - k;
    double s = b[i];
    for (int j = 0; j < n; ++j)
      if (lower ? j < i : j > i) s -= a[i][j] * x[j];
    x[i] = unit ? s : s / a[i][i];
  }
  return x;
}

// Entries of a dense matrix off the diagonal times w.
inline Dense Relaxed(Dense a, double w) {
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < a.size(); ++j)
      if (i != j) a[i][j] *= w;
  return a;
}

}  // namespace ovtest

#endif
