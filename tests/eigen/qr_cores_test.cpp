// The shifted tridiagonal QR step with its accumulated rotations, and the Givens QR of a dense
// square matrix.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "eigen_support.h"
#include "oveigensolver/ovgivensqrcore.h"
#include "oveigensolver/ovtridiagqrcore.h"

namespace eigen_test {
namespace {

using TriQR = OvTridiagQRCore<double, int>;

// R as a dense upper triangle from the diagonal and both superdiagonals of a factorisation.
Dense DenseR(const TriQR& qr) {
  const int n = qr.m_rows;
  Dense R = Dense::Zero(n, n);
  // The diagonal holds n entries, the first superdiagonal n - 1 and the second n - 2. The loop
  // bounds follow that, so order 1 reads no superdiagonal and order 2 reads only the first one.
  for (int i = 0; i < n; ++i) R(i, i) = qr.m_main_diag.at(i);
  for (int i = 0; i + 1 < n; ++i) R(i, i + 1) = qr.m_super_diag.at(i);
  for (int i = 0; i + 2 < n; ++i) R(i, i + 2) = qr.m_super_diag2.at(i);
  return R;
}

struct QRStepCase {
  int n;
  TridiagKind kind;
  double shift;
};

void PrintTo(const QRStepCase& c, std::ostream* os) { *os << KindName(c.kind) << "_n" << c.n << "_shift" << c.shift; }

class QRStepCases : public ::testing::TestWithParam<QRStepCase> {};

TEST_P(QRStepCases, OneStepIsAnOrthogonalSimilarity) {
  const QRStepCase c = GetParam();
  const Tridiag t = RandomTridiag(c.n, c.kind, 20u + c.n);
  OvTridiagCore<double> T = ToCore<double>(t);
  // The dense copy comes from t before the step, because FormRQ later overwrites T and the
  // comparison still needs the original matrix.
  const Dense A = ToDense(t);

  TriQR qr(c.n);
  qr.compute(T, c.shift);
  // Fatal on failure, because DenseR reads n - 2 entries from this array. The max keeps order 1 at
  // 0; without it, -1 would turn into a huge size_t.
  ASSERT_EQ(qr.m_super_diag2.size(), static_cast<size_t>(std::max(0, c.n - 2)));
  // The comparison is exact: the eliminated subdiagonal has to be stored as zeros, not as rounding
  // residue.
  EXPECT_EQ(qr.m_sub_diag.vec(), DVec::Zero(std::max(0, c.n - 1)));
  OvDenseMatrixCore<double> Q(c.n, c.n);
  // AccumulateQ applies the stored rotations to the matrix it is given, so starting from the
  // identity yields Q itself.
  Q.SetIdentity();
  qr.AccumulateQ(Q);
  const Dense q = Q.Mat();
  const Dense shifted = A - c.shift * Dense::Identity(c.n, c.n);
  EXPECT_LE((q.transpose() * q - Dense::Identity(c.n, c.n)).norm(), 1e-14 * c.n);
  // The tolerance grows with the norm of the shifted matrix, and the added 1 keeps it from
  // vanishing when that norm is small.
  EXPECT_LE((q * DenseR(qr) - shifted).norm(), 1e-13 * (1.0 + shifted.norm()));

  qr.FormRQ(T);
  EXPECT_LE((ToDense(FromCore(T)) - q.transpose() * A * q).norm(), 1e-13 * (1.0 + A.norm()));
}

// Order 1 has nothing to rotate and order 2 has no second superdiagonal; the larger orders fill
// all three diagonals of R. Zero, positive and negative shifts are covered.
INSTANTIATE_TEST_SUITE_P(Random, QRStepCases,
                         ::testing::Values(QRStepCase{1, TridiagKind::Definite, 0.5},
                                           QRStepCase{2, TridiagKind::Definite, 0.0},
                                           QRStepCase{3, TridiagKind::Indefinite, 1.25},
                                           QRStepCase{8, TridiagKind::Indefinite, -0.7},
                                           QRStepCase{25, TridiagKind::Definite, 3.0}),
                         [](const ::testing::TestParamInfo<QRStepCase>& i) {
                           // The shift stays out of the name because GoogleTest accepts only
                           // letters, digits and underscores there, and -0.7 would bring in a
                           // minus and a dot. A new case therefore needs its own pair of kind and
                           // order.
                           return std::string(KindName(i.param.kind)) + "_n" + std::to_string(i.param.n);
                         });

// The dense overload of compute prints its working diagonals, so its output is captured and
// compared as text before the two factorisations are compared.
TEST(TridiagQRCore, DenseInputGivesTheSameFactorisationAndPrintsItsDiagonals) {
  const Tridiag t{(DVec(3) << 4.0, 3.0, 2.0).finished(), (DVec(2) << 1.0, 0.5).finished()};
  OvDenseMatrixCore<double> mat(ToDense(t));
  TriQR fromDense(3), fromTridiag(3);
  std::string printed;
  {
    StreamCapture capture;
    fromDense.compute(mat, 1.0);
    printed = capture.str();
  }
  // With shift 1 the diagonal 4, 3, 2 prints as 3, 2, 1, so printing happens after the shift and
  // before any rotation. The couplings 1 and 0.5 follow twice, for the sub- and superdiagonal,
  // padded by Eigen to a common width. The final 0 is the single entry of the second
  // superdiagonal.
  EXPECT_EQ(printed, "m_main_diag is\n3\n2\n1\n  1\n0.5\n  1\n0.5\n0\n");
  fromTridiag.compute(ToCore<double>(t), 1.0);
  // Equality is exact here and below, so both overloads have to carry out the same arithmetic in
  // the same order.
  EXPECT_EQ(fromDense.m_main_diag.vec(), fromTridiag.m_main_diag.vec());
  EXPECT_EQ(fromDense.m_super_diag.vec(), fromTridiag.m_super_diag.vec());
  EXPECT_EQ(fromDense.m_super_diag2.vec(), fromTridiag.m_super_diag2.vec());
  EXPECT_EQ(fromDense.m_cos.vec(), fromTridiag.m_cos.vec());
  EXPECT_EQ(fromDense.m_sin.vec(), fromTridiag.m_sin.vec());
}

// With no coupling the rotation reduces to a sign that makes the diagonal of R nonnegative. For
// d[0] = 1 and shift 3 the entry is -2, so the cosine is -1 and R holds 2; for d[0] = 5 the entry
// is already 2 and the cosine is 1.
TEST(TridiagQRCore, ZeroCouplingStoresTheSignOfTheShiftedDiagonal) {
  for (const double first : {1.0, 5.0}) {
    const Tridiag t{(DVec(2) << first, 4.0).finished(), (DVec(1) << 0.0).finished()};
    TriQR qr(2);
    qr.compute(ToCore<double>(t), 3.0);
    EXPECT_EQ(qr.m_cos.at(0), first < 3.0 ? -1.0 : 1.0) << "d[0] = " << first;
    EXPECT_EQ(qr.m_sin.at(0), 0.0) << "d[0] = " << first;
    EXPECT_EQ(qr.m_main_diag.at(0), std::abs(first - 3.0));
  }
}

TEST(TridiagQRCore, ShiftAtAnEigenvalueDeflatesTheLastRow) {
  const Tridiag t = RandomTridiag(6, TridiagKind::Definite, 31);
  const DVec lambda = Eigen::SelfAdjointEigenSolver<Dense>(ToDense(t)).eigenvalues();
  OvTridiagCore<double> T = ToCore<double>(t);
  TriQR qr(6);
  qr.compute(T, lambda(2));
  EXPECT_LE(std::abs(qr.m_main_diag.at(5)), 1e-12);
  qr.FormRQ(T);
  EXPECT_LE(std::abs(T.SubDiag(4)), 1e-12);
  EXPECT_NEAR(T.MainDiag(5), lambda(2), 1e-12);
}

TEST(TridiagQRCore, Refusals) {
  TriQR fresh(3);
  OvTridiagCore<double> T(3);
  // T and Q both fit order 3, so the only thing wrong in the next two calls is that compute has
  // not run yet.
  OvDenseMatrixCore<double> Q(3, 3, 0.0);
  EXPECT_OV_CHECK(fresh.FormRQ(T), "The qr factorization need to be performed forehead!");
  EXPECT_OV_CHECK(fresh.AccumulateQ(Q), "The qr factorization need to be performed forehead!");
  OvDenseMatrixCore<double> wide(3, 4, 1.0);
  EXPECT_OV_CHECK(fresh.compute(wide, 0.0), "The input matrix should be a square matrix!");
  EXPECT_OV_CHECK(TriQR bad(-1), "Invalid input size!");

  TriQR qr(3);
  qr.compute(ToCore<double>(RandomTridiag(3, TridiagKind::Definite, 2)), 0.0);
  // This object is factored, so the refusal comes from the size: two columns cannot take rotations
  // of order 3.
  OvDenseMatrixCore<double> narrow(5, 2, 1.0);
  EXPECT_OV_CHECK(qr.AccumulateQ(narrow), "Invalid input size!");
}

TEST(TridiagQRCore, FormRQResizesTheTarget) {
  TriQR qr(4);
  const Tridiag t = RandomTridiag(4, TridiagKind::Definite, 8);
  qr.compute(ToCore<double>(t), 0.0);
  // The target starts at order 2 and has to come out at order 4 with three couplings.
  OvTridiagCore<double> target(2);
  qr.FormRQ(target);
  EXPECT_EQ(target.rows(), 4);
  EXPECT_EQ(target.m_subDiag.size(), 3u);
}

// Q R = A with Q orthogonal and R upper triangular, for double and float.
template <class T>
class GivensQR : public ::testing::Test {};
using GivensTypes = ::testing::Types<double, float>;
TYPED_TEST_SUITE(GivensQR, GivensTypes);

TYPED_TEST(GivensQR, FactorsRandomSquareMatrices) {
  using Mat = Eigen::Matrix<TypeParam, Eigen::Dynamic, Eigen::Dynamic>;
  // The bounds differ because float carries about 7 decimal digits and double about 16; both are
  // multiplied by n below.
  const double tol = std::is_same<TypeParam, double>::value ? 1e-13 : 1e-5;
  for (int n : {1, 2, 3, 6, 11}) {
    OvGivensQRCore<TypeParam, int> givens(n);
    const Mat A = Mat::Random(n, n);
    // Q starts empty and is sized by compute. R goes in as the matrix and comes out as the factor,
    // so A is kept apart for the checks.
    OvDenseMatrixCore<TypeParam> Q, R(A);
    givens.compute(Q, R);
    ASSERT_EQ(Q.rows(), static_cast<size_t>(n)) << "n = " << n;
    const Mat q = Q.Mat(), r = R.Mat();
    EXPECT_LE((q * r - A).norm(), tol * n) << "n = " << n;
    EXPECT_LE((q.transpose() * q - Mat::Identity(n, n)).norm(), tol * n) << "n = " << n;
    // Entries below the diagonal must be exactly zero, not merely small.
    EXPECT_EQ(Mat(r.template triangularView<Eigen::StrictlyLower>()), Mat::Zero(n, n)) << "n = " << n;
    // One rotation is stored for each position below the diagonal: 15 for n = 6 and none for n =
    // 1.
    EXPECT_EQ(givens.m_cos.size(), static_cast<size_t>(n * (n - 1) / 2));
  }
}

TYPED_TEST(GivensQR, UpperTriangularInputNeedsNoRotation) {
  using Mat = Eigen::Matrix<TypeParam, Eigen::Dynamic, Eigen::Dynamic>;
  const Mat A = Mat(Mat::Random(4, 4).template triangularView<Eigen::Upper>());
  OvGivensQRCore<TypeParam, int> givens(4);
  // Q already has the right size but is filled with 3, so the identity expected below shows that
  // compute resets old contents.
  OvDenseMatrixCore<TypeParam> Q(4, 4, TypeParam(3)), R(A);
  givens.compute(Q, R);
  EXPECT_EQ(R.Mat(), A);
  EXPECT_EQ(Q.Mat(), Mat::Identity(4, 4));
  // Positions that are already zero still take a slot in the arrays, filled with the identity
  // rotation (cosine 1, sine 0).
  for (size_t i = 0; i < givens.m_cos.size(); ++i) {
    EXPECT_EQ(givens.m_cos[i], TypeParam(1));
    EXPECT_EQ(givens.m_sin[i], TypeParam(0));
  }
}

TEST(GivensQRCore, QWithAnotherRowCountIsRefused) {
  OvGivensQRCore<double, int> givens(3);
  // Q has the wrong row count, while notSquare has the right one but only two columns. Both get
  // the same message, and R must keep its ones.
  OvDenseMatrixCore<double> Q(4, 4, 0.0), R(3, 3, 1.0), notSquare(3, 2, 0.0);
  const char* message = "Number of rows of square matrix Q should equals to the number of rows of matrix R";
  EXPECT_OV_CHECK(givens.compute(Q, R), message);
  EXPECT_OV_CHECK(givens.compute(notSquare, R), message);
  EXPECT_EQ(R.Mat(), Dense::Ones(3, 3));
  // Here Q and R agree with each other at order 4, so the first check passes and the mismatch with
  // the object's order 3 is what gets refused.
  OvDenseMatrixCore<double> big(4, 4, 1.0), bigQ(4, 4, 0.0);
  EXPECT_OV_CHECK(givens.compute(bigQ, big), "Invalid input!");
}

}  // namespace
}  // namespace eigen_test
