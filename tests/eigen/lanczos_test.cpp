// The Lanczos processes and the explicitly and implicitly restarted Lanczos solvers over host
// operators of spring-mass chains, against Eigen's dense generalised eigensolver.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvDenseMatrix.h"
#include "OvDenseVector.h"
#include "OvERLM.h"
#include "OvIRLM.h"
#include "eigen_support.h"
#include "support/ovtest_check.h"
#include "oveigensolver/overlmcore.h"
#include "oveigensolver/ovidlanczoscore.h"
#include "oveigensolver/ovirlmcore.h"
#include "oveigensolver/ovlanghepcore.h"

namespace eigen_test {
namespace {

using Erlm = OvERLM<double, int>;
using Irlm = OvIRLM<double, int>;

// Runs the Lanczos processes and both restarted solvers on spring-mass chains and compares them
// with Eigen's dense eigenvalues. The inverse and mass operators together form Op = (K - sigma
// M)^-1 M, whose value theta belongs to lambda = sigma + 1 / theta, so the largest |theta| are the
// eigenvalues nearest the shift. Some tests call single stages on a core and check the Lanczos
// relation; the others call compute and then read eigenValues and eigenVectors. The solvers
// receive the operators by address, so the tests declare the operators first and keep them alive.
DVec ToEigen(const OvDenseVector<double>& v) { return Eigen::Map<const DVec>(v.data(), v.size()); }
// Copies through the element accessor, so it does not depend on how the matrix stores its entries.
Dense ToEigen(const OvDenseMatrix<double>& m) {
  Dense d(m.rows(), m.cols());
  for (int j = 0; j < d.cols(); ++j)
    for (int i = 0; i < d.rows(); ++i) d(i, j) = m(i, j);
  return d;
}

// The k eigenvalues nearest sigma, ascending.
DVec NearestTo(const DVec& all, double sigma, int k) {
  std::vector<double> v(all.data(), all.data() + all.size());
  // Sorted by distance first, cut to k, then sorted by value. For {1, 4, 5, 9}, sigma = 4.4 and k
  // = 2 the distances 3.4, 0.4, 0.6 and 4.6 keep 4 and 5.
  std::sort(v.begin(), v.end(), [&](double a, double b) { return std::abs(a - sigma) < std::abs(b - sigma); });
  // Needs k no larger than the number of eigenvalues; a larger k would pad the result with zeros.
  v.resize(static_cast<size_t>(k));
  std::sort(v.begin(), v.end());
  // Returning by value copies the mapped data out before v is destroyed.
  return Eigen::Map<DVec>(v.data(), k);
}

// Eigenvalues scale by kScale / mScale, so 1e8 and 1e-9 multiply them by 1e17, while the
// eigenvectors keep their directions.
Chain Scaled(const Chain& c, double kScale, double mScale) { return Chain{c.K * kScale, c.M * mScale}; }

// Op = (K - sigma M)^-1 M as a dense matrix.
Dense DenseOperator(const Chain& c, double sigma) { return (c.K - sigma * c.M).fullPivLu().solve(c.M); }

// A chain in millimetres, newtons and tonnes: springs graded from 1e5 to 1e8 N/mm between two
// walls, masses of 1e-9 t and more. The values of Op = K^-1 M are tiny (4e-11 and below), far
// smaller than the M-norm of a random start vector, and so are the residuals of Ritz pairs near
// convergence.
Chain UnitsChain(int n) {
  Chain c{Dense::Zero(n, n), Dense::Zero(n, n)};
  // n masses need n + 1 springs: i = 0 gives 1e5 and i = n gives 1e8.
  auto spring = [n](int i) { return 1e5 * std::pow(1e3, static_cast<double>(i) / n); };  // i = 0 .. n
  for (int i = 0; i < n; ++i) {
    // Mass i sits between springs i and i + 1. Springs 0 and n hold the chain to the walls, which
    // keeps K positive definite and makes the zero shift usable.
    c.K(i, i) = spring(i) + spring(i + 1);
    if (i + 1 < n) c.K(i, i + 1) = c.K(i + 1, i) = -spring(i + 1);
    // For example, i = 2 gives 1e-9 * (1 + 1.5 + 0.2) = 2.7e-9.
    c.M(i, i) = 1e-9 * (1.0 + 0.75 * (i % 3) + 0.1 * i);
  }
  return c;
}

// |Op x - theta x|_M / (theta |x|_M) for Op = K^-1 M: what the convergence test of the
// shift-invert solvers bounds by tol.
double OperatorResidual(const Chain& c, const Dense& op, const DVec& x, double theta) {
  const DVec e = op * x - theta * x;
  // The root of a ratio of squared M-norms. Dividing by |theta| as well makes the result
  // independent of the length of x and of the units of Op.
  return std::sqrt(e.dot(c.M * e) / x.dot(c.M * x)) / std::abs(theta);
}

enum class Solver { ERLM, IRLM };

// One combination of settings. tridiag matters for IRLM only, and scaled changes the units but not
// the problem, so the same relative accuracy is expected.
struct SolveCase {
  Solver solver;
  TridiagSolverType tridiag;
  ReOrthType reOrth;
  bool uniform;
  bool shiftInside;
  bool scaled;  // K times 1e8, M times 1e-9
};

std::string SolveCaseName(const ::testing::TestParamInfo<SolveCase>& info) {
  const SolveCase& c = info.param;
  std::string s = c.solver == Solver::ERLM ? "ERLM" : "IRLM";
  // Every field that varies has to reach the name, since GoogleTest requires distinct names. The
  // tridiagonal solver is left out for ERLM, where it does not vary.
  if (c.solver == Solver::IRLM) s += c.tridiag == TriOrthoPower ? "_OrthoIteration" : "_TridiagQR";
  s += c.reOrth == TwoPassReOrth ? "_TwoPass" : "_Iterative";
  s += c.uniform ? "_Uniform" : "_Mixed";
  s += c.shiftInside ? "_ShiftInside" : "_ZeroShift";
  if (c.scaled) s += "_Scaled";
  return s;
}

// Wraps the case in a TestParamInfo to reuse the name function; the index 0 is a filler that the
// name does not use.
void PrintTo(const SolveCase& c, std::ostream* os) { *os << SolveCaseName({c, 0}); }

// ERLM contributes 2 * 2 * 2 * 2 = 16 cases and IRLM twice that, 48 in total.
std::vector<SolveCase> AllSolveCases() {
  std::vector<SolveCase> cases;
  for (Solver s : {Solver::ERLM, Solver::IRLM})
    for (TridiagSolverType t : {TriOrthoPower, TridiagQR}) {
      if (s == Solver::ERLM && t == TridiagQR) continue;  // ERLM has one tridiagonal solver
      for (ReOrthType r : {TwoPassReOrth, IterativeReOrth})
        for (bool uniform : {true, false})
          for (bool inside : {false, true})
            for (bool scaled : {false, true}) cases.push_back({s, t, r, uniform, inside, scaled});
    }
  return cases;
}

class LanczosSolveCases : public ::testing::TestWithParam<SolveCase> {};

TEST_P(LanczosSolveCases, FindTheEigenvaluesNearestTheShift) {
  const SolveCase c = GetParam();
  const int n = c.uniform ? 120 : 160, k = 4, m = 20;
  const double kScale = c.scaled ? 1e8 : 1.0, mScale = c.scaled ? 1e-9 : 1.0;
  const Chain base = MakeChain(n, c.uniform);
  const Chain chain = Scaled(base, kScale, mScale);
  // The reference comes from the unscaled chain; results in scaled units are converted back before
  // they are compared with it.
  const DVec all = base.Eigenvalues();
  // The inside shift lies 60 % of the way from all(20) to all(21). It is no eigenvalue, so K -
  // sigma M stays invertible, and it is not midway, so the two neighbours are not equally near:
  // 0.4 of the gap against 0.6.
  const double sigma0 = c.shiftInside ? 0.5 * (all(20) + all(21)) + 0.1 * (all(21) - all(20)) : 0.0;
  // The shift has to move with the eigenvalues: in scaled units it is 1e17 times larger.
  const double sigma = sigma0 * kScale / mScale;
  const DVec expected = NearestTo(all, sigma0, k);

  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, sigma);
  OvDenseVector<double> values;
  OvDenseMatrix<double> vectors;
  if (c.solver == Solver::ERLM) {
    Erlm erlm(sigma, n, k, m, c.reOrth, 1e-10, 200, false, &inverse, &mass);
    erlm.compute();
    erlm.eigenValues(values);
    erlm.eigenVectors(vectors);
  } else {
    Irlm irlm(sigma, n, k, m, c.reOrth, 1e-10, 300, Magnitude, c.tridiag, ShiftInvert, false, &inverse, &mass);
    // A return of 1 means that all wanted values converged. The ERLM branch has no status check
    // and relies on the accuracy checks below.
    ASSERT_EQ(irlm.compute(), 1);
    irlm.eigenValues(values);
    irlm.eigenVectors(vectors, AsComputed);
  }
  ASSERT_EQ(values.size(), static_cast<size_t>(k));
  // A converted copy. values keeps the scaled units and the solver's order, which the pair checks
  // below need.
  DVec found = ToEigen(values) / (kScale / mScale);
  const Dense X = ToEigen(vectors);
  ASSERT_EQ(X.cols(), k);
  for (int j = 0; j < k; ++j) {
    // Column j belongs to values[j], so the pairs are checked in the solver's own order; only the
    // copy is sorted afterwards.
    EXPECT_LT(RelativeResidual(chain, X.col(j), values[j]), 1e-8) << "pair " << j;
    // Both solvers are expected to return vectors of M-norm 1, not of Euclidean length 1.
    EXPECT_NEAR(X.col(j).dot(chain.M * X.col(j)), 1.0, 1e-8) << "pair " << j;
  }
  std::sort(found.data(), found.data() + k);
  for (int j = 0; j < k; ++j) EXPECT_NEAR(found(j), expected(j), 1e-8 * std::abs(expected(j))) << "value " << j;
}

INSTANTIATE_TEST_SUITE_P(Chains, LanczosSolveCases, ::testing::ValuesIn(AllSolveCases()), SolveCaseName);

// ---- the processes ------------------------------------------------------------------------

class LangHEPRelation : public ::testing::TestWithParam<ReOrthType> {};

TEST_P(LangHEPRelation, FactorizationAndExtensionKeepTheLanczosRelation) {
  // In these units the values of Op are about 1e-17 of the unscaled ones, so the checks on T and
  // on the residual must be relative to pass or fail meaningfully.
  const Chain chain = Scaled(MakeChain(90, false), 1e8, 1e-9);
  const double sigma = 0.0;
  const int n = chain.n(), k = 3, m = 12;
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, sigma);
  OvLangHEPCore lanczos(sigma, n, k, m, GetParam(), 1e-10, &inverse, &mass);
  OvVectorCore<double> r(static_cast<size_t>(n), 0.0);
  r.SetRandom();
  OvDenseMatrixCore<double> V(n, m, 0.0), MV(n, m, 0.0);
  // One entry more than there are steps: beta[m] is the M-norm of the residual left after the last
  // one.
  std::vector<double> beta(m + 1, 0.0);
  OvTridiagCore<double> T(m);
  ASSERT_EQ(lanczos.Factorize(r, MV, V, beta, T), 1);
  const Dense op = DenseOperator(chain, sigma);
  // Captures by reference, so the second call sees what Extend wrote into V, MV, T, beta and r.
  auto check = [&](const char* what) {
    const Dense Tm = ToDense(FromCore(T));
    Dense rel = op * V.Mat() - V.Mat() * Tm;
    // The relation is Op V - V T = r e_m^T: the residual appears in the last column only, and
    // every other column must vanish by itself.
    rel.col(m - 1) -= r.vec();
    EXPECT_LT(rel.norm() / Tm.norm(), 1e-10) << what;
    // V is orthonormal in the M inner product, so the plain product of V with itself is not the
    // identity here.
    EXPECT_LT((V.Mat().transpose() * chain.M * V.Mat() - Dense::Identity(m, m)).norm(), 1e-10) << what;
    // MV is carried along as M V. If it drifted from V, later orthogonalisation against it would
    // be wrong.
    EXPECT_LT((MV.Mat() - chain.M * V.Mat()).norm() / MV.Mat().norm(), 1e-12) << what;
    EXPECT_NEAR(beta[m], std::sqrt(r.vec().dot(chain.M * r.vec())), 1e-10 * beta[m]) << what;
  };
  check("factorization");
  // An extension from step k of a truncated factorisation rebuilds the same kind of relation.
  r.vec() = V.Mat().col(k) * T.SubDiag(k - 1);
  // Extend starts from the residual after k steps, set just above: with k = 3 it is column 3 of V
  // times SubDiag(2). Columns 0 to 2 are kept as they are.
  ASSERT_EQ(lanczos.Extend(r, MV, V, beta, T, k), 1);
  check("extension");
}

