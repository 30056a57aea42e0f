// The tridiagonal record: its product with dense blocks and its implicit symmetric QR
// eigen-decomposition, checked against Eigen's dense self-adjoint solver.

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "eigen_support.h"
#include "oveigensolver/ovtridiagcore.h"

namespace eigen_test {
namespace {

using Core = OvTridiagCore<double>;

struct EigenCase {
  int n;
  TridiagKind kind;
  unsigned seed;
};

void PrintTo(const EigenCase& c, std::ostream* os) { *os << KindName(c.kind) << "_n" << c.n << "_s" << c.seed; }

// Kind, order and seed together form the name, so two cases may share kind and order if their
// seeds differ.
std::string EigenCaseName(const ::testing::TestParamInfo<EigenCase>& info) {
  return std::string(KindName(info.param.kind)) + "_n" + std::to_string(info.param.n) + "_s" +
         std::to_string(info.param.seed);
}

class ComputeEigenCases : public ::testing::TestWithParam<EigenCase> {};

// Checks the pairs through T V = V Lambda and V^T V = I, which leaves the sign and order of the
// eigenvectors free, and compares only the sorted eigenvalues with the dense solver.
TEST_P(ComputeEigenCases, MatchesDenseSolverWithOrthonormalEigenvectors) {
  const EigenCase c = GetParam();
  const Tridiag t = RandomTridiag(c.n, c.kind, c.seed);
  Core core = ToCore<double>(t);
  ASSERT_TRUE(core.ComputeEigen());
  EXPECT_TRUE(core.m_computed);
  EXPECT_TRUE(core.m_eigenConverged);

  const Dense T = ToDense(t);
  const DVec reference = Eigen::SelfAdjointEigenSolver<Dense>(T).eigenvalues();
  // A copy, because the values are sorted further down while column i of V belongs to value i in
  // the solver's own order. The residual check must come before that sort.
  DVec values = core.EigenValues().vec();
  const Dense V = core.EigenVectors().Mat();
  ASSERT_EQ(values.size(), c.n);
  ASSERT_EQ(V.rows(), c.n);
  ASSERT_EQ(V.cols(), c.n);

  // The largest eigenvalue magnitude sets the scale, since rounding errors grow with the norm of T
  // and not with each single eigenvalue.
  const double scale = reference.cwiseAbs().maxCoeff();
  EXPECT_LE((T * V - V * values.asDiagonal()).norm(), 1e-12 * scale * c.n);
  EXPECT_LE((V.transpose() * V - Dense::Identity(c.n, c.n)).norm(), 1e-12 * c.n);
  // The reference solver returns its eigenvalues in ascending order, while ComputeEigen promises
  // no order.
  std::sort(values.data(), values.data() + values.size());
  for (int i = 0; i < c.n; ++i) EXPECT_NEAR(values(i), reference(i), 1e-12 * scale) << "eigenvalue " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Random, ComputeEigenCases,
    ::testing::Values(EigenCase{2, TridiagKind::Definite, 1}, EigenCase{7, TridiagKind::Definite, 2},
                      EigenCase{40, TridiagKind::Definite, 3}, EigenCase{3, TridiagKind::Indefinite, 4},
                      EigenCase{12, TridiagKind::Indefinite, 5}, EigenCase{60, TridiagKind::Indefinite, 6},
                      EigenCase{2, TridiagKind::NearOpposite, 7}, EigenCase{9, TridiagKind::NearOpposite, 8},
                      EigenCase{30, TridiagKind::NearOpposite, 9}),
    EigenCaseName);

// A zero coupling leaves nothing to rotate, so the values stay as 3, 1 and the vectors are exactly
// the identity. Callers that need sorted values have to sort them, together with the vectors.
TEST(TridiagCore, ComputeEigenLeavesDecoupledDiagonalUnsorted) {
  Core core = ToCore<double>(Tridiag{(DVec(2) << 3.0, 1.0).finished(), (DVec(1) << 0.0).finished()});
  EXPECT_TRUE(core.ComputeEigen());
  EXPECT_EQ(core.EigenValues().vec(), (DVec(2) << 3.0, 1.0).finished());
  EXPECT_EQ(core.EigenVectors().Mat(), Dense::Identity(2, 2));
}

TEST(TridiagCore, ComputeEigenOfANegligibleMatrixGivesZerosAndIdentity) {
  // 1e-310 is below the smallest normal double, about 2.2e-308. The expected result is exact
  // zeros, not these tiny entries.
  Core core = ToCore<double>(Tridiag{(DVec(3) << 1e-310, -1e-310, 0.0).finished(), (DVec(2) << 1e-310, 0.0).finished()});
  EXPECT_TRUE(core.ComputeEigen());
  EXPECT_EQ(core.EigenValues().vec(), DVec::Zero(3));
  EXPECT_EQ(core.EigenVectors().Mat(), Dense::Identity(3, 3));
}

TEST(TridiagCore, ComputeEigenOfTwoByTwo) {
  // The eigenvalues of [[2, 1], [1, 2]] are 2 - 1 = 1 and 2 + 1 = 3.
  Core core = ToCore<double>(Tridiag{(DVec(2) << 2.0, 2.0).finished(), (DVec(1) << 1.0).finished()});
  EXPECT_TRUE(core.ComputeEigen());
  DVec values = core.EigenValues().vec();
  std::sort(values.data(), values.data() + 2);
  EXPECT_NEAR(values(0), 1.0, 1e-15);
  EXPECT_NEAR(values(1), 3.0, 1e-15);
  const Dense V = core.EigenVectors().Mat();
  EXPECT_LE((V.transpose() * V - Dense::Identity(2, 2)).norm(), 1e-15);
}

TEST(TridiagCore, OrderOneMultipliesAndDecomposes) {
  Core core(1);
  core.MainDiag(0) = -4.5;
  // Order 1 has no coupling, so the product is a plain scaling: -4.5 * 2 = -9 and -4.5 * -1 = 4.5.
  // The empty output is sized by Mult.
  EXPECT_EQ(core.m_subDiag.size(), 0u);
  Dense in = (Dense(1, 2) << 2.0, -1.0).finished(), out;
  core.Mult(in, out);
  EXPECT_EQ(out, (Dense(1, 2) << -9.0, 4.5).finished());
  EXPECT_TRUE(core.ComputeEigen());
  EXPECT_EQ(core.EigenValues().vec(), DVec::Constant(1, -4.5));
  EXPECT_EQ(core.EigenVectors().Mat(), Dense::Identity(1, 1));
}

TEST(TridiagCore, ComputeEigenReportsTheStepLimit) {
  // A NaN coupling never deflates: the loop ends at 30 n steps and says so.
  Core core = ToCore<double>(Tridiag{(DVec(3) << 1.0, 2.0, 3.0).finished(),
                                     (DVec(2) << std::numeric_limits<double>::quiet_NaN(), 0.5).finished()});
  // For order 3 the limit is 90 steps.
  EXPECT_FALSE(core.ComputeEigen());
  EXPECT_FALSE(core.m_eigenConverged);
  // m_computed is set even without convergence, so it only says that the solver has run. The
  // return value or m_eigenConverged tells whether the results can be used.
  EXPECT_TRUE(core.m_computed);
  EXPECT_EQ(core.EigenValues().size(), 3u);
}

TEST(TridiagCore, ComputeEigenNeedsAFilledMatrix) {
  // A default-constructed record has no entries; the refusal must also leave m_computed false.
  Core core;
  EXPECT_OV_CHECK(core.ComputeEigen(), "The tridiagonal matrix need to be filled before computing");
  EXPECT_FALSE(core.m_computed);
}

// The first solve has eigenvalues 1 and 3. Expecting 2 and 5 after the edit shows that old results
// are replaced, and that ComputeEigen leaves the stored diagonal alone, since entry 0 is not set
// again.
TEST(TridiagCore, ComputeEigenCanBeRepeatedAfterRefilling) {
  Core core = ToCore<double>(Tridiag{(DVec(2) << 2.0, 2.0).finished(), (DVec(1) << 1.0).finished()});
  core.ComputeEigen();
  core.SetSubDiag(0, 0.0);
  core.MainDiag(1) = 5.0;
  core.ComputeEigen();
  EXPECT_EQ(core.EigenValues().vec(), (DVec(2) << 2.0, 5.0).finished());
}

struct MultCase {
  int n;
  int cols;
};

void PrintTo(const MultCase& c, std::ostream* os) { *os << "n" << c.n << "_cols" << c.cols; }

class MultCases : public ::testing::TestWithParam<MultCase> {};

TEST_P(MultCases, MatchesTheDenseProduct) {
  const MultCase c = GetParam();
  const Tridiag t = RandomTridiag(c.n, TridiagKind::Indefinite, 11u + c.n);
  const OvTridiagCore<double> core = ToCore<double>(t);
  const Dense in = Dense::Random(c.n, c.cols);
  // The double product starts from an empty output that Mult has to size, while the float product
  // below gets one of the right size.
  Dense out;
  core.Mult(in, out);
  EXPECT_LE((out - ToDense(t) * in).norm(), 1e-14 * (1.0 + in.norm()));

  const OvTridiagCore<float> coreF = ToCore<float>(t);
  const Eigen::MatrixXf inF = in.cast<float>();
  Eigen::MatrixXf outF(c.n, c.cols);
  coreF.Mult(inF, outF);
  // The reference uses the float input converted back to double, so rounding the input does not
  // count as an error of Mult.
  EXPECT_LE((outF.cast<double>() - ToDense(t) * inF.cast<double>()).norm(), 1e-5 * (1.0 + in.norm()));
}

INSTANTIATE_TEST_SUITE_P(Orders, MultCases,
                         ::testing::Values(MultCase{1, 1}, MultCase{2, 3}, MultCase{3, 2}, MultCase{8, 8}),
                         [](const ::testing::TestParamInfo<MultCase>& i) {
                           return "n" + std::to_string(i.param.n) + "_cols" + std::to_string(i.param.cols);
                         });

// Row i of the product needs the old value of row i - 1, which an in-place loop has already
// overwritten. Mult therefore has to keep the old values when input and output are the same block.
TEST(TridiagCore, MultInPlaceUsesTheOldValues) {
  const Tridiag t = RandomTridiag(5, TridiagKind::Definite, 3);
  const Core core = ToCore<double>(t);
  Dense x = Dense::Random(5, 2);
  // Stored as a Dense so that the product is evaluated now, before x is overwritten.
  const Dense expected = ToDense(t) * x;
  core.Mult(x, x);
  EXPECT_LE((x - expected).norm(), 1e-14);
}

TEST(TridiagCore, MultWritesOnlyTheInputsColumnsOfAWiderOutput) {
  const Tridiag t = RandomTridiag(3, TridiagKind::Definite, 4);
  const Core core = ToCore<double>(t);
  const Dense in = Dense::Random(3, 1);
  // The 7.0 fill marks the second column; the input has one column, so only the first may change.
  Dense out = Dense::Constant(3, 2, 7.0);
  core.Mult(in, out);
  EXPECT_LE((out.col(0) - ToDense(t) * in).norm(), 1e-14);
  EXPECT_EQ(out.col(1), DVec::Constant(3, 7.0));
}

struct BadMult {
  const char* name;
  int inRows, inCols, outRows, outCols;
};

void PrintTo(const BadMult& c, std::ostream* os) { *os << c.name; }

class MultRefusals : public ::testing::TestWithParam<BadMult> {};

TEST_P(MultRefusals, FailTheSizeCheckAndKeepTheOutput) {
  const BadMult c = GetParam();
  const Core core = ToCore<double>(RandomTridiag(3, TridiagKind::Definite, 5));
  const Dense in = Dense::Ones(c.inRows, c.inCols);
  Dense out = Dense::Constant(c.outRows, c.outCols, 2.0);
  // Holds the size and contents of the output, so the last check notices a resize as well as a
  // write.
  const Dense before = out;
  EXPECT_OV_CHECK(core.Mult(in, out), "Invalid input size!");
  EXPECT_EQ(out, before);
}

// The record has order 3. In InputRowsDiffer both blocks have 4 rows and agree with each other, so
// only a check against the order catches it. InputRowsDifferEmptyOutput shows that an empty output
// is not sized before the input is checked.
INSTANTIATE_TEST_SUITE_P(Sizes, MultRefusals,
                         ::testing::Values(BadMult{"OutputRowsDiffer", 3, 2, 4, 2},
                                           BadMult{"InputRowsDiffer", 4, 2, 4, 2},
                                           BadMult{"InputRowsDifferEmptyOutput", 2, 2, 0, 0},
                                           BadMult{"OutputHasFewerColumns", 3, 3, 3, 2}),
                         [](const ::testing::TestParamInfo<BadMult>& i) { return std::string(i.param.name); });

TEST(TridiagCore, IndexChecks) {
  // For order 3 the diagonal indices run from 0 to 2 and the coupling indices from 0 to 1, so 3
  // and 2 are the first ones refused.
  Core core(3);
  EXPECT_OV_CHECK(core.MainDiag(3), "Invalid input index!");
  EXPECT_OV_CHECK(core.MainDiag(-1), "Invalid input index!");
  EXPECT_OV_CHECK(core.SubDiag(2), "Invalid input index!");
  EXPECT_OV_CHECK(core.SetSubDiag(-1, 1.0), "Invalid input index!");
  EXPECT_OV_CHECK(core.Resize(-2), "Invalid input size!");
  // The refused Resize must leave the order as it was.
  EXPECT_EQ(core.rows(), 3);
}

TEST(TridiagCore, CopiesAreDeep) {
  Core a = ToCore<double>(RandomTridiag(4, TridiagKind::Definite, 6));
  // Solving first gives the copy eigenvectors to duplicate; without this the eigenvector check
  // below would have nothing to compare.
  a.ComputeEigen();
  Core b = a;
  b.MainDiag(0) = 100.0;
  b.m_eigenVectors(0, 0) = -1.0;
  EXPECT_NE(a.MainDiag(0), 100.0);
  EXPECT_NE(a.m_eigenVectors(0, 0), -1.0);
}

}  // namespace
}  // namespace eigen_test
