#ifndef OV_BENCH_ELASTICITY_H
#define OV_BENCH_ELASTICITY_H

// The stiffness matrix of 3-D linear elasticity on the unit cube meshed with e x e x e trilinear
// bricks (8-node hexahedra, 2 x 2 x 2 Gauss points, three unknowns per node), clamped on the face
// z = 0: symmetric positive definite, 3 e (e + 1)^2 unknowns, up to 81 entries per row. Shared by
// the direct-solver and eigen-solver benchmarks.
//
// Unknown 3 node + c (c = 0, 1, 2: x, y, z) of node ((k - 1)(e + 1) + j)(e + 1) + i, for the grid
// point (i, j, k), 0 <= i, j <= e, 1 <= k <= e. Arrays are zero-based CSR with ascending columns.

#include <array>
#include <cmath>
#include <vector>

namespace ovbench {

struct ElasticityCsr {
  int n = 0;
  std::vector<int> rowStart, colIndex;
  std::vector<double> values;
};

// The 24 x 24 stiffness of one brick of side h (row-major; unknown 3 l + c of local node l, whose
// corner offsets are the bits of l: x = l & 1, y = (l >> 1) & 1, z = (l >> 2) & 1).
inline std::array<double, 576> BrickStiffness(double h, double young, double poisson) {
  const double lambda = young * poisson / ((1 + poisson) * (1 - 2 * poisson));
  const double mu = young / (2 * (1 + poisson));
  double D[6][6] = {};
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) D[a][b] = lambda;
    D[a][a] = lambda + 2 * mu;
    D[a + 3][a + 3] = mu;
  }
  std::array<double, 576> K{};
  const double g = 1.0 / std::sqrt(3.0);
  for (int q = 0; q < 8; ++q) {
    const double xi[3] = {(q & 1) ? g : -g, (q & 2) ? g : -g, (q & 4) ? g : -g};
    double dN[8][3];  // derivatives in x, y, z
    for (int l = 0; l < 8; ++l) {
      const double s[3] = {(l & 1) ? 1.0 : -1.0, (l & 2) ? 1.0 : -1.0, (l & 4) ? 1.0 : -1.0};
      for (int d = 0; d < 3; ++d) {
        double v = s[d] / 8.0;
        for (int o = 0; o < 3; ++o)
          if (o != d) v *= 1 + s[o] * xi[o];
        dN[l][d] = v * 2.0 / h;
      }
    }
    double B[6][24] = {};
    for (int l = 0; l < 8; ++l) {
      B[0][3 * l] = dN[l][0];
      B[1][3 * l + 1] = dN[l][1];
      B[2][3 * l + 2] = dN[l][2];
      B[3][3 * l] = dN[l][1];
      B[3][3 * l + 1] = dN[l][0];
      B[4][3 * l + 1] = dN[l][2];
      B[4][3 * l + 2] = dN[l][1];
      B[5][3 * l] = dN[l][2];
      B[5][3 * l + 2] = dN[l][0];
    }
    const double weight = std::pow(h / 2, 3);
    double DB[6][24] = {};
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 24; ++c)
        for (int m = 0; m < 6; ++m) DB[r][c] += D[r][m] * B[m][c];
    for (int r = 0; r < 24; ++r)
      for (int c = 0; c < 24; ++c) {
        double v = 0;
        for (int m = 0; m < 6; ++m) v += B[m][r] * DB[m][c];
        K[r * 24 + c] += weight * v;
      }
  }
  return K;
}

