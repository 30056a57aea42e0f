#ifndef OV_TESTS_DIRECT_FIXTURES_H
#define OV_TESTS_DIRECT_FIXTURES_H

// Small matrices of every kind the direct solvers take, held densely and handed out as
// one-based CSR (whole matrix or upper triangle) or as one-based coordinates, with the relative
// residual of a solution computed on the dense matrix.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ovtest {

// Captures what is written to standard output (the C library's printf included) from
// construction until Take.
struct CapturedOutput {
  CapturedOutput() { ::testing::internal::CaptureStdout(); }
  std::string Take() {
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }
};

struct DenseMatrix {
  int n = 0;
  std::vector<double> v;  // row-major
  explicit DenseMatrix(int size = 0) : n(size), v(size_t(size) * size, 0.0) {}
  double& operator()(int i, int j) { return v[size_t(i) * n + j]; }
  double operator()(int i, int j) const { return v[size_t(i) * n + j]; }
};

// One-based CSR arrays.
struct Csr {
  int n = 0;
  std::vector<int> ia, ja;
  std::vector<double> a;
  int nnz() const { return static_cast<int>(a.size()); }
};

// One-based coordinates.
struct Coo {
  int n = 0;
  std::vector<int> irn, jcn;
  std::vector<double> a;
  int nz() const { return static_cast<int>(a.size()); }
};

// Nonzero entries (upper triangle only when `upper`); the diagonal is always stored, zero or not.
inline Csr ToCsr(const DenseMatrix& A, bool upper) {
  Csr c;
  c.n = A.n;
  c.ia.push_back(1);
  for (int i = 0; i < A.n; ++i) {
    for (int j = upper ? i : 0; j < A.n; ++j)
      if (A(i, j) != 0.0 || i == j) {
        c.ja.push_back(j + 1);
        c.a.push_back(A(i, j));
      }
    c.ia.push_back(static_cast<int>(c.a.size()) + 1);
  }
  return c;
}

// Nonzero entries (lower triangle only when `lower`), row by row.
inline Coo ToCoo(const DenseMatrix& A, bool lower) {
  Coo c;
  c.n = A.n;
  for (int i = 0; i < A.n; ++i)
    for (int j = 0; j < (lower ? i + 1 : A.n); ++j)
      if (A(i, j) != 0.0) {
        c.irn.push_back(i + 1);
        c.jcn.push_back(j + 1);
        c.a.push_back(A(i, j));
      }
  return c;
}

// 5-point Laplacian on a g x g grid plus `shift` on the diagonal, with `skew` added above and
// subtracted below the diagonal (a convection term: same pattern, unsymmetric values).
inline DenseMatrix Laplacian2D(int g, double shift = 0.0, double skew = 0.0) {
  DenseMatrix A(g * g);
  for (int y = 0; y < g; ++y)
    for (int x = 0; x < g; ++x) {
      const int i = y * g + x;
      A(i, i) = 4.0 + shift;
      auto link = [&](int j) {
        A(i, j) = -1.0 + (j > i ? skew : -skew);
      };
      if (x > 0) link(i - 1);
      if (x + 1 < g) link(i + 1);
      if (y > 0) link(i - g);
      if (y + 1 < g) link(i + g);
    }
  return A;
}

inline DenseMatrix Spd() { return Laplacian2D(6, 0.1); }

// A saddle-point matrix [K B^T; B 0]: symmetric, indefinite, with a zero diagonal block.
inline DenseMatrix SymmetricIndefinite() {
  const int g = 5, m = 5;
  DenseMatrix K = Laplacian2D(g);
  DenseMatrix A(g * g + m);
  for (int i = 0; i < g * g; ++i)
    for (int j = 0; j < g * g; ++j) A(i, j) = K(i, j);
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < g; ++c) {
      const int col = r * g + c;
      A(g * g + r, col) = A(col, g * g + r) = 1.0 + 0.1 * c;
    }
  return A;
}

inline DenseMatrix StructurallySymmetric() { return Laplacian2D(6, 0.0, 0.4); }

// Unsymmetric pattern too: a one-way coupling from row i to column (i + 7) mod n.
inline DenseMatrix Nonsymmetric() {
  DenseMatrix A = Laplacian2D(6, 0.5, 0.2);
  for (int i = 0; i < A.n; ++i) {
    const int j = (i + 7) % A.n;
    if (A(i, j) == 0.0 && A(j, i) == 0.0) A(i, j) = 0.75;
  }
  return A;
}

// A symmetric matrix whose rows 0 and 1 are equal (and so are columns 0 and 1).
inline DenseMatrix SingularSymmetric() {
  DenseMatrix A = Laplacian2D(3);
  for (int j = 0; j < A.n; ++j) A(1, j) = A(0, j);
  for (int i = 0; i < A.n; ++i) A(i, 1) = A(i, 0);
  return A;
}

inline std::vector<double> RightHandSide(int n) {
  std::vector<double> b(n);
  for (int i = 0; i < n; ++i) b[i] = 1.0 + std::sin(0.7 * i);
  return b;
}

// ||b - A x||_2 / ||b||_2.
inline double RelativeResidual(const DenseMatrix& A, const std::vector<double>& x,
                               const std::vector<double>& b) {
  double r2 = 0, b2 = 0;
  for (int i = 0; i < A.n; ++i) {
    double r = b[i];
    for (int j = 0; j < A.n; ++j) r -= A(i, j) * x[j];
    r2 += r * r;
    b2 += b[i] * b[i];
  }
  return std::sqrt(r2 / b2);
}

}  // namespace ovtest

#endif
