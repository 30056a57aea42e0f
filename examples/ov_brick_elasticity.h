#ifndef OV_EXAMPLES_OV_BRICK_ELASTICITY_H
#define OV_EXAMPLES_OV_BRICK_ELASTICITY_H

// A 3-D linear-elasticity brick for host programs and benchmarks: a cantilever of nx x ny x nz
// trilinear hexahedra (8 nodes, 3 displacements each, 2 x 2 x 2 Gauss points), clamped on the
// face x = 0, with its stiffness K and its consistent mass M assembled into full (both triangles)
// zero-based CSR arrays over the free unknowns. Units are the host's: with mm, N and tonnes
// (E = 210000 N/mm^2, rho = 7.85e-9 t/mm^3) the mass entries are near 1e-9 and the eigenvalues of
// K x = lambda M x (in 1/s^2) near 1e6 to 1e9. Plain C++: no library header is needed.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace ov_brick {

struct Csr {
  int n = 0;
  std::vector<int> rowOffsets, colIdx;  // rowOffsets has n + 1 entries
  std::vector<double> values;
  int nnz() const { return static_cast<int>(values.size()); }
  // y = A x.
  void Multiply(const double* x, double* y) const {
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int p = rowOffsets[i]; p < rowOffsets[i + 1]; ++p) s += values[p] * x[colIdx[p]];
      y[i] = s;
    }
  }
  // The upper triangle (columns at or right of the diagonal), zero-based.
  Csr Upper() const {
    Csr u;
    u.n = n;
    u.rowOffsets.assign(1, 0);
    for (int i = 0; i < n; ++i) {
      for (int p = rowOffsets[i]; p < rowOffsets[i + 1]; ++p)
        if (colIdx[p] >= i) {
          u.colIdx.push_back(colIdx[p]);
          u.values.push_back(values[p]);
        }
      u.rowOffsets.push_back(static_cast<int>(u.values.size()));
    }
    return u;
  }
};

// a A + b B for two matrices of one pattern.
inline Csr Combine(double a, const Csr& A, double b, const Csr& B) {
  Csr c = A;
  for (size_t p = 0; p < c.values.size(); ++p) c.values[p] = a * A.values[p] + b * B.values[p];
  return c;
}

struct Model {
  Csr K, M;  // one pattern
  int nx, ny, nz;
};

struct Material {
  double E = 210000.0;   // N/mm^2
  double nu = 0.3;
  double rho = 7.85e-9;  // t/mm^3
};

namespace detail {

using Mat24 = std::array<std::array<double, 24>, 24>;

// Stiffness and consistent mass of one hx x hy x hz brick.
inline void ElementMatrices(double hx, double hy, double hz, const Material& mat, Mat24& ke, Mat24& me) {
  const int sx[8] = {-1, 1, 1, -1, -1, 1, 1, -1};
  const int sy[8] = {-1, -1, 1, 1, -1, -1, 1, 1};
  const int sz[8] = {-1, -1, -1, -1, 1, 1, 1, 1};
  const double lam = mat.E * mat.nu / ((1 + mat.nu) * (1 - 2 * mat.nu));
  const double mu = mat.E / (2 * (1 + mat.nu));
  double D[6][6] = {};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) D[i][j] = lam;
    D[i][i] = lam + 2 * mu;
    D[i + 3][i + 3] = mu;
  }
  for (auto& r : ke) r.fill(0.0);
  for (auto& r : me) r.fill(0.0);
  const double g = 1.0 / std::sqrt(3.0);
  const double detJ = hx * hy * hz / 8.0;
  for (int gp = 0; gp < 8; ++gp) {
    const double xi = sx[gp] * g, eta = sy[gp] * g, zeta = sz[gp] * g;
    double N[8], dx[8], dy[8], dz[8];
    for (int a = 0; a < 8; ++a) {
      const double fx = 1 + sx[a] * xi, fy = 1 + sy[a] * eta, fz = 1 + sz[a] * zeta;
      N[a] = fx * fy * fz / 8.0;
      dx[a] = sx[a] * fy * fz / 8.0 * 2.0 / hx;
      dy[a] = fx * sy[a] * fz / 8.0 * 2.0 / hy;
      dz[a] = fx * fy * sz[a] / 8.0 * 2.0 / hz;
    }
    double B[6][24] = {};
    for (int a = 0; a < 8; ++a) {
      B[0][3 * a] = dx[a];
      B[1][3 * a + 1] = dy[a];
      B[2][3 * a + 2] = dz[a];
      B[3][3 * a] = dy[a];
      B[3][3 * a + 1] = dx[a];
      B[4][3 * a + 1] = dz[a];
      B[4][3 * a + 2] = dy[a];
      B[5][3 * a] = dz[a];
      B[5][3 * a + 2] = dx[a];
    }
    double DB[6][24];
    for (int i = 0; i < 6; ++i)
      for (int c = 0; c < 24; ++c) {
        double s = 0.0;
        for (int k = 0; k < 6; ++k) s += D[i][k] * B[k][c];
        DB[i][c] = s;
      }
    for (int r = 0; r < 24; ++r)
      for (int c = 0; c < 24; ++c) {
        double s = 0.0;
        for (int k = 0; k < 6; ++k) s += B[k][r] * DB[k][c];
        ke[r][c] += s * detJ;
      }
    for (int a = 0; a < 8; ++a)
      for (int b = 0; b < 8; ++b)
        for (int i = 0; i < 3; ++i) me[3 * a + i][3 * b + i] += mat.rho * N[a] * N[b] * detJ;
  }
}

}  // namespace detail

