// Constraint elimination on models: a frame-like grid with a rigid link (also written twice), a
// tie, a closed loop of ties and prescribed values, reduced by every form, order and reorder,
// gives the displacements of a Lagrange-multiplier solve; and on random consistent systems the
// dense and the dictionary-of-keys forms agree, while an inconsistent right-hand side gives 43 in
// both.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "constraints_support.h"

namespace {

using namespace mpctest;
using Values = std::vector<double>;

// A 4 x 3 grid of nodes with three DOFs each (ux, uy, rotation), DOF 3 * node + k; the stiffness
// couples neighbouring nodes through one SPD 3 x 3 block, plus a small spring to ground.
struct GridModel {
  static constexpr int kNx = 4, kNy = 3, kNodes = kNx * kNy, kDofs = 3 * kNodes;
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(kDofs, kDofs);
  Eigen::VectorXd f = Eigen::VectorXd::Zero(kDofs);
  Rows<> rows;
  Values g;

  static int Dof(int node, int k) { return 3 * node + k; }
  static int Node(int x, int y) { return y * kNx + x; }

  GridModel() {
    Eigen::Matrix3d block;
    block << 2.0, 0.3, 0.1, 0.3, 1.5, 0.2, 0.1, 0.2, 1.0;
    const auto couple = [&](int a, int b) {
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) {
          K(Dof(a, p), Dof(a, q)) += block(p, q);
          K(Dof(b, p), Dof(b, q)) += block(p, q);
          K(Dof(a, p), Dof(b, q)) -= block(p, q);
          K(Dof(b, p), Dof(a, q)) -= block(p, q);
        }
    };
    for (int y = 0; y < kNy; ++y)
      for (int x = 0; x < kNx; ++x) {
        if (x + 1 < kNx) couple(Node(x, y), Node(x + 1, y));
        if (y + 1 < kNy) couple(Node(x, y), Node(x, y + 1));
      }
    K += 0.05 * Eigen::MatrixXd::Identity(kDofs, kDofs);
    for (int d = 0; d < kDofs; ++d) f(d) = std::sin(1.0 + d);

    // Rigid link: nodes 10 and 0 follow node 5 (translation and rotation); node 10's rows twice.
    const int master = Node(1, 1);
    for (int slave : {Node(2, 2), Node(0, 0), Node(2, 2)}) {
      const double dx = (slave % kNx) - (master % kNx), dy = (slave / kNx) - (master / kNx);
      Add({{Dof(slave, 0), 1.0}, {Dof(master, 0), -1.0}, {Dof(master, 2), dy}}, 0.0);
      Add({{Dof(slave, 1), 1.0}, {Dof(master, 1), -1.0}, {Dof(master, 2), -dx}}, 0.0);
      Add({{Dof(slave, 2), 1.0}, {Dof(master, 2), -1.0}}, 0.0);
    }
    // Tie of node 11 to an interpolated point between nodes 7 and 3.
    Add({{Dof(11, 1), 1.0}, {Dof(7, 1), -0.25}, {Dof(3, 1), -0.75}}, 0.0);
    // Closed loop of ties with offsets that add up to zero.
    Add({{Dof(8, 0), 1.0}, {Dof(9, 0), -1.0}}, 0.1);
    Add({{Dof(9, 0), 1.0}, {Dof(4, 0), -1.0}}, 0.2);
    Add({{Dof(4, 0), 1.0}, {Dof(8, 0), -1.0}}, -0.3);
    // Prescribed values, one of them on the rigid link's master.
    Add({{Dof(master, 0), 1.0}}, 0.25);
    Add({{Dof(1, 1), 2.0}}, -0.2);
  }

  void Add(std::vector<std::pair<int, double>> row, double value) {
    rows.push_back(std::move(row));
    g.push_back(value);
  }
};

struct ReductionCase {
  int form;
  EliminationOrder order;
  int reorder;  // 0 fast, 1 Cuthill-McKee on the rows, 2 none, 3 Cuthill-McKee of the dense matrix
  bool preOrder;
};

