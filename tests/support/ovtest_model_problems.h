#ifndef OV_TESTS_SUPPORT_MODEL_PROBLEMS_H
#define OV_TESTS_SUPPORT_MODEL_PROBLEMS_H

// The model problems of the tests and benchmarks, each with a known solution: the arrays carry a
// chosen x* (SmoothSolution unless said otherwise) and b = A x*. Grids are numbered with x
// fastest (row = (z * m + y) * m + x); rows hold their entries in ascending column order.
//
//   Laplacian2D / Laplacian3D      5- and 7-point Laplacians with Dirichlet boundaries (SPD)
//   ConvectionDiffusion2D / 3D     the same with first-order upwind convection (nonsymmetric)
//   Tridiagonal                    constant bands (lower, diag, upper)
//   SingularLaplacian2D            the grid's graph Laplacian: singular, constants span its kernel
//   ShiftedLaplacian2D             Laplacian2D - shift I: symmetric indefinite for a shift inside
//                                  its spectrum

#include <cmath>
#include <vector>

#include "support/ovtest_csr_arrays.h"

namespace ovtest {

// x*_k = 1 + sin(0.01 (k + 1)): smooth, positive, no two entries alike.
inline std::vector<double> SmoothSolution(int n) {
  std::vector<double> x(n);
  for (int k = 0; k < n; ++k) x[k] = std::sin(0.01 * (k + 1)) + 1.0;
  return x;
}

// -Laplace(u) + cx u_x + cy u_y on an m x m grid, scaled by h^2 with the convection already in
// grid units: 4 + cx + cy on the diagonal, -1 - cx to the left and -1 - cy to the lower
// neighbour, -1 to the right and upper ones.
inline CsrArrays ConvectionDiffusion2D(int m, double cx, double cy = 0.0) {
  CsrArrays a;
  a.cols = m * m;
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < m; ++x) {
      const int row = y * m + x;
      if (y > 0) a.Add(row - m, -1.0 - cy);
      if (x > 0) a.Add(row - 1, -1.0 - cx);
      a.Add(row, 4.0 + (cx + cy));
      if (x + 1 < m) a.Add(row + 1, -1.0);
      if (y + 1 < m) a.Add(row + m, -1.0);
      a.EndRow();
    }
  a.SetSolution(SmoothSolution(a.rows));
  return a;
}

inline CsrArrays Laplacian2D(int m) { return ConvectionDiffusion2D(m, 0.0, 0.0); }

// The 7-point analogue on an m x m x m grid: 6 + cx + cy + cz on the diagonal.
inline CsrArrays ConvectionDiffusion3D(int m, double cx, double cy = 0.0, double cz = 0.0) {
  CsrArrays a;
  a.cols = m * m * m;
  a.rowStart.reserve(static_cast<std::size_t>(a.cols) + 1);
  a.colIndex.reserve(7 * static_cast<std::size_t>(a.cols));
  a.values.reserve(7 * static_cast<std::size_t>(a.cols));
  for (int z = 0; z < m; ++z)
    for (int y = 0; y < m; ++y)
      for (int x = 0; x < m; ++x) {
        const int row = (z * m + y) * m + x;
        if (z > 0) a.Add(row - m * m, -1.0 - cz);
        if (y > 0) a.Add(row - m, -1.0 - cy);
        if (x > 0) a.Add(row - 1, -1.0 - cx);
        a.Add(row, 6.0 + (cx + cy + cz));
        if (x + 1 < m) a.Add(row + 1, -1.0);
        if (y + 1 < m) a.Add(row + m, -1.0);
        if (z + 1 < m) a.Add(row + m * m, -1.0);
        a.EndRow();
      }
  a.SetSolution(SmoothSolution(a.rows));
  return a;
}

inline CsrArrays Laplacian3D(int m) { return ConvectionDiffusion3D(m, 0.0, 0.0, 0.0); }

// n x n with constant bands; a band of zeros is not stored.
inline CsrArrays Tridiagonal(int n, double lower, double diag, double upper) {
  CsrArrays a;
  a.cols = n;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && lower != 0.0) a.Add(i - 1, lower);
    if (diag != 0.0) a.Add(i, diag);
    if (i + 1 < n && upper != 0.0) a.Add(i + 1, upper);
    a.EndRow();
  }
  a.SetSolution(SmoothSolution(n));
  return a;
}

// The graph Laplacian of the m x m grid (each diagonal entry counts the node's neighbours): every
// row sums to zero, so the matrix is symmetric positive semi-definite with the constants as its
// kernel. x* is SmoothSolution less its mean, so b = A x* is consistent and x* is the solution
// orthogonal to the kernel.
inline CsrArrays SingularLaplacian2D(int m) {
  CsrArrays a;
  a.cols = m * m;
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < m; ++x) {
      const int row = y * m + x;
      const int neighbours = (y > 0) + (x > 0) + (x + 1 < m) + (y + 1 < m);
      if (y > 0) a.Add(row - m, -1.0);
      if (x > 0) a.Add(row - 1, -1.0);
      a.Add(row, neighbours);
      if (x + 1 < m) a.Add(row + 1, -1.0);
      if (y + 1 < m) a.Add(row + m, -1.0);
      a.EndRow();
    }
  std::vector<double> x = SmoothSolution(a.rows);
  double mean = 0.0;
  for (double v : x) mean += v;
  mean /= a.rows;
  for (double& v : x) v -= mean;
  a.SetSolution(x);
  return a;
}

// Laplacian2D(m) - shift I. Its eigenvalues are 4 - 2 cos(i pi / (m + 1)) - 2 cos(j pi / (m + 1))
// - shift (i, j = 1..m): a shift between the smallest and the largest that equals none of them
// (not 4, for instance) gives a nonsingular symmetric indefinite matrix.
inline CsrArrays ShiftedLaplacian2D(int m, double shift) {
  CsrArrays a = Laplacian2D(m);
  for (int i = 0; i < a.rows; ++i)
    for (int p = a.rowStart[i]; p < a.rowStart[i + 1]; ++p)
      if (a.colIndex[p] == i) a.values[p] -= shift;
  a.SetSolution(SmoothSolution(a.rows));
  return a;
}

}  // namespace ovtest

#endif