// The cantilever of nx x ny x nz cubes of side h (mm), clamped at x = 0.
inline Model AssembleBrick(int nx, int ny, int nz, double h = 10.0, const Material& mat = Material()) {
  detail::Mat24 ke, me;
  detail::ElementMatrices(h, h, h, mat, ke, me);
  const int px = nx + 1, py = ny + 1;
  auto node = [&](int i, int j, int l) { return i + px * (j + py * l); };
  const int nodes = px * py * (nz + 1);
  std::vector<int> dof(static_cast<size_t>(3 * nodes), -1);
  int n = 0;
  for (int l = 0; l <= nz; ++l)
    for (int j = 0; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i)
        for (int c = 0; c < 3; ++c) dof[static_cast<size_t>(3 * node(i, j, l) + c)] = n++;
  std::vector<std::vector<std::pair<int, std::pair<double, double>>>> rows(static_cast<size_t>(n));
  const int ox[8] = {0, 1, 1, 0, 0, 1, 1, 0}, oy[8] = {0, 0, 1, 1, 0, 0, 1, 1}, oz[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  for (int l = 0; l < nz; ++l)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        int ed[24];
        for (int a = 0; a < 8; ++a)
          for (int c = 0; c < 3; ++c)
            ed[3 * a + c] = dof[static_cast<size_t>(3 * node(i + ox[a], j + oy[a], l + oz[a]) + c)];
        for (int r = 0; r < 24; ++r) {
          if (ed[r] < 0) continue;
          for (int c = 0; c < 24; ++c)
            if (ed[c] >= 0) rows[static_cast<size_t>(ed[r])].push_back({ed[c], {ke[r][c], me[r][c]}});
        }
      }
  Model m{Csr(), Csr(), nx, ny, nz};
  m.K.n = m.M.n = n;
  m.K.rowOffsets.assign(1, 0);
  for (auto& row : rows) {
    std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t p = 0; p < row.size();) {
      double kv = 0.0, mv = 0.0;
      const int col = row[p].first;
      for (; p < row.size() && row[p].first == col; ++p) {
        kv += row[p].second.first;
        mv += row[p].second.second;
      }
      m.K.colIdx.push_back(col);
      m.K.values.push_back(kv);
      m.M.values.push_back(mv);
    }
    m.K.rowOffsets.push_back(static_cast<int>(m.K.values.size()));
    std::vector<std::pair<int, std::pair<double, double>>>().swap(row);
  }
  m.M.rowOffsets = m.K.rowOffsets;
  m.M.colIdx = m.K.colIdx;
  return m;
}

}  // namespace ov_brick

#endif
