// Orthogonal iteration on a small tridiagonal matrix.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "eigen_support.h"
#include "oveigensolver/ovtriorthopowermethodcore.h"

namespace eigen_test {
namespace {

using Ortho = OvTriOrthoPowerCore<double, int>;

// A zero off-diagonal entry leaves a and b as the exact eigenvalues, in the given order.
Tridiag Diagonal(double a, double b) { return Tridiag{(DVec(2) << a, b).finished(), (DVec(1) << 0.0).finished()}; }

TEST(TriOrthoPower, DecreasingDiagonalConvergesInOneStep) {
  Ortho ortho(2, 2, 1e-300);
  EXPECT_TRUE(ortho.compute(ToCore<double>(Diagonal(2.0, 1.0))));
  EXPECT_EQ(ortho.Iterations(), 1);
  EXPECT_EQ(ortho.R().Mat(), (Dense(2, 2) << 2.0, 0.0, 0.0, 1.0).finished());
  EXPECT_EQ(ortho.Q().Mat(), Dense::Identity(2, 2));
}

// With the larger eigenvalue last, Q ends up with its columns exchanged, and even a tolerance of
// 1.0 is not met within the 1000 steps. R stays zero because a failed run does not store it.
TEST(TriOrthoPower, IncreasingDiagonalNeverConverges) {
  Ortho ortho(2, 2, 1.0);
  EXPECT_FALSE(ortho.compute(ToCore<double>(Diagonal(1.0, 2.0))));
  EXPECT_FALSE(ortho.Converged());
  EXPECT_EQ(ortho.Iterations(), 1000);
  EXPECT_EQ(ortho.R().Mat(), Dense::Zero(2, 2));
  EXPECT_EQ(ortho.Q().Mat().cwiseAbs(), (Dense(2, 2) << 0.0, 1.0, 1.0, 0.0).finished());
}

// The matrix that passes at 1e-300 in one step fails at exactly 0, so the error must be strictly
// below the tolerance.
TEST(TriOrthoPower, ZeroToleranceNeverConverges) {
  Ortho ortho(2, 2, 0.0);
  EXPECT_FALSE(ortho.compute(ToCore<double>(Diagonal(2.0, 1.0))));
  EXPECT_EQ(ortho.Iterations(), 1000);
  EXPECT_EQ(ortho.R().Mat(), Dense::Zero(2, 2));
}

TEST(TriOrthoPower, ARepeatedRunThatFailsReportsFailure) {
  Ortho ortho(2, 2, 1e-12);
  ASSERT_TRUE(ortho.compute(ToCore<double>(Diagonal(2.0, 1.0))));
  // Changing the tolerance on the same object checks that compute clears the earlier success. R
  // still holds the first run's diag(2, 1), since the failed run leaves it alone.
  ortho.m_tol = 0.0;
  EXPECT_FALSE(ortho.compute(ToCore<double>(Diagonal(2.0, 1.0))));
  EXPECT_FALSE(ortho.Converged());
  EXPECT_EQ(ortho.R().Mat(), (Dense(2, 2) << 2.0, 0.0, 0.0, 1.0).finished());
}

template <class T>
class TriOrthoPowerTyped : public ::testing::Test {};
using OrthoTypes = ::testing::Types<double, float>;
TYPED_TEST_SUITE(TriOrthoPowerTyped, OrthoTypes);

TYPED_TEST(TriOrthoPowerTyped, RDiagonalHoldsTheEigenvaluesByDecreasingMagnitude) {
  const bool isDouble = std::is_same<TypeParam, double>::value;
  const int n = 6;
  const Tridiag t = RandomTridiag(n, TridiagKind::Definite, 41);
  DVec lambda = Eigen::SelfAdjointEigenSolver<Dense>(ToDense(t)).eigenvalues();
  // Eigen returns the eigenvalues in increasing order, while R lists them by decreasing magnitude.
  // After sorting, lambda(0) is the largest and scales the tolerance below.
  std::sort(lambda.data(), lambda.data() + n, [](double a, double b) { return std::abs(a) > std::abs(b); });

  OvTriOrthoPowerCore<TypeParam, int> ortho(n, n, static_cast<TypeParam>(isDouble ? 1e-10 : 1e-4));
  ASSERT_TRUE(ortho.compute(ToCore<TypeParam>(t)));
  const Dense R = ortho.R().Mat().template cast<double>();
  const Dense Q = ortho.Q().Mat().template cast<double>();
  const double tol = isDouble ? 1e-9 : 1e-3;
  // The sign of R(j, j) is dropped but that of lambda(j) is not, so this comparison needs a matrix
  // with positive eigenvalues.
  for (int j = 0; j < n; ++j) EXPECT_NEAR(std::abs(R(j, j)), lambda(j), tol * lambda(0)) << "j = " << j;
  EXPECT_LE((Q.transpose() * Q - Dense::Identity(n, n)).norm(), isDouble ? 1e-12 : 1e-5);
  // T Q = Q R: each column of Q is an eigenvector of its estimate.
  const Dense T = ToDense(t);
  EXPECT_LE((T * Q - Q * R).norm(), isDouble ? 1e-8 : 1e-2);
}

// Unequal dimensions are refused by the constructor, whereas a matrix of order 4 given to a solver
// built for 3 is refused by compute.
TEST(TriOrthoPower, Refusals) {
  EXPECT_OV_CHECK(Ortho bad(3, 4, 1e-8), "Invalid input matrix size!");
  Ortho ortho(3, 3, 1e-8);
  EXPECT_OV_CHECK(ortho.compute(ToCore<double>(RandomTridiag(4, TridiagKind::Definite, 1))),
                  "Invalid input size!");
}

}  // namespace
}  // namespace eigen_test
