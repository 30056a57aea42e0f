// Example host program: multi-point constraints on a small 3-D solid, reduced by MPC.
//
// Two elastic blocks meshed with trilinear bricks do not match at their interface: block A,
// [0,2] x [0,1] x [0,1] with 4 x 2 x 2 bricks, and block B, [2,3] x [0,1] x [0,1] with 2 x 3 x 3
// bricks. The host writes everything it constrains as constraint rows sum c u(d) = g:
//   - the face x = 0 of A clamped (one-term rows),
//   - every node of B on x = 2 tied to A's face by bilinear interpolation,
//   - the face x = 3 of B linked rigidly to a reference node (three translations and three
//     rotations) that carries the load; one node's link is written twice,
//   - a closed loop of ties between three nodes on A's top face,
//   - a prescribed vertical displacement of one node of A.
// MPC selects slaves, masters and fixed DOFs; buildTsm expresses the slaves through the masters
// (u_s = S^-1 g - Tm u_m); the host forms the reduced stiffness T^T K T, solves it with the
// library's PCG solver, and compares the displacements with a Lagrange-multiplier solve of the
// same model (its own dense complete-pivoting LU, which tolerates the redundant rows).
//
//   ovmpcexample [--form dense|dok] [--order 0|1] [--reorder fast|cm|none|dense-cm] [--preorder]
//                [--ratio R] [--precond NAME|NONE] [--tol T]
//
// It uses only the public headers and libOvMatrixSolver.so.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OvMatrixSolver.h"

using namespace ORVANE::Matrix;

namespace {

using Row = std::vector<std::pair<int, double>>;

struct Options {
  OvMatrixType form = OvMatrixType::Dense;
  EliminationOrder order = EliminationOrder::FirstColumn;
  std::string reorder = "none";
  bool preOrder = false;
  double ratio = -1.0;  // below 0: the density of S decides (sparse LU for a sparse S)
  std::string precond = "JACOBI";
  double tol = 1e-12;
};

void Usage() {
  std::cout << "usage: ovmpcexample [--form dense|dok] [--order 0|1] [--reorder fast|cm|none|dense-cm] "
               "[--preorder] [--ratio R] [--precond JACOBI|SGS|SSOR|IDENTITY|NONE] [--tol T]"
            << std::endl;
}

bool ParseOptions(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--form" && hasValue) {
      const std::string v = argv[++i];
      if (v != "dense" && v != "dok") return false;
      opt.form = v == "dense" ? OvMatrixType::Dense : OvMatrixType::DictionaryOfKeys;
    } else if (arg == "--order" && hasValue) {
      opt.order = static_cast<EliminationOrder>(std::atoi(argv[++i]));
    } else if (arg == "--reorder" && hasValue) {
      opt.reorder = argv[++i];
      if (opt.reorder != "fast" && opt.reorder != "cm" && opt.reorder != "none" && opt.reorder != "dense-cm")
        return false;
    } else if (arg == "--preorder") {
      opt.preOrder = true;
    } else if (arg == "--ratio" && hasValue) {
      opt.ratio = std::atof(argv[++i]);
    } else if (arg == "--precond" && hasValue) {
      opt.precond = argv[++i];
    } else if (arg == "--tol" && hasValue) {
      opt.tol = std::atof(argv[++i]);
    } else {
      return false;
    }
  }
  return true;
}

// ---- the model --------------------------------------------------------------------------------

struct Block {
  double x0, x1;
  int nx, ny, nz;
  int firstNode;
  int Node(int i, int j, int k) const { return firstNode + (k * (ny + 1) + j) * (nx + 1) + i; }
  int Nodes() const { return (nx + 1) * (ny + 1) * (nz + 1); }
  std::array<double, 3> X(int i, int j, int k) const {
    return {x0 + (x1 - x0) * i / nx, static_cast<double>(j) / ny, static_cast<double>(k) / nz};
  }
};

struct Model {
  Block A{0.0, 2.0, 4, 2, 2, 0};
  Block B{2.0, 3.0, 2, 3, 3, 0};
  int refNode = 0;  // the reference node's six DOFs come after all solid DOFs
  int dofs = 0;
  std::map<std::pair<int, int>, double> K;  // assembled stiffness, (row, column) -> value
  std::vector<double> f;
  std::vector<Row> rows;
  std::vector<double> g;

  static int Dof(int node, int k) { return 3 * node + k; }
  int RefDof(int k) const { return 3 * refNode + k; }  // 0..2 translations, 3..5 rotations

