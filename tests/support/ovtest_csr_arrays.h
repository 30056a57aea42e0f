#ifndef OV_TESTS_SUPPORT_CSR_ARRAYS_H
#define OV_TESTS_SUPPORT_CSR_ARRAYS_H

// A sparse matrix as plain zero-based CSR arrays, built row by row, with the dense references
// the tests compare the library against. It includes no library header: the library's objects
// are made from the arrays with As<Matrix>() (OvCSRMatrix, OvCSRMatrixCore, ...) and
// Triplets<Triplet>() (Eigen::Triplet, ...).

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace ovtest {

using DenseRows = std::vector<std::vector<double>>;

struct CsrArrays {
  int rows = 0;  // the rows closed so far
  int cols = 0;
  std::vector<int> rowStart{0};
  std::vector<int> colIndex;
  std::vector<double> values;
  // A chosen solution x* and b = A x*; both empty unless set (the model problems set them).
  std::vector<double> solution;
  std::vector<double> rhs;

  int nnz() const { return static_cast<int>(colIndex.size()); }

  // Appends an entry to the open row.
  void Add(int col, double value) {
    colIndex.push_back(col);
    values.push_back(value);
  }
  // Closes the open row.
  void EndRow() {
    rowStart.push_back(nnz());
    ++rows;
  }
  // Appends a whole row, entries in the given order.
  void AddRow(const std::vector<int>& cols, const std::vector<double>& vals) {
    for (std::size_t k = 0; k < cols.size(); ++k) Add(cols[k], vals[k]);
    EndRow();
  }

  // The library object holding these arrays: any type constructed as
  // M(rows, cols, nnz, rowStart, colIndex, values).
  template <class M>
  M As() const {
    return M(rows, cols, nnz(), rowStart.data(), colIndex.data(), values.data());
  }
  // The entries as (row, column, value) records of type Triplet, row by row.
  template <class Triplet>
  std::vector<Triplet> Triplets() const {
    std::vector<Triplet> t;
    t.reserve(values.size());
    for (int i = 0; i < rows; ++i)
      for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) t.emplace_back(i, colIndex[p], values[p]);
    return t;
  }

  // The same matrix with every row start and column index raised by one.
  CsrArrays OneBased() const {
    CsrArrays r = *this;
    for (int& s : r.rowStart) ++s;
    for (int& c : r.colIndex) ++c;
    return r;
  }
  // Row-major dense picture: entry (i, j) at i * cols + j; repeated entries are summed.
  std::vector<double> Dense() const {
    std::vector<double> d(static_cast<std::size_t>(rows) * cols, 0.0);
    for (int i = 0; i < rows; ++i)
      for (int p = rowStart[i]; p < rowStart[i + 1]; ++p)
        d[static_cast<std::size_t>(i) * cols + colIndex[p]] += values[p];
    return d;
  }
  DenseRows ToDense() const {
    DenseRows d(rows, std::vector<double>(cols, 0.0));
    for (int i = 0; i < rows; ++i)
      for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) d[i][colIndex[p]] += values[p];
    return d;
  }

  // A x, each row summed in stored order from 0.
  std::vector<double> Times(const double* x) const {
    std::vector<double> y(rows, 0.0);
    for (int i = 0; i < rows; ++i)
      for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) y[i] += values[p] * x[colIndex[p]];
    return y;
  }
  std::vector<double> Times(const std::vector<double>& x) const { return Times(x.data()); }

  // Makes x the chosen solution and b = A x.
  void SetSolution(std::vector<double> x) {
    solution = std::move(x);
    rhs = Times(solution);
  }

  // |b - A x| and |b - A x| / |b| from the arrays, independent of the library.
  double Residual(const double* x) const { return std::sqrt(SquaredResidual(x)); }
  double RelativeResidual(const double* x) const {
    double bb = 0.0;
    for (double b : rhs) bb += b * b;
    return std::sqrt(SquaredResidual(x) / bb);
  }
  double SquaredResidual(const double* x) const {
    const std::vector<double> ax = Times(x);
    double rr = 0.0;
    for (int i = 0; i < rows; ++i) rr += (rhs[i] - ax[i]) * (rhs[i] - ax[i]);
    return rr;
  }
};

// The nonzero entries of a dense matrix, row by row (plus every diagonal entry when keepDiagonal
// is set).
inline CsrArrays FromDense(const DenseRows& a, bool keepDiagonal = false) {
  CsrArrays m;
  m.cols = a.empty() ? 0 : static_cast<int>(a[0].size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int j = 0; j < m.cols; ++j)
      if (a[i][j] != 0.0 || (keepDiagonal && static_cast<int>(i) == j)) m.Add(j, a[i][j]);
    m.EndRow();
  }
  return m;
}

// The nonzero entries of a rows x cols matrix given row by row (entry (i, j) at i * cols + j).
inline CsrArrays FromRowMajor(int rows, int cols, const std::vector<double>& rowMajor) {
  CsrArrays m;
  m.cols = cols;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      const double v = rowMajor[static_cast<std::size_t>(i) * cols + j];
      if (v != 0.0) m.Add(j, v);
    }
    m.EndRow();
  }
  return m;
}

// The same matrix with every row's entries stored in reverse order.
inline CsrArrays Reversed(const CsrArrays& a) {
  CsrArrays m;
  m.cols = a.cols;
  for (int i = 0; i < a.rows; ++i) {
    for (int p = a.rowStart[i + 1] - 1; p >= a.rowStart[i]; --p) m.Add(a.colIndex[p], a.values[p]);
    m.EndRow();
  }
  m.solution = a.solution;
  m.rhs = a.rhs;
  return m;
}

}  // namespace ovtest

#endif
