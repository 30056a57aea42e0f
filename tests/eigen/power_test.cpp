// Power methods over host operators of a spring-mass chain, against Eigen's dense generalised
// eigensolver.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "OvDenseMatrix.h"
#include "OvDenseVector.h"
#include "OvPowerMethod.h"
#include "eigen_support.h"
#include "oveigensolver/ovpowermethodcore.h"

namespace eigen_test {
namespace {

using Power = OvPowerMethod<double, int>;

DVec ToEigen(const OvDenseVector<double>& v) { return Eigen::Map<const DVec>(v.data(), v.size()); }

// Needs at least one value. The comparison is strict, so a tie keeps the earlier entry: for values
// {1, 3} and sigma 2, both distances are 1 and the result is 1.
double Nearest(const DVec& values, double sigma) {
  double best = values(0);
  for (int i = 1; i < values.size(); ++i)
    if (std::abs(values(i) - sigma) < std::abs(best - sigma)) best = values(i);
  return best;
}

// The shift: 0, or a point between the two lowest eigenvalues at fraction `where` of their gap.
struct SingleCase {
  bool uniform;
  double where;
  PowerMethodType type;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a failing
// parameter, so it must stay in the namespace of SingleCase.
void PrintTo(const SingleCase& c, std::ostream* os) {
  *os << (c.type == SinglePowerMethod ? "Inverse" : "RayleighQuotient") << (c.uniform ? "_UniformMasses" : "_MixedMasses")
      << "_Shift" << c.where;
}

// Test names may hold only letters, digits and underscores, so the fraction is reduced to zero or
// shifted. Names must also be unique: a second nonzero `where` with the same method and masses
// would clash.
std::string SingleCaseName(const ::testing::TestParamInfo<SingleCase>& info) {
  const SingleCase& c = info.param;
  return std::string(c.type == SinglePowerMethod ? "Inverse" : "RayleighQuotient") +
         (c.uniform ? "_UniformMasses" : "_MixedMasses") + (c.where == 0.0 ? "_ZeroShift" : "_Shifted");
}

class SingleVectorCases : public ::testing::TestWithParam<SingleCase> {};

TEST_P(SingleVectorCases, FindAnEigenpairWithASmallResidual) {
  const SingleCase c = GetParam();
  const Chain chain = MakeChain(7, c.uniform);
  const DVec reference = chain.Eigenvalues();
  // Both nonzero fractions in use, 0.8 and 0.75, lie past the middle of the gap, so the second
  // eigenvalue is the nearest one. With a gap of 1, the distances at 0.8 are 0.8 and 0.2.
  const double sigma = c.where == 0.0 ? 0.0 : reference(0) + c.where * (reference(1) - reference(0));
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, sigma);
  Power power(sigma, chain.n(), c.type == SinglePowerMethod ? 1e-14 : 1e-12, 500, c.type, false, &inverse, &mass);
  std::string printed;
  {
    // The inner block limits the capture to the solver run; the text is copied out before the
    // capture object is destroyed.
    StreamCapture capture;
    // Status 1 is the converged result; the tests below expect 25 when the iteration limit is
    // reached first.
    ASSERT_EQ(power.compute(), 1);
    printed = capture.str();
  }
  EXPECT_EQ(printed, "");
  double lambda = 0.0;
  power.singleEigenValue(lambda);
  OvDenseVector<double> x;
  power.singleEigenVector(x);
  ASSERT_EQ(x.size(), static_cast<OvUInt64>(chain.n()));
  EXPECT_NEAR(x.Norm(), 1.0, 1e-14);
  EXPECT_LE(RelativeResidual(chain, ToEigen(x), lambda), 1e-6);
  // Inverse iteration keeps its shift fixed, so it must find the eigenvalue nearest to sigma and
  // use only the plain solve. The Rayleigh quotient method moves its shift and may settle on
  // another eigenvalue, so lambda is matched with whichever reference value is nearest to itself.
  // It uses only shifted solves, the first of them at sigma.
  if (c.type == SinglePowerMethod) {
    EXPECT_NEAR(lambda, Nearest(reference, sigma), 1e-10);
    EXPECT_EQ(inverse.shiftedCalls, 0);
  } else {
    EXPECT_NEAR(lambda, Nearest(reference, lambda), 1e-10);
    EXPECT_EQ(inverse.solveCalls, 0);
    ASSERT_FALSE(inverse.shifts.empty());
    EXPECT_EQ(inverse.shifts.front(), sigma);
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, SingleVectorCases,
                         ::testing::Values(SingleCase{true, 0.0, SinglePowerMethod},
                                           SingleCase{false, 0.0, SinglePowerMethod},
                                           SingleCase{true, 0.8, SinglePowerMethod},
                                           SingleCase{false, 0.75, SinglePowerMethod},
                                           SingleCase{true, 0.0, RayQuoPowerMethod},
                                           SingleCase{false, 0.0, RayQuoPowerMethod},
                                           SingleCase{true, 0.8, RayQuoPowerMethod},
                                           SingleCase{false, 0.75, RayQuoPowerMethod}),
                         SingleCaseName);

TEST(PowerMethod, RayleighQuotientValueIsTheFinalShiftItself) {
  const Chain chain = MakeChain(5, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 2.1);
  Power power(2.1, 5, 1e-10, 100, RayQuoPowerMethod, false, &inverse, &mass);
  ASSERT_EQ(power.compute(), 1);
  double lambda = 0.0;
  power.singleEigenValue(lambda);
  EXPECT_NEAR(lambda, Nearest(chain.Eigenvalues(), lambda), 1e-10);
  // The result must also have moved away from the starting shift, so returning 2.1 unchanged would
  // fail.
  EXPECT_GT(std::abs(lambda - 2.1), 1e-3);  // not the estimate plus sigma
  const auto* core = power.pimpl->core;
  // Exact equality holds because the accessor hands out the stored value with no arithmetic on it;
  // adding sigma, for instance, would break it.
  EXPECT_EQ(lambda, core->m_eigenValue);
}

TEST(PowerMethod, FullMethodFindsEveryEigenpairOfASmallChain) {
  for (const bool uniform : {true, false}) {
    const Chain chain = MakeChain(4, uniform);
    MassOperator<double> mass(chain.M);
    ShiftInvertOperator<double> inverse(chain, 0.0);
    Power power(0.0, 4, 1e-11, 3000, FullPowerMethod, false, &inverse, &mass);
    {
      StreamCapture capture;
      ASSERT_EQ(power.compute(), 1) << (uniform ? "uniform" : "mixed");
    }
    OvDenseVector<double> values;
    OvDenseMatrix<double> vectors;
    power.fullEigenValues(values);
    power.fullEigenVectors(vectors);
    ASSERT_EQ(values.size(), 4u);
    DVec lambda = ToEigen(values);
    // The map reads the solver's storage in place without transposing, so the columns of V are the
    // solver's vectors only while both matrix types use the same storage order.
    const Dense V = Eigen::Map<const Dense>(vectors.data(), 4, 4);
    // Q is orthonormal in the Euclidean product: with M = I its columns are eigenvectors; in
    // general they are Schur vectors, K^-1 M Q = Q R with R upper triangular.
    const Dense S = chain.K.inverse() * chain.M * V;
    const Dense R = V.transpose() * S;
    // V is square, so V * R = V * V^T * S equals S only if V is orthogonal. This line therefore
    // tests orthonormality, and the next one tests that R is upper triangular.
    EXPECT_LE((S - V * R).norm(), 1e-8 * S.norm());
    EXPECT_LE(Dense(R.triangularView<Eigen::StrictlyLower>()).norm(), 1e-8 * R.norm());
    // The `uniform` condition skips the whole loop for mixed masses, where the columns need not be
    // eigenvectors.
    for (int j = 0; j < 4 && uniform; ++j)
      EXPECT_LE(RelativeResidual(chain, V.col(j), lambda(j)), 1e-8) << "column " << j;
    // Sorting has to wait until the column checks are done, because up to here lambda(j) belongs
    // to column j.
    std::sort(lambda.data(), lambda.data() + 4);
    const DVec reference = chain.Eigenvalues();
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(lambda(j), reference(j), 1e-8 * reference(3)) << "eigenvalue " << j;
  }
}

TEST(PowerMethod, FullMethodPrintsItsMatricesWhateverTheFlag) {
  const Chain chain = MakeChain(2, true);
  for (const bool print : {false, true}) {
    MassOperator<double> mass(chain.M);
    ShiftInvertOperator<double> inverse(chain, 0.0);
    // One iteration with a tolerance of 1e-300 stops at the limit, hence status 25. The two
    // columns of the problem then account for two mass products and two solves.
    Power power(0.0, 2, 1e-300, 1, FullPowerMethod, print, &inverse, &mass);
    std::string out;
    {
      StreamCapture capture;
      EXPECT_EQ(power.compute(), 25);
      out = capture.str();
    }
    for (const char* title : {"The output R is: \n", "The output Q is: \n", "RHS IS: \n", "\nR\n", "\nQ\n"})
      EXPECT_NE(out.find(title), std::string::npos) << title;
    // Only the step line follows the flag. Comparing the search result with `print` checks both
    // its presence and its absence.
    EXPECT_EQ(out.find("step 0err is: ") != std::string::npos, print);
    EXPECT_EQ(mass.calls, 2);
    EXPECT_EQ(inverse.solveCalls, 2);
  }
}

TEST(PowerMethod, ZeroIterationLimit) {
  const Chain chain = MakeChain(3, true);
  struct Case {
    PowerMethodType type;
    // Inverse iteration applies the mass operator once before its loop, so one call is expected
    // even with no iterations; the other two methods start without one.
    int massCalls;
  };
  for (const Case c : {Case{SinglePowerMethod, 1}, Case{RayQuoPowerMethod, 0}, Case{FullPowerMethod, 0}}) {
    MassOperator<double> mass(chain.M);
    ShiftInvertOperator<double> inverse(chain, 0.0);
    Power power(0.0, 3, 1e-8, 0, c.type, false, &inverse, &mass);
    std::string out;
    {
      StreamCapture capture;
      EXPECT_EQ(power.compute(), 25) << c.type;
      out = capture.str();
    }
    EXPECT_EQ(mass.calls, c.massCalls) << c.type;
    EXPECT_EQ(inverse.solveCalls + inverse.shiftedCalls, 0) << c.type;
    if (c.type == FullPowerMethod) {
      // A reverse search limited to position 0 is a prefix test: the full method prints R first
      // even when no iteration has run. The right-hand side title belongs to an iteration and must
      // be missing.
      EXPECT_EQ(out.rfind("The output R is: \n", 0), 0u);
      EXPECT_EQ(out.find("RHS IS: "), std::string::npos);
    } else {
      EXPECT_EQ(out, "");
    }
  }
}

TEST(PowerMethod, InverseIterationNeedsTwoIterations) {
  const Chain chain = MakeChain(3, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  // A tolerance of 1e10 would accept practically any residual, so status 25 shows that the first
  // iteration makes no convergence test.
  Power power(0.0, 3, 1e10, 1, SinglePowerMethod, false, &inverse, &mass);
  EXPECT_EQ(power.compute(), 25);
  double lambda = 0.0;
  power.singleEigenValue(lambda);
  // The accessor overwrites the initial 0.0 with NaN, so a caller can tell a missing estimate from
  // a true zero.
  EXPECT_TRUE(std::isnan(lambda));  // no estimate before a converged run
}

TEST(PowerMethod, PrintFlagWritesResidualLines) {
  const Chain chain = MakeChain(4, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  Power power(0.0, 4, 1e-12, 200, SinglePowerMethod, true, &inverse, &mass);
  std::string out;
  {
    StreamCapture capture;
    ASSERT_EQ(power.compute(), 1);
    out = capture.str();
  }
  EXPECT_EQ(out.rfind("residual : ", 0), 0u);
  // One line per iteration after the first.
  EXPECT_EQ(static_cast<int>(std::count(out.begin(), out.end(), '\n')), inverse.solveCalls - 1);
}

// A shift-invert operator whose solutions are scaled by `scale`: 0 vanishes at once, 1e-40 leaves
// values between the smallest normalised double and the division guard.
struct VanishCase {
  const char* name;
  PowerMethodType type;
  double scale;
};

void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.name; }

class VanishingIterates : public ::testing::TestWithParam<VanishCase> {};

TEST_P(VanishingIterates, EndWithStatus39) {
  const VanishCase c = GetParam();
  const Chain chain = MakeChain(3, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  inverse.scale = c.scale;
  Power power(0.0, 3, 1e-8, 50, c.type, false, &inverse, &mass);
  EXPECT_EQ(power.compute(), 39);
  // A single solve shows that the size of the iterate is checked right after the first solution,
  // before it is used for another step.
  EXPECT_EQ(inverse.solveCalls + inverse.shiftedCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, VanishingIterates,
                         ::testing::Values(VanishCase{"InverseZero", SinglePowerMethod, 0.0},
                                           VanishCase{"InverseTiny", SinglePowerMethod, 1e-40},
                                           VanishCase{"RayleighZero", RayQuoPowerMethod, 0.0},
                                           VanishCase{"RayleighTiny", RayQuoPowerMethod, 1e-40}),
                         [](const ::testing::TestParamInfo<VanishCase>& i) { return std::string(i.param.name); });

TEST(PowerMethod, InvalidSettingsReturn34WithoutWork) {
  const Chain chain = MakeChain(3, true);
  struct Case {
    int type;
    int maxIter;
  };
  // Each row has one bad setting: an out-of-range type with a valid limit, or a valid type with a
  // negative limit. A limit of 0 is not in this group; it is accepted and ends with status 25.
  for (const Case c : {Case{3, 10}, Case{-1, 10}, Case{SinglePowerMethod, -1}, Case{FullPowerMethod, -5}}) {
    MassOperator<double> mass(chain.M);
    ShiftInvertOperator<double> inverse(chain, 0.0);
    // Construction accepts these settings, and the refusal comes from compute as a status, unlike
    // null operators and empty problems, which already fail in the constructor.
    Power power(0.0, 3, 1e-8, c.maxIter, static_cast<PowerMethodType>(c.type), false, &inverse, &mass);
    std::string out;
    {
      StreamCapture capture;
      EXPECT_EQ(power.compute(), 34) << c.type << " " << c.maxIter;
      out = capture.str();
    }
    EXPECT_EQ(out, "");
    EXPECT_EQ(mass.calls + inverse.solveCalls + inverse.shiftedCalls, 0);
  }
}

TEST(PowerMethod, ConstructionRefusesNullOperatorsAndEmptyProblems) {
  const Chain chain = MakeChain(3, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  EXPECT_OV_CHECK(Power p(0.0, 3, 1e-8, 10, SinglePowerMethod, false, nullptr, &mass),
                  "Invalid nullptr of the shift-invert operator!");
  EXPECT_OV_CHECK(Power p(0.0, 3, 1e-8, 10, FullPowerMethod, false, &inverse, nullptr),
                  "Invalid nullptr of the host operator!");
  EXPECT_OV_CHECK(Power p(0.0, 0, 1e-8, 10, SinglePowerMethod, false, &inverse, &mass),
                  "Invalid input size!");
}

TEST(PowerMethod, AccessorsOfTheOtherFamilyAreRefused) {
  const Chain chain = MakeChain(3, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  // Neither solver is run, so the refusals depend on the method type alone and not on a missing
  // result.
  Power single(0.0, 3, 1e-8, 10, SinglePowerMethod, false, &inverse, &mass);
  Power full(0.0, 3, 1e-8, 10, FullPowerMethod, false, &inverse, &mass);
  OvDenseVector<double> v;
  OvDenseMatrix<double> m;
  double x = 0.0;
  EXPECT_OV_CHECK(single.fullEigenVectors(m), "Solver type SinglePowerMethod should not call this function!");
  EXPECT_OV_CHECK(single.fullEigenValues(v), "Solver type SinglePowerMethod should not call this function!");
  EXPECT_OV_CHECK(full.singleEigenValue(x), "Solver type FullPowerMethod should not call this function!");
  EXPECT_OV_CHECK(full.singleEigenVector(v), "Solver type FullPowerMethod should not call this function!");
  // singleEigenVector has a vector and a matrix overload, and each must refuse on its own.
  EXPECT_OV_CHECK(full.singleEigenVector(m), "Solver type FullPowerMethod should not call this function!");
}

TEST(PowerMethod, AccessorsSizeEmptyTargetsAndKeepLargerOnes) {
  const Chain chain = MakeChain(3, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.5);
  Power full(0.5, 3, 1e-10, 500, FullPowerMethod, false, &inverse, &mass);
  Power single(0.5, 3, 1e-12, 500, SinglePowerMethod, false, &inverse, &mass);
  {
    StreamCapture capture;
    ASSERT_EQ(full.compute(), 1);
  }
  ASSERT_EQ(single.compute(), 1);

  // The value -7 marks entries the accessor must not touch. Of five entries, the first three
  // receive eigenvalues and index 3 keeps its mark, while a target of two is refused before
  // anything is written.
  OvDenseVector<double> five(5, -7.0), two(2, -7.0);
  full.fullEigenValues(five);
  EXPECT_EQ(five.size(), 5u);
  EXPECT_EQ(five[3], -7.0);
  EXPECT_NE(five[2], -7.0);
  EXPECT_OV_CHECK(full.fullEigenValues(two), "Invalid input index");
  EXPECT_EQ(two[0], -7.0);  // nothing written

  OvDenseVector<double> empty, three(3, -7.0);
  single.singleEigenValue(empty);
  ASSERT_EQ(empty.size(), 1u);
  single.singleEigenValue(three);
  EXPECT_EQ(three[0], empty[0]);
  EXPECT_EQ(three[1], -7.0);

  // An empty matrix is resized to 3 x 1. A wider one keeps its shape and only column 0 is filled,
  // but two rows cannot hold a vector of length 3.
  OvDenseMatrix<double> column, wide(3, 2), wrong(2, 1);
  wide.SetConstant(-7.0);
  single.singleEigenVector(column);
  EXPECT_EQ(column.rows(), 3u);
  EXPECT_EQ(column.cols(), 1u);
  single.singleEigenVector(wide);
  EXPECT_DOUBLE_EQ(wide(0, 0), column(0, 0));
  EXPECT_EQ(wide(0, 1), -7.0);
  EXPECT_OV_CHECK(single.singleEigenVector(wrong), "The input vector size does not match");
}

TEST(PowerMethod, CopiesShareOneCore) {
  const Chain chain = MakeChain(4, false);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  Power a(0.0, 4, 1e-12, 200, SinglePowerMethod, false, &inverse, &mass);
  Power b(a);
  Power c(0.0, 4, 1e-12, 200, RayQuoPowerMethod, false, &inverse, &mass);
  // Assignment replaces the Rayleigh quotient core of c with the one a and b share. Running b
  // alone therefore makes the result readable through a and c.
  c = a;
  ASSERT_EQ(b.compute(), 1);
  double la = 0.0, lc = 0.0;
  a.singleEigenValue(la);
  c.singleEigenValue(lc);
  EXPECT_EQ(la, lc);
  EXPECT_EQ(a.pimpl, c.pimpl);
}

TEST(PowerMethod, FloatInstanceFindsTheSmallestEigenvalue) {
  const Chain chain = MakeChain(5, false);
  MassOperator<float> mass(chain.M);
  ShiftInvertOperator<float> inverse(chain, 0.0);
  OvPowerMethod<float, int> power(0.0f, 5, 1e-6f, 200, SinglePowerMethod, false, &inverse, &mass);
  ASSERT_EQ(power.compute(), 1);
  float lambda = 0.0f;
  power.singleEigenValue(lambda);
  // The reference eigenvalue is computed in double, and the bound of 1e-4 leaves room for
  // single-precision rounding in the solver.
  EXPECT_NEAR(lambda, chain.Eigenvalues()(0), 1e-4);
}

}  // namespace
}  // namespace eigen_test
