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
#include "support/ovtest_stream_capture.h"

namespace ovtest {

using Core = ORVANE::Matrix::OvCSRMatrixCore<double, int>;
using Vec = ORVANE::Matrix::OvVectorCore<double>;
using Dense = std::vector<std::vector<double>>;

// Zero-based CSR arrays; rows keep the order in which their entries were added.
struct Csr {
  int rows = 0, cols = 0;
  std::vector<int> rowPtr{0};
  std::vector<int> col;
  std::vector<double> val;
  int nnz() const { return static_cast<int>(col.size()); }
  void EndRow() { rowPtr.push_back(nnz()); }
  void Add(int c, double v) {
    col.push_back(c);
    val.push_back(v);
  }
  Core ToCore() const { return Core(rows, cols, nnz(), rowPtr.data(), col.data(), val.data()); }
  Dense ToDense() const {
    Dense d(rows, std::vector<double>(cols, 0.0));
    for (int i = 0; i < rows; ++i)
      for (int p = rowPtr[i]; p < rowPtr[i + 1]; ++p) d[i][col[p]] += val[p];
    return d;
  }
};

// The nonzero entries of a dense matrix (plus every diagonal entry when keepDiagonal is set).
inline Csr FromDense(const Dense& a, bool keepDiagonal = false) {
  Csr m;
  m.rows = static_cast<int>(a.size());
  m.cols = m.rows ? static_cast<int>(a[0].size()) : 0;
  for (int i = 0; i < m.rows; ++i) {
    for (int j = 0; j < m.cols; ++j)
      if (a[i][j] != 0.0 || (keepDiagonal && i == j)) m.Add(j, a[i][j]);
    m.EndRow();
  }
  return m;
}

// The same matrix with every row's entries stored in reverse column order.
inline Csr Reversed(const Csr& a) {
  Csr m;
  m.rows = a.rows;
  m.cols = a.cols;
  for (int i = 0; i < a.rows; ++i) {
    for (int p = a.rowPtr[i + 1] - 1; p >= a.rowPtr[i]; --p) m.Add(a.col[p], a.val[p]);
    m.EndRow();
  }
  return m;
}

inline Csr Tridiag(int n, double lower, double diag, double upper) {
  Dense a(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) {
    a[i][i] = diag;
    if (i > 0) a[i][i - 1] = lower;
    if (i + 1 < n) a[i][i + 1] = upper;
  }
  return FromDense(a);
}

// The five-point Laplacian on an m x m grid (m * m unknowns), rows in ascending column order.
inline Csr Laplacian2D(int m) {
  Csr a;
  a.rows = a.cols = m * m;
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < m; ++x) {
      const int i = y * m + x;
      if (y > 0) a.Add(i - m, -1.0);
      if (x > 0) a.Add(i - 1, -1.0);
      a.Add(i, 4.0);
      if (x + 1 < m) a.Add(i + 1, -1.0);
      if (y + 1 < m) a.Add(i + m, -1.0);
      a.EndRow();
    }
  return a;
}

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

// Captures std::cout for the lifetime of the object and restores its buffer and format.
using CoutCapture = ::ovtest::StreamCapture;

}  // namespace ovtest

#endif
