#ifndef OV_TESTS_SHELLS_SUPPORT_H
#define OV_TESTS_SHELLS_SUPPORT_H

// Fixtures of the solver-shell tests: small dense and sparse systems, an independent residual,
// and a guard that restores the process-wide thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OvMatrixSolver.h"
#include "support/ovtest_check.h"
#include "support/ovtest_csr_arrays.h"
#include "support/ovtest_param_names.h"
#include "support/ovtest_threads.h"

namespace shelltest {

using ORVANE::Matrix::OvDenseMatrix;
using ORVANE::Matrix::OvDenseVector;

// A dense matrix from values given row by row (the constructor's own order).
inline OvDenseMatrix<double> Dense(OvUInt64 rows, OvUInt64 cols, std::vector<double> rowMajor) {
  return OvDenseMatrix<double>(rowMajor.data(), rows, cols);
}

// |A x - b| / |b| with plain loops over A's column-major storage.
inline double Residual(const OvDenseMatrix<double>& A, const double* x, const std::vector<double>& b) {
  const OvUInt64 m = A.rows(), n = A.cols();
  double r2 = 0, b2 = 0;
  for (OvUInt64 i = 0; i < m; ++i) {
    double s = 0;
    for (OvUInt64 j = 0; j < n; ++j) s += A.data()[i + j * m] * x[j];
    r2 += (s - b[i]) * (s - b[i]);
    b2 += b[i] * b[i];
  }
  return std::sqrt(r2 / b2);
}

// Row-major dense values to the arrays of compressed rows (zero-based, zeros dropped).
using Csr = ::ovtest::CsrArrays;
inline Csr ToCsr(int rows, int cols, const std::vector<double>& rowMajor) {
  return ::ovtest::FromRowMajor(rows, cols, rowMajor);
}
inline ORVANE::Matrix::OvCSRMatrix<double, int> CsrOf(const Csr& c) {
  return c.As<ORVANE::Matrix::OvCSRMatrix<double, int>>();
}
// The transpose's compressed rows are the matrix's compressed columns.
inline ORVANE::Matrix::OvCSCMatrix<double, int> CscOf(int rows, int cols, const std::vector<double>& rowMajor) {
  std::vector<double> t(rowMajor.size());
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) t[j * rows + i] = rowMajor[i * cols + j];
  const Csr c = ToCsr(cols, rows, t);
  return ORVANE::Matrix::OvCSCMatrix<double, int>(rows, cols, c.values.size(), c.rowStart.data(),
                                                  c.colIndex.data(), c.values.data());
}

// y = A x for row-major dense values.
inline std::vector<double> Mult(int rows, int cols, const std::vector<double>& rowMajor, const double* x) {
  std::vector<double> y(rows, 0.0);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) y[i] += rowMajor[i * cols + j] * x[j];
  return y;
}

// The fixtures: SPD, symmetric indefinite and nonsymmetric 4 x 4 matrices, row by row.
inline const std::vector<double>& Spd() {
  static const std::vector<double> a = {4, 1, 0, 1, 1, 5, 2, 0, 0, 2, 6, 1, 1, 0, 1, 3};
  return a;
}
inline const std::vector<double>& SymIndefinite() {
  static const std::vector<double> a = {1, 2, 0, 0, 2, -3, 1, 0, 0, 1, 2, 4, 0, 0, 4, -1};
  return a;
}
inline const std::vector<double>& Nonsymmetric() {
  static const std::vector<double> a = {5, 1, 0, 2, -1, 4, 1, 0, 0, 2, 6, -1, 1, 0, -2, 7};
  return a;
}
inline const std::vector<double>& Rhs4() {
  static const std::vector<double> b = {1, -2, 3, 0.5};
  return b;
}

// Keeps the thread counts as they were.
using ::ovtest::ThreadCountGuard;

}  // namespace shelltest

#endif
