#ifndef OV_TESTS_SOLVERS_SUPPORT_H
#define OV_TESTS_SOLVERS_SUPPORT_H

// Fixtures of the public solver suites: model systems as plain CSR arrays, an independent
// residual, and standard-output capture that restores the stream's state.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "OvMatrixSolver.h"
#include "support/ovtest_check.h"
#include "support/ovtest_stream_capture.h"

namespace ovtest {

using ORVANE::Matrix::OvCSRMatrix;
using ORVANE::Matrix::OvDenseVector;

struct CsrSystem {
  int n = 0;
  std::vector<int> rowStart{0}, colIndex;
  std::vector<double> values, rhs;

  void Add(int col, double v) {
    colIndex.push_back(col);
    values.push_back(v);
  }
  void EndRow() { rowStart.push_back(static_cast<int>(values.size())); }

  OvCSRMatrix<double, int> Matrix() const {
    return OvCSRMatrix<double, int>(n, n, static_cast<int>(values.size()), rowStart.data(), colIndex.data(),
                                    values.data());
  }
  OvDenseVector<double> Rhs() const { return OvDenseVector<double>(rhs); }

  // |b - A x| / |b| from the arrays, independent of the library.
  double RelativeResidual(const OvDenseVector<double>& x) const {
    double rr = 0.0, bb = 0.0;
    for (int i = 0; i < n; ++i) {
      double ax = 0.0;
      for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) ax += values[p] * x.data()[colIndex[p]];
      rr += (rhs[i] - ax) * (rhs[i] - ax);
      bb += rhs[i] * rhs[i];
    }
    return std::sqrt(rr / bb);
  }
};

// Five-point stencil on an m x m grid; convection c adds a first-order upwind term in x, which
// makes the matrix nonsymmetric. The right-hand side is A times a known smooth solution.
inline CsrSystem ConvectionDiffusion2D(int m, double c) {
  CsrSystem s;
  s.n = m * m;
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < m; ++i) {
      const int row = j * m + i;
      if (j > 0) s.Add(row - m, -1.0);
      if (i > 0) s.Add(row - 1, -1.0 - c);
      s.Add(row, 4.0 + c);
      if (i + 1 < m) s.Add(row + 1, -1.0);
      if (j + 1 < m) s.Add(row + m, -1.0);
      s.EndRow();
    }
  }
  std::vector<double> exact(s.n);
  for (int k = 0; k < s.n; ++k) exact[k] = std::sin(0.01 * (k + 1)) + 1.0;
  s.rhs.assign(s.n, 0.0);
  for (int i = 0; i < s.n; ++i)
    for (int p = s.rowStart[i]; p < s.rowStart[i + 1]; ++p) s.rhs[i] += s.values[p] * exact[s.colIndex[p]];
  return s;
}

inline CsrSystem Laplacian2D(int m) { return ConvectionDiffusion2D(m, 0.0); }

using CoutCapture = StreamCapture;  // standard output by default

}  // namespace ovtest

#endif