  void AddRow(Row row, double value) {
    Row kept;
    for (const auto& term : row)
      if (term.second != 0.0) kept.push_back(term);
    rows.push_back(kept);
    g.push_back(value);
  }
};

// Stiffness of one trilinear brick of isotropic material (2 x 2 x 2 Gauss points).
std::array<std::array<double, 24>, 24> BrickStiffness(const std::array<std::array<double, 3>, 8>& x, double E,
                                                        double nu) {
  static const int s[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  const double lam = E * nu / ((1 + nu) * (1 - 2 * nu)), mu = E / (2 * (1 + nu));
  double D[6][6] = {};
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) D[a][b] = lam;
    D[a][a] = lam + 2 * mu;
    D[a + 3][a + 3] = mu;
  }
  std::array<std::array<double, 24>, 24> Ke{};
  const double gp = 1.0 / std::sqrt(3.0);
  for (int q = 0; q < 8; ++q) {
    const double xi[3] = {s[q][0] * gp, s[q][1] * gp, s[q][2] * gp};
    double dN[8][3];
    for (int n = 0; n < 8; ++n)
      for (int d = 0; d < 3; ++d) {
        double v = 0.125 * s[n][d];
        for (int e = 0; e < 3; ++e)
          if (e != d) v *= 1 + s[n][e] * xi[e];
        dN[n][d] = v;
      }
    double J[3][3] = {};
    for (int n = 0; n < 8; ++n)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) J[a][b] += dN[n][a] * x[n][b];
    const double det = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
                       J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
                       J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
    double Ji[3][3];
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        const int a1 = (b + 1) % 3, a2 = (b + 2) % 3, b1 = (a + 1) % 3, b2 = (a + 2) % 3;
        Ji[a][b] = (J[a1][b1] * J[a2][b2] - J[a1][b2] * J[a2][b1]) / det;
      }
    double Bm[6][24] = {};
    for (int n = 0; n < 8; ++n) {
      double g[3];
      for (int a = 0; a < 3; ++a) g[a] = Ji[a][0] * dN[n][0] + Ji[a][1] * dN[n][1] + Ji[a][2] * dN[n][2];
      for (int a = 0; a < 3; ++a) Bm[a][3 * n + a] = g[a];
      Bm[3][3 * n + 0] = g[1], Bm[3][3 * n + 1] = g[0];
      Bm[4][3 * n + 1] = g[2], Bm[4][3 * n + 2] = g[1];
      Bm[5][3 * n + 0] = g[2], Bm[5][3 * n + 2] = g[0];
    }
    for (int i = 0; i < 24; ++i)
      for (int j = 0; j < 24; ++j) {
        double v = 0.0;
        for (int a = 0; a < 6; ++a)
          for (int b = 0; b < 6; ++b) v += Bm[a][i] * D[a][b] * Bm[b][j];
        Ke[i][j] += v * det;
      }
  }
  return Ke;
}