INSTANTIATE_TEST_SUITE_P(ReOrth, LangHEPRelation, ::testing::Values(TwoPassReOrth, IterativeReOrth),
                         [](const ::testing::TestParamInfo<ReOrthType>& i) {
                           return std::string(i.param == TwoPassReOrth ? "TwoPass" : "Iterative");
                         });

// Starts near and in an invariant subspace (the span of the first eigenvectors), in the units of
// a solid model: a residual that is small only against the start vector and the largest value of
// Op is kept as a coupling; one that is roundoff against Op v_j is dropped and recorded.
TEST(LangHEP, ASmallResidualIsKeptAndARoundoffResidualIsDropped) {
  struct Case {
    Chain chain;
    int eigenvectors;
    double noise;  // M-norm of the random part of the start
  };
  // The first start is three eigenvectors plus noise of M-norm 1e-6; the second is two
  // eigenvectors with no noise at all.
  const Case cases[] = {{UnitsChain(60), 3, 1e-6}, {Scaled(MakeChain(12, true), 1e8, 1e-9), 2, 0.0}};
  for (const Case& c : cases) {
    // Step j is where the basis fills the span of the eigenvectors: j = 2 for three of them, j = 1
    // for two. What remains after it is either noise or roundoff.
    const int n = c.chain.n(), m = 6, j = c.eigenvectors - 1;
    MassOperator<double> mass(c.chain.M);
    ShiftInvertOperator<double> inverse(c.chain, 0.0);
    OvLangHEPCore lanczos(0.0, n, 2, m, TwoPassReOrth, 1e-10, &inverse, &mass);
    OvDenseMatrixCore<double> V(n, m, 0.0), MV(n, m, 0.0);
    std::vector<double> beta(m + 1, 0.0);
    OvTridiagCore<double> T(m);
    const Eigen::GeneralizedSelfAdjointEigenSolver<Dense> ref(c.chain.K, c.chain.M);
    OvVectorCore<double> r(static_cast<size_t>(n), 0.0);
    r.SetRandom();
    // Scales the random vector to M-norm c.noise. With noise 0 it vanishes and the start lies in
    // the invariant subspace up to roundoff.
    r.vec() *= c.noise / std::sqrt(r.vec().dot(c.chain.M * r.vec()));
    // Eigen returns these eigenvectors with M-norm 1, so the noise is small against a start of
    // order 1.
    r.vec() += ref.eigenvectors().leftCols(c.eigenvectors).rowwise().sum();
    ASSERT_EQ(lanczos.Factorize(r, MV, V, beta, T), 1);
    const Dense Tm = ToDense(FromCore(T));
    Dense rel = DenseOperator(c.chain, 0.0) * V.Mat() - V.Mat() * Tm;
    rel.col(m - 1) -= r.vec();
    // Holds for all 6 columns, so after a dropped residual the process must go on with a new
    // direction orthogonal to the earlier ones.
    EXPECT_LT((V.Mat().transpose() * c.chain.M * V.Mat() - Dense::Identity(m, m)).norm(), 1e-10) << n;
    if (c.noise > 0.0) {
      // The coupling of step j is about noise times the values of Op: 1e-17 against |T| ~ 4e-11.
      EXPECT_TRUE(lanczos.m_dropped.empty()) << lanczos.m_dropped.size();
      EXPECT_GT(T.SubDiag(j), 0.0);
      // The upper bound confirms that the case is a hard one: the coupling is tiny against T and
      // must still be kept.
      EXPECT_LT(T.SubDiag(j), 1e-4 * Tm.norm());
      EXPECT_LT(rel.norm() / Tm.norm(), 1e-10);
    } else {
      // Each record pairs the step with the size of what was dropped.
      ASSERT_EQ(lanczos.m_dropped.size(), 1u);
      EXPECT_EQ(lanczos.m_dropped[0].first, j);
      EXPECT_LT(lanczos.m_dropped[0].second, 1e-12 * Tm.norm());
      // A negligible coupling splits T into two blocks at step j, as an invariant subspace
      // requires.
      EXPECT_LT(std::abs(T.SubDiag(j)), 1e-12 * Tm.norm());
      // The relation still holds to 1e-10, because what was dropped is below 1e-12 of the norm of
      // T.
      EXPECT_LT(rel.norm() / Tm.norm(), 1e-10);
    }
  }
}