inline ElasticityCsr Elasticity3D(int e, double young = 1.0, double poisson = 0.3) {
  const int p = e + 1;  // grid points per side
  const int nodes = p * p * e;
  auto nodeOf = [p](int i, int j, int k) { return ((k - 1) * p + j) * p + i; };
  ElasticityCsr A;
  A.n = 3 * nodes;
  // The neighbour nodes of each node in ascending order, and for each of the 27 offsets the slot
  // of that neighbour in the node's row (-1 when it is outside the mesh or clamped).
  std::vector<int> slot(static_cast<size_t>(nodes) * 27, -1);
  std::vector<int> neighbours(nodes, 0);
  for (int k = 1; k <= e; ++k)
    for (int j = 0; j < p; ++j)
      for (int i = 0; i < p; ++i) {
        const int a = nodeOf(i, j, k);
        int count = 0;
        for (int dk = -1; dk <= 1; ++dk)
          for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
              const int ii = i + di, jj = j + dj, kk = k + dk;
              if (ii < 0 || ii >= p || jj < 0 || jj >= p || kk < 1 || kk > e) continue;
              slot[static_cast<size_t>(a) * 27 + (dk + 1) * 9 + (dj + 1) * 3 + (di + 1)] = count++;
            }
        neighbours[a] = count;
      }
  A.rowStart.resize(A.n + 1);
  A.rowStart[0] = 0;
  for (int a = 0; a < nodes; ++a)
    for (int c = 0; c < 3; ++c) A.rowStart[3 * a + c + 1] = A.rowStart[3 * a + c] + 3 * neighbours[a];
  A.colIndex.resize(A.rowStart[A.n]);
  A.values.assign(A.rowStart[A.n], 0.0);
  for (int k = 1; k <= e; ++k)
    for (int j = 0; j < p; ++j)
      for (int i = 0; i < p; ++i) {
        const int a = nodeOf(i, j, k);
        for (int o = 0; o < 27; ++o) {
          const int s = slot[static_cast<size_t>(a) * 27 + o];
          if (s < 0) continue;
          const int b = nodeOf(i + o % 3 - 1, j + (o / 3) % 3 - 1, k + o / 9 - 1);
          for (int c = 0; c < 3; ++c)
            for (int c2 = 0; c2 < 3; ++c2) A.colIndex[A.rowStart[3 * a + c] + 3 * s + c2] = 3 * b + c2;
        }
      }
  const std::array<double, 576> K = BrickStiffness(1.0 / e, young, poisson);
  for (int ek = 0; ek < e; ++ek)
    for (int ej = 0; ej < e; ++ej)
      for (int ei = 0; ei < e; ++ei)
        for (int la = 0; la < 8; ++la) {
          const int ka = ek + (la >> 2);
          if (ka < 1) continue;  // clamped
          const int ia = ei + (la & 1), ja = ej + ((la >> 1) & 1);
          const int a = nodeOf(ia, ja, ka);
          for (int lb = 0; lb < 8; ++lb) {
            const int kb = ek + (lb >> 2);
            if (kb < 1) continue;
            const int ib = ei + (lb & 1), jb = ej + ((lb >> 1) & 1);
            const int o = (kb - ka + 1) * 9 + (jb - ja + 1) * 3 + (ib - ia + 1);
            const int s = slot[static_cast<size_t>(a) * 27 + o];
            for (int c = 0; c < 3; ++c)
              for (int c2 = 0; c2 < 3; ++c2)
                A.values[A.rowStart[3 * a + c] + 3 * s + c2] += K[(3 * la + c) * 24 + 3 * lb + c2];
          }
        }
  return A;
}

// The upper triangle (diagonal included) of a symmetric CSR matrix, zero-based.
inline ElasticityCsr UpperTriangle(const ElasticityCsr& A) {
  ElasticityCsr U;
  U.n = A.n;
  U.rowStart.assign(1, 0);
  for (int r = 0; r < A.n; ++r) {
    for (int k = A.rowStart[r]; k < A.rowStart[r + 1]; ++k)
      if (A.colIndex[k] >= r) {
        U.colIndex.push_back(A.colIndex[k]);
        U.values.push_back(A.values[k]);
      }
    U.rowStart.push_back(static_cast<int>(U.colIndex.size()));
  }
  return U;
}

// The same arrays one-based (row starts and columns + 1), as PARDISO reads them.
inline ElasticityCsr OneBased(ElasticityCsr A) {
  for (int& v : A.rowStart) ++v;
  for (int& v : A.colIndex) ++v;
  return A;
}

}  // namespace ovbench

#endif