void AssembleBlock(Model& m, const Block& b) {
  static const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                   {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (int k = 0; k < b.nz; ++k)
    for (int j = 0; j < b.ny; ++j)
      for (int i = 0; i < b.nx; ++i) {
        std::array<std::array<double, 3>, 8> x;
        std::array<int, 8> node;
        for (int n = 0; n < 8; ++n) {
          x[n] = b.X(i + corner[n][0], j + corner[n][1], k + corner[n][2]);
          node[n] = b.Node(i + corner[n][0], j + corner[n][1], k + corner[n][2]);
        }
        const auto Ke = BrickStiffness(x, 1000.0, 0.3);
        for (int p = 0; p < 24; ++p)
          for (int q = 0; q < 24; ++q) m.K[{Model::Dof(node[p / 3], p % 3), Model::Dof(node[q / 3], q % 3)}] += Ke[p][q];
      }
}

Model BuildModel() {
  Model m;
  m.B.firstNode = m.A.Nodes();
  m.refNode = m.A.Nodes() + m.B.Nodes();
  m.dofs = 3 * m.refNode + 6;
  AssembleBlock(m, m.A);
  AssembleBlock(m, m.B);
  m.f.assign(static_cast<size_t>(m.dofs), 0.0);
  m.f[static_cast<size_t>(m.RefDof(2))] = -1.0;  // vertical force at the reference node
  m.f[static_cast<size_t>(m.RefDof(3))] = 0.2;   // torque about the x axis

  const Block& A = m.A;
  const Block& B = m.B;
  // Clamp x = 0 of A.
  for (int k = 0; k <= A.nz; ++k)
    for (int j = 0; j <= A.ny; ++j)
      for (int d = 0; d < 3; ++d) m.AddRow({{Model::Dof(A.Node(0, j, k), d), 1.0}}, 0.0);
  // Tie B's face x = 2 to A's face x = 2: u_B = sum of A's bilinear shape functions times u_A.
  for (int k = 0; k <= B.nz; ++k)
    for (int j = 0; j <= B.ny; ++j) {
      const auto xb = B.X(0, j, k);
      const double sy = xb[1] * A.ny, sz = xb[2] * A.nz;
      const int ey = std::min(static_cast<int>(sy), A.ny - 1), ez = std::min(static_cast<int>(sz), A.nz - 1);
      const double ty = sy - ey, tz = sz - ez;
      const std::array<std::pair<int, double>, 4> face{{{A.Node(A.nx, ey, ez), (1 - ty) * (1 - tz)},
                                                         {A.Node(A.nx, ey + 1, ez), ty * (1 - tz)},
                                                         {A.Node(A.nx, ey, ez + 1), (1 - ty) * tz},
                                                         {A.Node(A.nx, ey + 1, ez + 1), ty * tz}}};
      for (int d = 0; d < 3; ++d) {
        Row row{{Model::Dof(B.Node(0, j, k), d), 1.0}};
        for (const auto& [node, w] : face) row.push_back({Model::Dof(node, d), -w});
        m.AddRow(row, 0.0);
      }
    }
  // Rigid link of B's face x = 3 to the reference node at (3.5, 0.5, 0.5):
  // u_s = u_R + theta_R x (x_s - x_R); node (1, 1)'s link written twice.
  const std::array<double, 3> xr{3.5, 0.5, 0.5};
  const auto link = [&](int j, int k) {
    const auto xs = B.X(B.nx, j, k);
    const double r[3] = {xs[0] - xr[0], xs[1] - xr[1], xs[2] - xr[2]};
    const int s = B.Node(B.nx, j, k);
    // (theta x r)_d: x: ty rz - tz ry, y: tz rx - tx rz, z: tx ry - ty rx.
    m.AddRow({{Model::Dof(s, 0), 1.0}, {m.RefDof(0), -1.0}, {m.RefDof(4), -r[2]}, {m.RefDof(5), r[1]}}, 0.0);
    m.AddRow({{Model::Dof(s, 1), 1.0}, {m.RefDof(1), -1.0}, {m.RefDof(5), -r[0]}, {m.RefDof(3), r[2]}}, 0.0);
    m.AddRow({{Model::Dof(s, 2), 1.0}, {m.RefDof(2), -1.0}, {m.RefDof(3), -r[1]}, {m.RefDof(4), r[0]}}, 0.0);
  };
  for (int k = 0; k <= B.nz; ++k)
    for (int j = 0; j <= B.ny; ++j) link(j, k);
  link(1, 1);
  // Closed loop of ties: equal vertical displacement of three nodes on A's top face.
  const int p = A.Node(1, 0, A.nz), q = A.Node(2, 1, A.nz), r = A.Node(1, 2, A.nz);
  m.AddRow({{Model::Dof(p, 2), 1.0}, {Model::Dof(q, 2), -1.0}}, 0.0);
  m.AddRow({{Model::Dof(q, 2), 1.0}, {Model::Dof(r, 2), -1.0}}, 0.0);
  m.AddRow({{Model::Dof(r, 2), 1.0}, {Model::Dof(p, 2), -1.0}}, 0.0);
  // Prescribed vertical displacement of a node on A's top face.
  m.AddRow({{Model::Dof(A.Node(3, 1, A.nz), 2), 1.0}}, -0.002);
  return m;
}

// ---- the reduction ------------------------------------------------------------------------------

// u = T q + u0: T as rows of (free position, weight), q over the free DOFs.
struct Transformation {
  std::vector<std::vector<std::pair<int, double>>> T;
  std::vector<double> u0;
  std::vector<int> free;  // DOF of each free position
};

bool Reduce(const Model& model, const Options& opt, Transformation& tr) {
  MPC<double, int> mpc(model.rows, model.g, opt.form, {});
  if (opt.reorder == "dense-cm") {
    if (opt.form != OvMatrixType::Dense) {
      std::cout << "the dense Cuthill-McKee reorder needs --form dense" << std::endl;
      return false;
    }
    mpc.CuthillMckeeForDense(ReorderType::AsComputed);
  } else {
    mpc.applyReorder(opt.reorder == "fast" ? MPCReorderMethod::FastReorder
                     : opt.reorder == "cm" ? MPCReorderMethod::CuthillMckeeReorder
                                           : MPCReorderMethod::NoReorder);
  }
  const int status = mpc.MasterSlaveSelection(opt.preOrder, opt.order);
  if (status != OvStatus::Success) {
    std::cout << "master/slave selection failed with status " << status << std::endl;
    return false;
  }
  std::vector<Row> reduced;
  std::vector<double> rhs;
  mpc.RebuildCoeffMatrix(reduced, rhs);
  const std::vector<int> slaves = mpc.getSlaveDof(), masters = mpc.getMasterDof(), spc = mpc.getSPCDof();
  std::cout << "constraint rows " << model.rows.size() << ": slaves " << slaves.size() << ", masters "
            << masters.size() << ", fixed DOFs " << spc.size() << ", reduced rows " << reduced.size() << std::endl;

  // Slave rows give S (slaves x slaves) and B (slaves x masters); one-term rows fix their DOF.
  std::map<int, int> slavePos, masterPos;
  for (int s : slaves) slavePos[s] = static_cast<int>(slavePos.size());
  const std::set<int> fixedSet(spc.begin(), spc.end());
  std::map<int, double> fixedValue;
  std::vector<int> slaveRowRhsIndex;
  const int ns = static_cast<int>(slaves.size());
  std::vector<double> S(static_cast<size_t>(ns) * ns, 0.0), gs(static_cast<size_t>(ns), 0.0);
  std::vector<std::vector<std::pair<int, double>>> masterTerms(static_cast<size_t>(ns));
  int slaveRows = 0, nnzS = 0;
  for (size_t k = 0; k < reduced.size(); ++k) {
    const Row& row = reduced[k];
    if (row.size() == 1 && fixedSet.count(row[0].first)) {
      fixedValue[row[0].first] = rhs[k] / row[0].second;
      continue;
    }
    const int rowPos = slaveRows++;
    if (rowPos >= ns) {
      std::cout << "more slave rows than slaves" << std::endl;
      return false;
    }
    gs[static_cast<size_t>(rowPos)] = rhs[k];
    for (const auto& [dof, c] : row) {
      if (slavePos.count(dof)) {
        S[static_cast<size_t>(rowPos) + static_cast<size_t>(slavePos[dof]) * ns] += c;
        ++nnzS;
      } else if (fixedSet.count(dof)) {
        std::cout << "a reduced row still holds the fixed DOF " << dof << std::endl;
        return false;
      } else {
        if (!masterPos.count(dof)) masterPos[dof] = static_cast<int>(masterPos.size());
        masterTerms[static_cast<size_t>(rowPos)].push_back({masterPos[dof], c});
      }
    }
  }
  const int nm = static_cast<int>(masterPos.size());
  std::vector<double> Bm(static_cast<size_t>(ns) * nm, 0.0), Tm(static_cast<size_t>(ns) * nm, 0.0);
  int nnzB = 0;
  for (int i = 0; i < ns; ++i)
    for (const auto& [mp, c] : masterTerms[static_cast<size_t>(i)]) {
      Bm[static_cast<size_t>(i) + static_cast<size_t>(mp) * ns] += c;
      ++nnzB;
    }
  const double ratio = opt.ratio >= 0.0 ? opt.ratio : static_cast<double>(nnzS) / (static_cast<double>(ns) * ns);
  mpc.buildTsm(Bm, ratio, nnzB, nnzS, ns, nm, S, Tm);  // S now holds S^-1
  std::cout << "transformation: " << ns << " slaves through " << nm << " masters ("
            << (ratio < 1.0 && ns > 10 ? "sparse" : "dense") << " LU)" << std::endl;

  // u_s = S^-1 g_s - Tm u_m; every DOF that is neither slave nor fixed is free.
  tr.T.assign(static_cast<size_t>(model.dofs), {});
  tr.u0.assign(static_cast<size_t>(model.dofs), 0.0);
  tr.free.clear();
  std::map<int, int> freePos;
  for (int d = 0; d < model.dofs; ++d)
    if (!slavePos.count(d) && !fixedSet.count(d)) {
      freePos[d] = static_cast<int>(tr.free.size());
      tr.free.push_back(d);
      tr.T[static_cast<size_t>(d)].push_back({freePos[d], 1.0});
    }
  for (const auto& [d, v] : fixedValue) tr.u0[static_cast<size_t>(d)] = v;
  std::map<int, int> masterDof;  // master position -> DOF
  for (const auto& [dof, mp] : masterPos) masterDof[mp] = dof;
  for (const auto& [s, sp] : slavePos) {
    double offset = 0.0;
    for (int k = 0; k < ns; ++k) offset += S[static_cast<size_t>(sp) + static_cast<size_t>(k) * ns] * gs[static_cast<size_t>(k)];
    tr.u0[static_cast<size_t>(s)] = offset;
    for (int mp = 0; mp < nm; ++mp) {
      const double w = -Tm[static_cast<size_t>(sp) + static_cast<size_t>(mp) * ns];
      if (w != 0.0) tr.T[static_cast<size_t>(s)].push_back({freePos.at(masterDof[mp]), w});
    }
  }
  return true;
}

// ---- the Lagrange-multiplier reference ------------------------------------------------------------

// Solves A x = b by Gaussian elimination with complete pivoting; pivots below a relative
// threshold end the elimination and the remaining unknowns are set to zero (consistent systems
// with redundant rows).
std::vector<double> CompletePivotingSolve(std::vector<double> A, std::vector<double> b, int n) {
  std::vector<int> col(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) col[static_cast<size_t>(i)] = i;
  auto at = [&](int i, int j) -> double& { return A[static_cast<size_t>(i) * n + j]; };
  double largest = 0.0;
  for (double v : A) largest = std::max(largest, std::abs(v));
  int rank = 0;
  for (; rank < n; ++rank) {
    int pi = rank, pj = rank;
    for (int i = rank; i < n; ++i)
      for (int j = rank; j < n; ++j)
        if (std::abs(at(i, j)) > std::abs(at(pi, pj))) pi = i, pj = j;
    if (std::abs(at(pi, pj)) <= 1e-11 * largest) break;
    for (int j = 0; j < n; ++j) std::swap(at(rank, j), at(pi, j));
    std::swap(b[static_cast<size_t>(rank)], b[static_cast<size_t>(pi)]);
    for (int i = 0; i < n; ++i) std::swap(at(i, rank), at(i, pj));
    std::swap(col[static_cast<size_t>(rank)], col[static_cast<size_t>(pj)]);
    for (int i = rank + 1; i < n; ++i) {
      const double f = at(i, rank) / at(rank, rank);
      if (f == 0.0) continue;
      for (int j = rank; j < n; ++j) at(i, j) -= f * at(rank, j);
      b[static_cast<size_t>(i)] -= f * b[static_cast<size_t>(rank)];
    }
  }
  std::vector<double> y(static_cast<size_t>(n), 0.0);
  for (int i = rank - 1; i >= 0; --i) {
    double s = b[static_cast<size_t>(i)];
    for (int j = i + 1; j < rank; ++j) s -= at(i, j) * y[static_cast<size_t>(j)];
    y[static_cast<size_t>(i)] = s / at(i, i);
  }
  std::vector<double> x(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(col[static_cast<size_t>(i)])] = y[static_cast<size_t>(i)];
  return x;
}

std::vector<double> LagrangeSolve(const Model& m) {
  const int n = m.dofs, r = static_cast<int>(m.rows.size()), N = n + r;
  std::vector<double> A(static_cast<size_t>(N) * N, 0.0), b(static_cast<size_t>(N), 0.0);
  for (const auto& [ij, v] : m.K) A[static_cast<size_t>(ij.first) * N + ij.second] += v;
  for (int i = 0; i < r; ++i) {
    for (const auto& [d, c] : m.rows[static_cast<size_t>(i)]) {
      A[static_cast<size_t>(n + i) * N + d] += c;
      A[static_cast<size_t>(d) * N + n + i] += c;
    }
    b[static_cast<size_t>(n + i)] = m.g[static_cast<size_t>(i)];
  }
  for (int d = 0; d < n; ++d) b[static_cast<size_t>(d)] = m.f[static_cast<size_t>(d)];
  std::vector<double> x = CompletePivotingSolve(std::move(A), std::move(b), N);
  x.resize(static_cast<size_t>(n));
  return x;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    Usage();
    return 2;
  }
  const Model model = BuildModel();
  std::cout << "OvMatrixSolver constraint example: two non-matching brick meshes, " << model.dofs << " DOFs"
            << std::endl;

  Transformation tr;
  if (!Reduce(model, opt, tr)) return 1;

  // Reduced system T^T K T q = T^T (f - K u0), assembled through a triplet list.
  const int nq = static_cast<int>(tr.free.size());
  std::vector<double> Ku0(static_cast<size_t>(model.dofs), 0.0);
  for (const auto& [ij, v] : model.K) Ku0[static_cast<size_t>(ij.first)] += v * tr.u0[static_cast<size_t>(ij.second)];
  OvCOOVector<double, int> triplets(nq, nq, 0);
  std::vector<double> fr(static_cast<size_t>(nq), 0.0);
  for (const auto& [ij, v] : model.K)
    for (const auto& [qa, ta] : tr.T[static_cast<size_t>(ij.first)])
      for (const auto& [qb, tb] : tr.T[static_cast<size_t>(ij.second)]) triplets.PushBack({qa, qb, ta * v * tb});
  for (int d = 0; d < model.dofs; ++d)
    for (const auto& [q, t] : tr.T[static_cast<size_t>(d)])
      fr[static_cast<size_t>(q)] += t * (model.f[static_cast<size_t>(d)] - Ku0[static_cast<size_t>(d)]);
  std::vector<int> rowStart, colIndex;
  std::vector<double> values;
  triplets.COO2CSR(0, rowStart, colIndex, values);
  OvCSRMatrix<double, int> Kr(nq, nq, static_cast<int>(values.size()), rowStart.data(), colIndex.data(),
                              values.data());

  OvLinIterSparseFactory<double, int> factory;
  OvLinIterSparseSolver<double, int>* solver = factory.CreateSolver("OVPCG");
  if (opt.precond != "NONE" && opt.precond != "none") {
    OvLinSparsePrecond<double, int>* precond = factory.CreatePrecond(opt.precond);
    if (!precond) {
      std::cout << "unknown preconditioner: " << opt.precond << std::endl;
      return 2;
    }
    solver->SetPreconditioner(precond, false);
  }
  solver->SetTolerance(opt.tol, true);
  OvDenseVector<double> b(fr.data(), static_cast<OvUInt64>(nq));
  OvDenseVector<double> q(static_cast<OvUInt64>(nq), 0.0);
  const int status = solver->OvSolve(Kr, b, q);

  std::vector<double> u(tr.u0);
  const double* qv = q.data();
  for (int d = 0; d < model.dofs; ++d)
    for (const auto& [p, t] : tr.T[static_cast<size_t>(d)]) u[static_cast<size_t>(d)] += t * qv[p];

  const std::vector<double> reference = LagrangeSolve(model);
  double diff = 0.0, scale = 0.0, violation = 0.0;
  for (int d = 0; d < model.dofs; ++d) {
    diff = std::max(diff, std::abs(u[static_cast<size_t>(d)] - reference[static_cast<size_t>(d)]));
    scale = std::max(scale, std::abs(reference[static_cast<size_t>(d)]));
  }
  for (size_t i = 0; i < model.rows.size(); ++i) {
    double lhs = 0.0;
    for (const auto& [d, c] : model.rows[i]) lhs += c * u[static_cast<size_t>(d)];
    violation = std::max(violation, std::abs(lhs - model.g[i]));
  }

  std::cout.unsetf(std::ios::floatfield);
  std::cout.precision(6);
  std::cout << "reduced system: " << nq << " unknowns, " << values.size() << " stored entries; PCG status " << status
            << ", iterations " << solver->GetIterStep() << std::endl;
  std::cout << "reference node displacement (x, y, z): " << u[static_cast<size_t>(model.RefDof(0))] << ", "
            << u[static_cast<size_t>(model.RefDof(1))] << ", " << u[static_cast<size_t>(model.RefDof(2))]
            << "; rotation about x: " << u[static_cast<size_t>(model.RefDof(3))] << std::endl;
  std::cout << "largest constraint violation: " << violation << std::endl;
  std::cout << "largest difference to the Lagrange-multiplier solve: " << diff << " (largest displacement " << scale
            << ")" << std::endl;
  const bool ok = status == OvStatus::Success && diff <= 1e-7 * scale && violation <= 1e-9 * scale;
  std::cout << (ok ? "the reduced solve matches the Lagrange-multiplier solve"
                   : "the reduced solve does NOT match the Lagrange-multiplier solve")
            << std::endl;
  return ok ? 0 : 1;
}
