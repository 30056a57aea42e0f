#ifndef OV_TESTS_FUZZ_FUZZ_SYSTEMS_H
#define OV_TESTS_FUZZ_FUZZ_SYSTEMS_H

// Small linear systems for the preconditioner and solver targets: symmetric positive definite,
// nonsymmetric, indefinite, singular, with zero diagonal entries, and with non-finite values.

#include <cmath>
#include <limits>
#include <vector>

#include "OvCSRMatrix.h"
#include "OvDenseVector.h"
#include "fuzz_input.h"

namespace ovfuzz {

enum class SystemKind { Spd, General, Indefinite, Singular, ZeroDiagonal, NonFinite, Count };

inline const char* KindName(SystemKind k) {
  static const char* names[] = {"spd", "general", "indefinite", "singular", "zero-diagonal", "non-finite"};
  return names[static_cast<int>(k)];
}

struct System {
  SystemKind kind = SystemKind::Spd;
  int n = 0;
  std::vector<double> dense;  // row by row
  ORVANE::Matrix::OvCSRMatrix<double, int> A;
  std::vector<double> b;
};

inline System MakeSystem(Input& in) {
  System s;
  s.kind = static_cast<SystemKind>(in.Range(0, static_cast<int>(SystemKind::Count) - 1));
  s.n = static_cast<int>(in.Range(1, 6));
  const int n = s.n;
  s.dense.assign(static_cast<size_t>(n * n), 0.0);
  auto at = [&](int i, int j) -> double& { return s.dense[static_cast<size_t>(i * n + j)]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (i == j || in.Range(0, 2) == 0) at(i, j) = static_cast<double>(in.Range(-4, 4));
  switch (s.kind) {
    case SystemKind::Spd:  // B^T B + I
    case SystemKind::Indefinite: {
      std::vector<double> m(s.dense.size(), 0.0);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          double sum = 0;
          for (int k = 0; k < n; ++k) sum += s.dense[static_cast<size_t>(k * n + i)] * s.dense[static_cast<size_t>(k * n + j)];
          m[static_cast<size_t>(i * n + j)] = sum + (i == j ? 1.0 : 0.0);
        }
      s.dense = m;
      if (s.kind == SystemKind::Indefinite) at(n - 1, n - 1) = -at(n - 1, n - 1) - 1.0;
      break;
    }
    case SystemKind::General:
      for (int i = 0; i < n; ++i) at(i, i) += 10.0;
      break;
    case SystemKind::Singular: {  // a zero row, or two equal rows
      const int r = static_cast<int>(in.Range(0, n - 1));
      for (int j = 0; j < n; ++j) at(r, j) = (n > 1 && in.Bool()) ? at((r + 1) % n, j) : 0.0;
      break;
    }
    case SystemKind::ZeroDiagonal:
      at(static_cast<int>(in.Range(0, n - 1)), static_cast<int>(in.Range(0, n - 1))) = 0.0;
      for (int i = 0; i < n; ++i)
        if (in.Bool()) at(i, i) = 0.0;
      break;
    default: {
      const double special[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), 1e308, 1e-320};
      at(static_cast<int>(in.Range(0, n - 1)), static_cast<int>(in.Range(0, n - 1))) = special[in.Range(0, 4)];
    }
  }
  // Stored pattern: every nonzero and, for the zero-diagonal kind, sometimes the zero diagonal.
  std::vector<int> outer{0}, inner;
  std::vector<double> values;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double v = at(i, j);
      if (v != 0.0 || (i == j && in.Bool())) {
        inner.push_back(j);
        values.push_back(v);
      }
    }
    outer.push_back(static_cast<int>(inner.size()));
  }
  s.A = ORVANE::Matrix::OvCSRMatrix<double, int>(n, n, static_cast<int>(values.size()), outer.data(),
                                                  inner.data(), values.data());
  s.b.resize(static_cast<size_t>(n));
  for (double& v : s.b) v = static_cast<double>(in.Range(-5, 5));
  if (s.kind == SystemKind::NonFinite && in.Bool()) s.b[0] = std::numeric_limits<double>::quiet_NaN();
  return s;
}

// |b - A x| from the dense picture, in long double.
inline double TrueResidual(const System& s, const std::vector<double>& x) {
  long double sum = 0;
  for (int i = 0; i < s.n; ++i) {
    long double r = s.b[static_cast<size_t>(i)];
    for (int j = 0; j < s.n; ++j) r -= static_cast<long double>(s.dense[static_cast<size_t>(i * s.n + j)]) * x[static_cast<size_t>(j)];
    sum += r * r;
  }
  return static_cast<double>(std::sqrt(sum));
}

// What rounding alone can leave in b - A x when it is evaluated in double: a few units of
// roundoff times || |A| |x| + |b| ||. No double evaluation certifies a residual below it.
inline double ResidualFloor(const System& s, const std::vector<double>& x) {
  long double sum = 0;
  for (int i = 0; i < s.n; ++i) {
    long double t = std::fabs(static_cast<long double>(s.b[static_cast<size_t>(i)]));
    for (int j = 0; j < s.n; ++j)
      t += std::fabs(static_cast<long double>(s.dense[static_cast<size_t>(i * s.n + j)]) * x[static_cast<size_t>(j)]);
    sum += t * t;
  }
  return 1e3 * std::numeric_limits<double>::epsilon() * static_cast<double>(std::sqrt(sum));
}

inline double Norm(const std::vector<double>& v) {
  long double sum = 0;
  for (double d : v) sum += static_cast<long double>(d) * d;
  return static_cast<double>(std::sqrt(sum));
}

}  // namespace ovfuzz

#endif