TEST(IDLanczos, TheScaledTridiagonalIsTheProjectionOnTheMNormalisedBasis) {
  const Chain chain = MakeChain(60, false);
  const int n = chain.n(), m = 10;
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  OvERLMCore<double> core(0.0, n, 2, m, TwoPassReOrth, 1e-10, 1, false, &inverse, &mass);
  core.m_resid.SetRandom();
  // Run returns the number of completed steps; m means that no breakdown occurred. A smaller count
  // would leave columns that the projection below must not use.
  ASSERT_EQ(core.m_lanczos->Run(core.m_resid, core.m_V, core.m_alpha, core.m_mnorm, core.m_T, 0), m);
  // Run is called directly here, so the test stores the step count itself before it calls
  // ScaleTridiag.
  core.m_filled = m;
  core.ScaleTridiag(m);
  Dense Vhat = core.m_V.Mat().leftCols(m);
  for (int i = 0; i < m; ++i) {
    // This process keeps the columns of V at Euclidean length 1 and their squared M-norms in
    // m_mnorm.
    EXPECT_NEAR(Vhat.col(i).norm(), 1.0, 1e-14);
    // Dividing by the root of the squared M-norm gives the M-orthonormal basis in which the scaled
    // tridiagonal must be the projection of Op.
    Vhat.col(i) /= std::sqrt(core.m_mnorm[i]);
  }
  const Dense projected = Vhat.transpose() * chain.M * DenseOperator(chain, 0.0) * Vhat;
  const Dense Ts = ToDense(FromCore(core.m_TScaled));
  EXPECT_LT((projected - Ts).norm() / Ts.norm(), 1e-10);
  EXPECT_LT((Vhat.transpose() * chain.M * Vhat - Dense::Identity(m, m)).norm(), 1e-10);
}

