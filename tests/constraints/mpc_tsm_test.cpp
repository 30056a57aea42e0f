// The transformation matrix: S^-1 and Tm = S^-1 B on the dense and the sparse path, one
// (column-major) layout on both, size checks before any work, and a singular S reported by a
// check with S and Tm left as they were.

#include <gtest/gtest.h>

#include <random>

#include "constraints_support.h"

namespace {

using namespace mpctest;
using Values = std::vector<double>;

// Blocks are stored by columns, so B is [1 3; 2 4]. With S = diag(2, 4) the first row of B is
// halved and the second quartered, giving columns (0.5, 0.5) and (1.5, 1.0). S comes back holding
// its own inverse.
TEST(BuildTsm, DenseDiagonalExample) {
  MPC<double, int> mpc;
  Values S{2, 0, 0, 4}, B{1, 2, 3, 4}, Tm(4, -1.0);
  mpc.buildTsm(B, 5.0, 4, 2, 2, 2, S, Tm);
  EXPECT_EQ(S, (Values{0.5, 0, 0, 0.25}));
  EXPECT_EQ(Tm, (Values{0.5, 0.5, 1.5, 1.0}));
}

// The vectors may be longer than the blocks: the fifth value of each lies past n * n = n * m = 4
// and must survive the call.
TEST(BuildTsm, ElementsBeyondTheBlocksAreLeftAlone) {
  MPC<double, int> mpc;
  Values S{2, 0, 0, 4, 7}, B{1, 2, 3, 4}, Tm(5, -1.0);
  mpc.buildTsm(B, 0.5, 4, 2, 2, 2, S, Tm);  // n <= 10: the dense path whatever the ratio
  EXPECT_EQ(S[4], 7.0);
  EXPECT_EQ(Tm[4], -1.0);
  EXPECT_EQ(Tm[0], 0.5);
}

struct PathCase {
  const char* name;
  int n;
  int m;
  double ratio;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class BuildTsmPaths : public testing::TestWithParam<PathCase> {};

// A non-symmetric, banded S and a full B: S S^-1 = I and S Tm = B, the same on both paths.
TEST_P(BuildTsmPaths, InverseAndTransformationSatisfyTheirEquations) {
  const PathCase& c = GetParam();
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Eigen::MatrixXd S0 = Eigen::MatrixXd::Zero(c.n, c.n);
  // Each diagonal value is at least 4, while the at most four neighbours in its row add up to no
  // more than 4 in magnitude. That keeps S invertible and well conditioned, which the 1e-12 bounds
  // below rely on.
  for (int i = 0; i < c.n; ++i)
    for (int j = std::max(0, i - 2); j < std::min(c.n, i + 3); ++j) S0(i, j) = i == j ? 5.0 + u(gen) : u(gen);
  Eigen::MatrixXd B0(c.n, c.m);
  for (int i = 0; i < B0.size(); ++i) B0.data()[i] = u(gen);
  Values S(S0.data(), S0.data() + S0.size());
  Values B(B0.data(), B0.data() + B0.size());
  Values Tm(static_cast<size_t>(c.n * c.m));
  MPC<double, int> mpc;
  // The count passed for S is 5 * n, although the band has 5n - 6 positions (24 for n = 6), so
  // these cases pass an upper bound and not an exact count.
  mpc.buildTsm(B, c.ratio, c.n * c.m, 5 * c.n, c.n, c.m, S, Tm);
  const Eigen::Map<Eigen::MatrixXd> X(S.data(), c.n, c.n);
  const Eigen::Map<Eigen::MatrixXd> T(Tm.data(), c.n, c.m);
  // S was overwritten by its inverse, so both equations are tested against the untouched copies S0
  // and B0. As S0 is not symmetric, a transposed result would fail here.
  EXPECT_LT((S0 * X - Eigen::MatrixXd::Identity(c.n, c.n)).cwiseAbs().maxCoeff(), 1e-12);
  EXPECT_LT((S0 * T - B0).cwiseAbs().maxCoeff(), 1e-12);
}

// The rows straddle both path conditions: n = 6 is dense by size, n = 14 switches between ratio
// 1.0 and 0.99, and n = 11 is the first size above the limit of 10.
INSTANTIATE_TEST_SUITE_P(Paths, BuildTsmPaths,
                         testing::Values(PathCase{"DenseSmall", 6, 3, 0.5}, PathCase{"DenseByRatio", 14, 4, 1.0},
                                         PathCase{"Sparse", 14, 4, 0.99}, PathCase{"SparseOneColumn", 11, 1, 0.1}),
                         ovtest::NameOfRow());

TEST(BuildTsm, TheSparsePathDropsEntriesAtTheTolerance) {
  const int n = 11;
  Eigen::MatrixXd S0 = 2.0 * Eigen::MatrixXd::Identity(n, n);
  S0(0, 1) = 1e-10;  // equal to the tolerance: left out on the sparse path, used on the dense one
  Values B(n, 1.0);
  Values sparseS(S0.data(), S0.data() + S0.size()), denseS = sparseS, sparseT(n), denseT(n);
  MPC<double, int> mpc;
  mpc.buildTsm(B, 0.5, n, n + 1, n, 1, sparseS, sparseT);
  mpc.buildTsm(B, 2.0, n, n + 1, n, 1, denseS, denseT);
  EXPECT_EQ(sparseS[0 + 1 * n], 0.0);
  EXPECT_NE(denseS[0 + 1 * n], 0.0);
  // Using the small entry would shift this value by 1e-10 / 4 = 2.5e-11, far more than the 1e-15
  // allowed, so the bound shows that the entry really was dropped.
  EXPECT_NEAR(sparseT[0], 0.5, 1e-15);
}

class SingularS : public testing::TestWithParam<PathCase> {};

TEST_P(SingularS, FailsACheckAndLeavesTheOutputsAlone) {
  const PathCase& c = GetParam();
  Eigen::MatrixXd S0 = Eigen::MatrixXd::Identity(c.n, c.n);
  S0(c.n - 1, c.n - 1) = 0.0;
  S0(c.n - 1, 0) = 0.0;
  Values S(S0.data(), S0.data() + S0.size()), B(static_cast<size_t>(c.n * c.m), 1.0), Tm(B.size(), 3.0);
  // S is both input and output, so exact copies are needed to show that nothing was written before
  // the singularity was found.
  const Values S1 = S, Tm1 = Tm;
  MPC<double, int> mpc;
  EXPECT_OV_CHECK(mpc.buildTsm(B, c.ratio, c.n * c.m, c.n, c.n, c.m, S, Tm), "The block S is singular");
  EXPECT_EQ(S, S1);
  EXPECT_EQ(Tm, Tm1);
}

INSTANTIATE_TEST_SUITE_P(Paths, SingularS,
                         testing::Values(PathCase{"Dense", 4, 2, 2.0}, PathCase{"Sparse", 12, 2, 0.5}),
                         ovtest::NameOfRow());

TEST(BuildTsm, ChecksSizesBeforeAnyWork) {
  MPC<double, int> mpc;
  // A 2 x 2 block of ones is singular. If the factorization ran before the size checks, the calls
  // with a full S would report singularity and not the expected size message.
  Values S(4, 1.0), B(4, 1.0), Tm(4, 0.0);
  Values shortS(3, 1.0), shortTm(3, 0.0);
  EXPECT_OV_CHECK(mpc.buildTsm(B, 2.0, 4, 4, 2, 2, shortS, Tm), "The S block holds fewer than n * n values");
  EXPECT_OV_CHECK(mpc.buildTsm(Values(3, 1.0), 2.0, 4, 4, 2, 2, S, Tm),
                  "The B block holds fewer than n * m values");
  EXPECT_OV_CHECK(mpc.buildTsm(B, 2.0, 4, 4, 2, 2, S, shortTm),
                  "The Tm block has room for fewer than n * m values");
  EXPECT_OV_CHECK(mpc.buildTsm(B, 2.0, -1, 4, 2, 2, S, Tm),
                  "The block sizes and entry counts must not be negative");
  EXPECT_OV_CHECK(mpc.buildTsm(B, 2.0, 4, 4, -2, 2, S, Tm),
                  "The block sizes and entry counts must not be negative");
  EXPECT_EQ(Tm, Values(4, 0.0));
}

// The class is instantiated for float and long, yet the blocks stay double. Here n = 1 and m = 2,
// so Tm is 2 / 4 and 6 / 4.
TEST(BuildTsm, FloatInstancesWorkOnDoubleBlocks) {
  MPC<float, long> mpc;
  Values S{4.0}, B{2.0, 6.0}, Tm(2);
  mpc.buildTsm(B, 1.0, 2, 1, 1, 2, S, Tm);
  EXPECT_EQ(S, (Values{0.25}));
  EXPECT_EQ(Tm, (Values{0.5, 1.5}));
}

}  // namespace