std::string NameOf(const ReductionCase& c) {
  static const char* reorders[] = {"Fast", "CuthillMckee", "NoReorder", "DenseCuthillMckee"};
  return std::string(FormName(Form(c.form))) + (c.order == EliminationOrder::FirstColumn ? "_First_" : "_Last_") +
         reorders[c.reorder] + (c.preOrder ? "_PreOrder" : "");
}
std::string CaseName(const testing::TestParamInfo<ReductionCase>& info) { return NameOf(info.param); }
void PrintTo(const ReductionCase& c, std::ostream* os) { *os << NameOf(c); }

std::vector<ReductionCase> AllReductions() {
  std::vector<ReductionCase> cases;
  for (int form : {1, 5})
    for (EliminationOrder order : {EliminationOrder::FirstColumn, EliminationOrder::LastColumn})
      for (int reorder = 0; reorder < (form == 1 ? 4 : 3); ++reorder)
        for (bool preOrder : {false, true})
          if (form == 1 || !preOrder) cases.push_back({form, order, reorder, preOrder});
  return cases;
}

class ModelReduction : public testing::TestWithParam<ReductionCase> {};

TEST_P(ModelReduction, GivesTheLagrangeMultiplierDisplacements) {
  const ReductionCase& c = GetParam();
  const GridModel model;
  MPC<double, int> mpc(model.rows, model.g, Form(c.form), {});
  ovtest::StreamCapture capture;
  if (c.reorder == 3)
    mpc.CuthillMckeeForDense(ReorderType::AsComputed);
  else
    mpc.applyReorder(static_cast<MPCReorderMethod>(c.reorder));
  ASSERT_EQ(mpc.MasterSlaveSelection(c.preOrder, c.order), 1);
  const Parametrisation p = Parametrisation::From(mpc);
  const Eigen::VectorXd reduced = ReducedSolve(model.K, model.f, p);
  const Eigen::VectorXd reference = LagrangeSolve(model.K, model.f, model.rows, model.g);
  EXPECT_LT((reduced - reference).cwiseAbs().maxCoeff(), 1e-10);
  EXPECT_NEAR(reduced(GridModel::Dof(5, 0)), 0.25, 1e-14);
  EXPECT_NEAR(reduced(GridModel::Dof(8, 0)) - reduced(GridModel::Dof(9, 0)), 0.1, 1e-12);
  // Every constrained DOF is expressed exactly once: slaves and SPC DOFs are disjoint.
  std::vector<int> fixed = mpc.getSlaveDof();
  for (int s : mpc.getSPCDof()) fixed.push_back(s);
  std::sort(fixed.begin(), fixed.end());
  EXPECT_EQ(std::adjacent_find(fixed.begin(), fixed.end()), fixed.end());
}

INSTANTIATE_TEST_SUITE_P(EveryFormOrderAndReorder, ModelReduction, testing::ValuesIn(AllReductions()), CaseName);

// Random rows over 16 DOFs: independent rows, two linear combinations of them and one
// prescribed value, with g = C u* for a random u*.
struct RandomSystem {
  Rows<> rows;
  Values g;
  size_t redundantRow = 0;

  explicit RandomSystem(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> value(0.2, 2.0);
    std::uniform_int_distribution<int> dof(0, 15);
    Values u(16);
    for (double& x : u) x = value(gen) - 1.0;
    const auto addRow = [&](const std::map<int, double>& terms) {
      std::vector<std::pair<int, double>> row(terms.begin(), terms.end());
      std::shuffle(row.begin(), row.end(), gen);
      double sum = 0.0;
      for (const auto& [d, c] : row) sum += c * u[static_cast<size_t>(d)];
      rows.push_back(row);
      g.push_back(sum);
    };
    std::vector<std::map<int, double>> independent;
    for (int r = 0; r < 7; ++r) {
      std::map<int, double> terms;
      const int n = 2 + static_cast<int>(gen() % 3);
      while (static_cast<int>(terms.size()) < n) terms[dof(gen)] = (gen() % 2 ? 1.0 : -1.0) * value(gen);
      independent.push_back(terms);
      addRow(terms);
    }
    for (int k = 0; k < 2; ++k) {
      const size_t a = gen() % 7, b = (a + 1 + gen() % 6) % 7;
      const double wa = value(gen), wb = -value(gen);
      std::map<int, double> terms;
      for (const auto& [d, c] : independent[a]) terms[d] += wa * c;
      for (const auto& [d, c] : independent[b]) terms[d] += wb * c;
      redundantRow = rows.size();
      addRow(terms);
    }
    addRow({{dof(gen), 1.5}});
  }
};