TEST(LangHEP, RandomRestartUsesTheMinimalStandardGenerator) {
  const Chain chain = MakeChain(8, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  OvLangHEPCore lanczos(0.0, 8, 1, 4, TwoPassReOrth, 1e-10, &inverse, &mass);
  OvDenseMatrixCore<double> V(8, 4, 0.0), MV(8, 4, 0.0);
  OvVectorCore<double> r(8, 0.0);
  ASSERT_TRUE(lanczos.RandomRestart(0, r, MV, V));
  // Step 0 gives seed 0, and a purely multiplicative generator never leaves 0, so each entry is 0
  // / (2^31 - 1) - 0.5.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(r.at(i), -0.5);  // seed 0 stays 0
  // Seed 2 j for j = 3, no projection when the basis is zero: s <- 16807 s mod (2^31 - 1), exact.
  ASSERT_TRUE(lanczos.RandomRestart(3, r, MV, V));
  // Step 3 gives seed 6. The first draw is 16807 * 6 = 100842, so r(0) is 100842 / 2147483647 -
  // 0.5, about -0.499953.
  std::uint64_t s = 6;
  for (size_t i = 0; i < 8; ++i) {
    // Needs 64 bits: the product can reach about 3.6e13 before the remainder is taken.
    s = (16807u * s) % 2147483647u;
    EXPECT_EQ(r.at(i), static_cast<double>(s) / 2147483647.0 - 0.5);
  }
  EXPECT_OV_CHECK(([&] {
              OvVectorCore<double> empty;
              lanczos.RandomRestart(1, empty, MV, V);
            })(), "The size of the vector should be larger than zero!");
}

TEST(LangHEP, RefusesInvalidSizes) {
  const Chain chain = MakeChain(5, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  // Each triple is {k, m, n}: k = 0, then k = 4 above m = 3, then m = 6 above n = 5. The
  // constructor takes n first, hence the reordered indices.
  for (auto kmn : std::vector<std::vector<int>>{{0, 3, 5}, {4, 3, 5}, {2, 6, 5}})
    EXPECT_OV_CHECK(([&] { OvLangHEPCore(0.0, kmn[2], kmn[0], kmn[1], TwoPassReOrth, 1e-8, &inverse, &mass); })(), "Invalid input size!");
}

// NaN compares false with everything, so a plain less-than is no valid sort order once a NaN is
// present; the keys need explicit treatment.
TEST(RitzPairs, NaNKeysSortLastInBothDirections) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {2.0, nan, -5.0, 1.0};
  // Direction 1 is ascending: -5, 1, 2 are indices 2, 3, 0, with the NaN at index 1 behind them.
  EXPECT_EQ(SortRitzPairs(values, 4, Algebraic, 1), (std::vector<int>{2, 3, 0, 1}));
  // Direction 0 is descending by |value|: 5, 2, 1 are indices 2, 0, 3.
  EXPECT_EQ(SortRitzPairs(values, 4, Magnitude, 0), (std::vector<int>{2, 0, 3, 1}));
  // A direction other than 0 and 1 leaves the original order.
  EXPECT_EQ(SortRitzPairs(values, 4, Magnitude, 7), (std::vector<int>{0, 1, 2, 3}));
}

// ---- IRLM ---------------------------------------------------------------------------------

// A mass operator that can be switched to zero (every product vanishes).
class SwitchableMass : public ::OvMVBaseCore<double, int> {
 public:
  explicit SwitchableMass(const Dense& M) : m_inner(M) {}
  void Apply(const double* x, int xs, double* y, int ys) const override {
    // The real product runs first, so the size checks still apply in the zero state.
    m_inner.Apply(x, xs, y, ys);
    if (zero) std::fill(y, y + ys, 0.0);
  }
  bool zero = false;

 private:
  MassOperator<double> m_inner;
};

TEST(IRLM, ABreakdownEndsTheSolveAndALaterSolveStartsAfresh) {
  const Chain chain = MakeChain(30, true);
  SwitchableMass mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  Irlm irlm(0.0, 30, 3, 8, TwoPassReOrth, 1e-10, 100, Magnitude, TridiagQR, ShiftInvert, false, &inverse, &mass);
  mass.zero = true;
  // With a zero mass every M-norm is 0 and no start vector can be normalised. The solver reports
  // 39 instead of dividing by zero.
  EXPECT_EQ(irlm.compute(), 39);
  OvDenseVector<double> none;
  // After a breakdown the result is empty, not filled with placeholders as ERLM does before
  // compute.
  irlm.eigenValues(none);
  EXPECT_EQ(none.size(), 0u);
  mass.zero = false;
  // The same object must recover, so nothing from the failed run may survive into this one.
  EXPECT_EQ(irlm.compute(), 1);
  OvDenseVector<double> values;
  irlm.eigenValues(values);
  const DVec expected = NearestTo(chain.Eigenvalues(), 0.0, 3);
  ASSERT_EQ(values.size(), 3u);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(values[j], expected(j), 1e-9 * expected(j));
}

TEST(IRLM, ACompleteBasisConvergesInOneTest) {
  for (int n : {1, 6}) {
    const Chain chain = MakeChain(n, false);
    MassOperator<double> mass(chain.M);
    ShiftInvertOperator<double> inverse(chain, 0.0);
    // k = m = n is accepted although k = m below n is refused. The basis then spans the whole
    // space, so the residual is roundoff; n = 1 also covers a tridiagonal without off-diagonals.
    Irlm irlm(0.0, n, n, n, IterativeReOrth, 1e-10, 50, Magnitude, TridiagQR, ShiftInvert, false, &inverse, &mass);
    ASSERT_EQ(irlm.compute(), 1) << n;
    OvDenseVector<double> values;
    irlm.eigenValues(values);
    const DVec expected = chain.Eigenvalues();
    ASSERT_EQ(values.size(), static_cast<size_t>(n));
    // Magnitude keeps the largest |theta|: the final order is ascending |lambda|.
    for (int j = 0; j < n; ++j) EXPECT_NEAR(values[j], expected(j), 1e-10 * expected(j)) << n;
  }
}

TEST(IRLM, IterationLimitReturns25AndOnlyConvergedValues) {
  const Chain chain = MakeChain(100, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  // A limit of 0 is a valid setting here: compute returns 25 and no value is handed out.
  Irlm none(0.0, 100, 4, 9, TwoPassReOrth, 1e-12, 0, Magnitude, TridiagQR, ShiftInvert, false, &inverse, &mass);
  EXPECT_EQ(none.compute(), 25);
  OvDenseVector<double> empty;
  none.eigenValues(empty);
  EXPECT_EQ(empty.size(), 0u);
  Irlm few(0.0, 100, 4, 9, TwoPassReOrth, 1e-12, 1, Magnitude, TridiagQR, ShiftInvert, false, &inverse, &mass);
  EXPECT_EQ(few.compute(), 25);
  OvDenseVector<double> values;
  few.eigenValues(values);
  const DVec all = chain.Eigenvalues();
  // Whatever converged is back-transformed: eigenvalues, not Ritz values theta = 1 / lambda.
  EXPECT_LT(values.size(), 4u);
  // The smallest eigenvalue is 4 sin^2(pi / 202), about 9.67e-4, and its theta is about 1034. An
  // untransformed theta would lie far outside the spectrum, which stays below 4.
  for (size_t j = 0; j < values.size(); ++j)
    EXPECT_LT((all.array() - values[j]).abs().minCoeff(), 1e-6 * all(0)) << values[j];
}

TEST(IRLM, RefusesInvalidSettings) {
  const Chain chain = MakeChain(10, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  // Returns a callable, so construction happens inside the check macro. The settings are captured
  // by value because the parameters end with this call; the operators outlive it and go by
  // reference.
  auto make = [&](double sigma, int k, int m, AnalysisType a) {
    return [=, &mass, &inverse] { Irlm(sigma, 10, k, m, TwoPassReOrth, 1e-8, 10, Magnitude, TridiagQR, a, false, &inverse, &mass); };
  };
  // With sigma = 0 the ratio lambda / (lambda - sigma) is 1 for every eigenvalue, so it could not
  // tell them apart.
  EXPECT_OV_CHECK((make(0.0, 3, 6, IndefiniteB))(), "sigma can not be zero for the AnalysisType::IndefiniteB");
  // k = m is refused here because m is below n = 10; the next two break k > 0 and m <= n.
  EXPECT_OV_CHECK((make(0.0, 4, 4, ShiftInvert))(), "Invalid input size!");
  EXPECT_OV_CHECK((make(0.0, 0, 4, ShiftInvert))(), "Invalid input size!");
  EXPECT_OV_CHECK((make(0.0, 3, 11, ShiftInvert))(), "Invalid input size!");
  Irlm irlm(0.0, 10, 3, 6, TwoPassReOrth, 1e-10, 50, Magnitude, TridiagQR, ShiftInvert, false, &inverse, &mass);
  ASSERT_EQ(irlm.compute(), 1);
  // An empty vector is sized by the call, but one that already has a size must match the 3 values
  // found.
  OvDenseVector<double> wrong(2);
  EXPECT_OV_CHECK(([&] { irlm.eigenValues(wrong); })(), "Invalid input vector size!");
}

TEST(IRLM, EigenvectorNormsFollowTheOutputType) {
  const Chain chain = MakeChain(40, false);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  Irlm irlm(0.0, 40, 3, 10, TwoPassReOrth, 1e-10, 100, Magnitude, TridiagQR, ShiftInvert, false, &inverse, &mass);
  ASSERT_EQ(irlm.compute(), 1);
  OvDenseMatrix<double> asComputed, normalized;
  // Both forms come from one compute; the output type changes only the scaling of the columns.
  irlm.eigenVectors(asComputed, AsComputed);
  irlm.eigenVectors(normalized, Normalized);
  const Dense A = ToEigen(asComputed), N = ToEigen(normalized);
  ASSERT_EQ(A.cols(), 3);
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(A.col(j).dot(chain.M * A.col(j)), 1.0, 1e-10);
    EXPECT_NEAR(N.col(j).norm(), 1.0, 1e-12);
  }
}

TEST(IRLM, IndefiniteBGivesTheSameEigenvalues) {
  const Chain chain = MakeChain(50, true);
  const DVec all = chain.Eigenvalues();
  // Midway between the third and fourth eigenvalues: nonzero, as IndefiniteB demands, and no
  // eigenvalue, so the shifted matrix can be inverted.
  const double sigma = 0.5 * (all(2) + all(3));
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, sigma);
  // Op here is (K - sigma M)^-1 M; with IndefiniteB the host would pass (K - sigma M)^-1 K, whose
  // Ritz values theta = lambda / (lambda - sigma) = 1 + sigma / (lambda - sigma).
  class KOperator : public ::OvMVBaseCore<double, int> {
   public:
    explicit KOperator(const Dense& K) : m_K(K) {}
    void Apply(const double* x, int, double* y, int n) const override {
      Eigen::Map<DVec>(y, n) = m_K * Eigen::Map<const DVec>(x, n);
    }
    Dense m_K;
  } kop(chain.K);
  // kop takes the place of the mass operator. The test depends on this, since the
  // back-transformation for IndefiniteB differs from the one for ShiftInvert.
  Irlm irlm(sigma, 50, 3, 12, TwoPassReOrth, 1e-10, 300, Magnitude, TridiagQR, IndefiniteB, false, &inverse, &kop);
  ASSERT_EQ(irlm.compute(), 1);
  OvDenseVector<double> values;
  irlm.eigenValues(values);
  const DVec expected = all.head(3);  // Magnitude: the smallest |lambda|
  ASSERT_EQ(values.size(), 3u);
  DVec got = ToEigen(values);
  // Sorted because only the set of values is tested here, not the order in which the solver
  // returns them.
  std::sort(got.data(), got.data() + 3);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(got(j), expected(j), 1e-8 * expected(j));
}

TEST(IRLM, PrintsOneLinePerWantedValueAndTest) {
  const Chain chain = MakeChain(20, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  // The basis has the full size m = n = 20, so the run can converge well within the limit of 5.
  Irlm irlm(0.0, 20, 2, 20, TwoPassReOrth, 1e-10, 5, Magnitude, TridiagQR, ShiftInvert, true, &inverse, &mass);
  std::string out;
  {
    // The inner scope ends the capture before the expectations run and report.
    StreamCapture capture;
    ASSERT_EQ(irlm.compute(), 1);
    out = capture.str();
  }
  // rfind with position 0 matches only at the start of the text, so this is a prefix test.
  EXPECT_EQ(out.rfind("The 0th eigenvalue, residual is : ", 0), 0u) << out;
  // The leading newline in the pattern proves that the second value starts its own line.
  EXPECT_NE(out.find("\nThe 1th eigenvalue, residual is : "), std::string::npos) << out;
  EXPECT_NE(out.find(",Threshold is : "), std::string::npos) << out;
}

// The residual estimates in the units of a solid model (UnitsChain): k = 10 wanted values, a
// basis small enough to need restarts, and sometimes a restart budget too small to finish.
struct UnitsCase {
  int m;
  ReOrthType reOrth;
  TridiagSolverType tridiag;
  int maxIter;
};

// For example, m12_TwoPass_TridiagQR_Restarts300. The restart limit is needed in the name, because
// two cases differ from others in that alone.
std::string UnitsCaseName(const ::testing::TestParamInfo<UnitsCase>& info) {
  const UnitsCase& c = info.param;
  return "m" + std::to_string(c.m) + (c.reOrth == TwoPassReOrth ? "_TwoPass" : "_Iterative") +
         (c.tridiag == TridiagQR ? "_TridiagQR" : "_OrthoIteration") + "_Restarts" + std::to_string(c.maxIter);
}

// 3 * 2 * 2 = 12 cases with a generous limit, then two with limits 2 and 1 that may stop early and
// so exercise partial results.
std::vector<UnitsCase> AllUnitsCases() {
  std::vector<UnitsCase> cases;
  for (int m : {12, 16, 20})
    for (ReOrthType r : {TwoPassReOrth, IterativeReOrth})
      for (TridiagSolverType t : {TridiagQR, TriOrthoPower}) cases.push_back({m, r, t, 300});
  cases.push_back({12, TwoPassReOrth, TridiagQR, 2});
  cases.push_back({16, IterativeReOrth, TridiagQR, 1});
  return cases;
}

void PrintTo(const UnitsCase& c, std::ostream* os) { *os << UnitsCaseName({c, 0}); }

class IRLMUnits : public ::testing::TestWithParam<UnitsCase> {};

// Status 1 only when all k values converged; every pair handed out meets its own criterion on the
// operator (within a factor for roundoff) and the residual in K and M that it implies,
// |K x - lambda M x| / |lambda M x| <= |K M^-1/2| |M^-1/2| |Op x - theta x|_M / |x|_M.
TEST_P(IRLMUnits, EveryReturnedPairMeetsItsCriterion) {
  const UnitsCase c = GetParam();
  const int n = 300, k = 10;
  const double tol = 1e-10;
  const Chain chain = UnitsChain(n);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  Irlm irlm(0.0, n, k, c.m, c.reOrth, tol, c.maxIter, Magnitude, c.tridiag, ShiftInvert, false, &inverse, &mass);
  // Kept rather than asserted, because stopping at the limit is a legitimate outcome here.
  const int status = irlm.compute();
  OvDenseVector<double> values;
  OvDenseMatrix<double> vectors;
  irlm.eigenValues(values);
  irlm.eigenVectors(vectors, AsComputed);
  const Dense X = ToEigen(vectors);
  const Dense op = DenseOperator(chain, 0.0);
  const DVec all = chain.Eigenvalues();
  const DVec invSqrtM = chain.M.diagonal().cwiseSqrt().cwiseInverse();
  // M is diagonal, so the norm of M^-1/2 is its largest entry and that of K M^-1/2 its largest
  // singular value.
  const double gain = Eigen::JacobiSVD<Dense>(chain.K * invSqrtM.asDiagonal()).singularValues()(0) * invSqrtM.maxCoeff();

  ASSERT_TRUE(status == 1 || status == 25) << status;
  if (status == 1) {
    ASSERT_EQ(values.size(), static_cast<size_t>(k));
  } else {
    // Status 25 with all k values present would contradict itself.
    EXPECT_LT(values.size(), static_cast<size_t>(k));
  }
  // The loop below indexes values by column, so the counts must agree; with nothing converged both
  // are 0.
  ASSERT_EQ(X.cols(), static_cast<Eigen::Index>(values.size()));
  for (int j = 0; j < X.cols(); ++j) {
    const DVec x = X.col(j);
    const double lambda = values[j];
    // The shift is 0, so theta is 1 / lambda. The factor 10 leaves room for roundoff above the
    // solver's own tolerance.
    EXPECT_LT(OperatorResidual(chain, op, x, 1.0 / lambda), 10 * tol) << "pair " << j << ", lambda " << lambda;
    const double residual = (chain.K * x - lambda * chain.M * x).norm() / (lambda * chain.M * x).norm();
    // From K (Op x - theta x) = -theta (K x - lambda M x), a relative operator residual of 10 tol,
    // times theta = 1 / lambda, gives at most 10 tol gain / lambda.
    EXPECT_LT(residual, 10 * tol * gain / lambda) << "pair " << j << ", lambda " << lambda;
    // Compared with the whole spectrum, because after an early stop the converged values need not
    // be the lowest ones.
    EXPECT_LT((all.array() - lambda).abs().minCoeff(), 1e-8 * lambda) << "pair " << j;
  }
  // Only full convergence promises the ten lowest eigenvalues with none skipped.
  if (status == 1) {
    DVec found = ToEigen(values);
    std::sort(found.data(), found.data() + k);
    for (int j = 0; j < k; ++j) EXPECT_NEAR(found(j), all(j), 1e-8 * all(j)) << "value " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, IRLMUnits, ::testing::ValuesIn(AllUnitsCases()), UnitsCaseName);

// ---- ERLM ---------------------------------------------------------------------------------

TEST(ERLM, RefusesInvalidSettings) {
  const Chain chain = MakeChain(10, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  auto make = [&](double sigma, int k, int m, int restarts) {
    return [=, &mass, &inverse] { Erlm(sigma, 10, k, m, TwoPassReOrth, 1e-8, restarts, false, &inverse, &mass); };
  };
  // Unlike IRLM, whose settings test checks only a zero sigma, ERLM refuses a negative shift.
  EXPECT_OV_CHECK((make(-1.0, 2, 5, 10))(), "sigma can not be less than zero!");
  EXPECT_OV_CHECK((make(0.0, 5, 5, 10))(), "k,m should satisfied k<m and m<=n !");
  EXPECT_OV_CHECK((make(0.0, 2, 11, 10))(), "k,m should satisfied k<m and m<=n !");
  // k = 0 satisfies k < m and m <= n, so it passes the check of the two lines above and meets a
  // separate one with its own text.
  EXPECT_OV_CHECK((make(0.0, 0, 5, 10))(), "k > 0 && k <= m && m <= n");
  // IRLM accepts a limit of 0, but ERLM needs at least one run.
  EXPECT_OV_CHECK((make(0.0, 2, 5, 0))(), "The maximum number of restarts should be at least 1!");
}

TEST(ERLM, HandsOutNoUnsetResults) {
  const Chain chain = MakeChain(30, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  Erlm erlm(0.0, 30, 3, 8, TwoPassReOrth, 1e-10, 10, false, &inverse, &mass);
  OvDenseVector<double> before;
  erlm.eigenValues(before);
  ASSERT_EQ(before.size(), 3u);
  // Before compute the vector already has its k = 3 entries, and NaN marks them as unset; the
  // eigenvectors are zero instead.
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(before[i]));
  OvDenseMatrix<double> vectors;
  erlm.eigenVectors(vectors);
  EXPECT_EQ(ToEigen(vectors).norm(), 0.0);
  // The output is only sized when it is empty: 2 entries are too few for 3 values, and 29 rows do
  // not fit n = 30.
  OvDenseVector<double> small(2);
  EXPECT_OV_CHECK(([&] { erlm.eigenValues(small); })(), "Invalid input index");
  OvDenseMatrix<double> wrongRows(29, 3);
  EXPECT_OV_CHECK(([&] { erlm.eigenVectors(wrongRows); })(), "The input vector size does not match");
}

TEST(ERLM, BreakdownInAnInvariantSubspaceStillGivesFiniteResults) {
  // A start inside a 2-dimensional invariant subspace makes the first run break down at step 1;
  // the rest is found after a restart from a random vector orthogonal to what was locked.
  const Chain chain = MakeChain(12, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  OvERLMCore<double> core(0.0, 12, 3, 6, TwoPassReOrth, 1e-10, 20, false, &inverse, &mass);
  Eigen::GeneralizedSelfAdjointEigenSolver<Dense> ref(chain.K, chain.M);
  // Op maps this sum into the span of the same two eigenvectors, so no third independent direction
  // can arise from it.
  core.m_resid.vec() = ref.eigenvectors().col(0) + ref.eigenvectors().col(1);
  // The stages of one round are called by hand in order: Run, ComputeRitz, CountConverged,
  // FormRitzVectors, Restart. Each works on what the one before left in the core.
  core.m_filled = core.m_lanczos->Run(core.m_resid, core.m_V, core.m_alpha, core.m_mnorm, core.m_T, 0);
  // Two of the six possible steps were completed before the breakdown.
  EXPECT_EQ(core.m_filled, 2);
  core.ComputeRitz();
  // In an invariant subspace the Ritz pairs are exact up to roundoff, so both count as converged,
  // one fewer than the three wanted.
  EXPECT_EQ(core.CountConverged(), 2);
  core.FormRitzVectors();
  EXPECT_EQ(core.Restart(), 2);
  // With shift 0 the eigenvalue is 1 / theta. Both tolerances are taken relative to the larger
  // eigenvalue.
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(1.0 / core.m_ritz.at(i), ref.eigenvalues()(i), 1e-10 * ref.eigenvalues()(1));
  core.compute();
  OvVectorCore<double> values;
  core.eigenValues(values);
  // Unset results are NaN, so a finite third value also shows that one was found beyond the first
  // two.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(values.at(i)));
}

TEST(ERLM, PrintsOneLinePerTestedValue) {
  const Chain chain = MakeChain(30, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  // A limit of 1 allows a single round of tests, so the output must have exactly k = 2 lines.
  Erlm erlm(0.0, 30, 2, 8, TwoPassReOrth, 1e-10, 1, true, &inverse, &mass);
  std::string out;
  {
    StreamCapture capture;
    erlm.compute();
    out = capture.str();
  }
  EXPECT_EQ(out.rfind(" thresh : ", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  EXPECT_NE(out.find(", residual: "), std::string::npos) << out;
}

TEST(ERLM, TheFloatInstanceFindsTheLowestEigenvalues) {
  const Chain chain = MakeChain(60, false);
  MassOperator<float> mass(chain.M);
  ShiftInvertOperator<float> inverse(chain, 0.0);
  // The tolerance is 1e-5 because float carries only about seven digits; the 1e-10 of the double
  // tests would be out of reach.
  OvERLM<float, int> erlm(0.0f, 60, 3, 12, TwoPassReOrth, 1e-5f, 100, false, &inverse, &mass);
  erlm.compute();
  OvDenseVector<float> values;
  erlm.eigenValues(values);
  const DVec expected = chain.Eigenvalues();
  ASSERT_EQ(values.size(), 3u);
  std::vector<float> got(values.data(), values.data() + 3);
  // Sorted before the comparison, so the order of the solver's output is not tested here.
  std::sort(got.begin(), got.end());
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[j], expected(j), 1e-4 * expected(j));
}

TEST(ERLM, CopiesShareOneCore) {
  const Chain chain = MakeChain(30, true);
  MassOperator<double> mass(chain.M);
  ShiftInvertOperator<double> inverse(chain, 0.0);
  Erlm a(0.0, 30, 2, 8, TwoPassReOrth, 1e-10, 50, false, &inverse, &mass);
  Erlm b(a);
  Erlm c(0.0, 30, 2, 8, TwoPassReOrth, 1e-10, 50, false, &inverse, &mass);
  // c gives up the core it was built with; from here all three handles name the same one.
  c = a;
  EXPECT_EQ(b.pimpl, a.pimpl);
  EXPECT_EQ(c.pimpl, a.pimpl);
  // Runs after the copies were made, so c can see the result only through shared state. A core of
  // its own would still hold NaN.
  a.compute();
  OvDenseVector<double> values;
  c.eigenValues(values);
  EXPECT_NEAR(values[0], chain.Eigenvalues()(0), 1e-9);
}

}  // namespace
}  // namespace eigen_test