class RandomConsistentSystem : public testing::TestWithParam<unsigned> {};

TEST_P(RandomConsistentSystem, DenseAndDictionaryOfKeysFormsAgree) {
  const RandomSystem sys(GetParam());
  ovtest::StreamCapture capture;
  MPC<double, int> dense(sys.rows, sys.g, OvMatrixType::Dense, {});
  MPC<double, int> dok(sys.rows, sys.g, OvMatrixType::DictionaryOfKeys, {});
  ASSERT_EQ(dense.MasterSlaveSelection(false, EliminationOrder::FirstColumn), 1);
  ASSERT_EQ(dok.MasterSlaveSelection(false, EliminationOrder::FirstColumn), 1);
  EXPECT_EQ(dense.getSlaveDof(), dok.getSlaveDof());
  std::vector<int> spcDense = dense.getSPCDof(), spcDok = dok.getSPCDof();
  std::sort(spcDense.begin(), spcDense.end());
  std::sort(spcDok.begin(), spcDok.end());
  EXPECT_EQ(spcDense, spcDok);

  const Parametrisation a = Parametrisation::From(dense);
  const Parametrisation b = Parametrisation::From(dok);
  ASSERT_EQ(a.fixed, b.fixed);
  for (int s : a.fixed) {
    EXPECT_NEAR(a.offset.at(s), b.offset.at(s), 1e-10) << "DOF " << s;
    std::map<int, double> wa, wb;
    if (a.weights.count(s)) wa = a.weights.at(s);
    if (b.weights.count(s)) wb = b.weights.at(s);
    for (const auto& [m, w] : wa) EXPECT_NEAR(w, wb.count(m) ? wb.at(m) : 0.0, 1e-10) << s << " on " << m;
    for (const auto& [m, w] : wb) EXPECT_NEAR(w, wa.count(m) ? wa.at(m) : 0.0, 1e-10) << s << " on " << m;
  }
  // Any choice of the free DOFs satisfies the original rows.
  Eigen::MatrixXd T;
  Eigen::VectorXd u0;
  std::vector<int> free;
  a.Transformation(16, T, u0, free);
  const Eigen::VectorXd u = T * Eigen::VectorXd::LinSpaced(T.cols(), -1.0, 1.0) + u0;
  for (size_t r = 0; r < sys.rows.size(); ++r) {
    double lhs = 0.0;
    for (const auto& [d, c] : sys.rows[r]) lhs += c * u(d);
    EXPECT_NEAR(lhs, sys.g[r], 1e-10) << "row " << r;
  }
}

TEST_P(RandomConsistentSystem, BothFormsGive43WhenARedundantRowIsInconsistent) {
  RandomSystem sys(GetParam());
  sys.g[sys.redundantRow] += 1e-6;
  ovtest::StreamCapture capture;
  for (int form : {1, 5}) {
    MPC<double, int> mpc(sys.rows, sys.g, Form(form), {});
    EXPECT_EQ(mpc.MasterSlaveSelection(false, EliminationOrder::FirstColumn), 43) << FormName(Form(form));
    EXPECT_EQ(mpc.getRhsVec(), sys.g);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomConsistentSystem, testing::Range(1u, 13u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                           return "Seed" + std::to_string(info.param);
                         });

}  // namespace
