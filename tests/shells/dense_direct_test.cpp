// Dense direct shells: solutions checked by an independent residual, factor copies that
// reproduce A, the families' null factors, and the buffers' sharing rules.

#include <functional>
#include <memory>

#include "platform/oveigen.h"

#include "shells/shells_support.h"

namespace {

using namespace ORVANE::Matrix;
using namespace shelltest;
using Eigen::MatrixXd;

// Which fixtures a family solves: every square direct family solves the nonsymmetric and the
// SPD fixture except the Cholesky forms, which need symmetry (LLT positive definiteness).
struct DirectCase {
  const char* name;
  // The returned pointer leads into a buffer of the solver, which the callable keeps alive; the
  // next solve may overwrite it.
  std::function<double*(const OvDenseMatrix<double>&, const OvDenseVector<double>&)> solve;
  // Skips the nonsymmetric fixture.
  bool symmetricOnly;
  // Skips the symmetric indefinite fixture as well.
  bool definiteOnly;
};
// GoogleTest finds this by argument lookup and prints the name for a parameter; otherwise it would
// dump the object's bytes.
void PrintTo(const DirectCase& c, std::ostream* os) { *os << c.name; }


template <class S>
std::function<double*(const OvDenseMatrix<double>&, const OvDenseVector<double>&)> Solver() {
  // std::function needs a copyable callable, so the solver is held by shared_ptr. Copies of a case
  // share one solver, which is thus reused from fixture to fixture.
  auto s = std::shared_ptr<S>(S::New(1));
  return [s](const OvDenseMatrix<double>& A, const OvDenseVector<double>& b) { return s->Solve(A, b); };
}

class DenseDirectSolve : public ::testing::TestWithParam<DirectCase> {};

TEST_P(DenseDirectSolve, SolvesTheFixturesItsKindAllows) {
  ThreadCountGuard guard;
  const DirectCase& c = GetParam();
  struct Fixture {
    const std::vector<double>* a;
    bool symmetric, definite;
  } fixtures[] = {{&Spd(), true, true}, {&SymIndefinite(), true, false}, {&Nonsymmetric(), false, false}};
  // LLT solves the SPD fixture alone, LDLT both symmetric ones, and the LU and QR families all
  // three.
  for (const Fixture& f : fixtures) {
    if (c.symmetricOnly && !f.symmetric) continue;
    if (c.definiteOnly && !f.definite) continue;
    const OvDenseMatrix<double> A = Dense(4, 4, *f.a);
    const OvDenseVector<double> b(Rhs4());
    EXPECT_LT(Residual(A, c.solve(A, b), Rhs4()), 1e-13) << c.name;
  }
}

// The two flags of each row are symmetricOnly and definiteOnly, in that order.
INSTANTIATE_TEST_SUITE_P(
    Families, DenseDirectSolve,
    ::testing::Values(DirectCase{"FullPivLU", Solver<OvDenseLUSolver<double, 2>>(), false, false},
                      DirectCase{"PartialPivLU", Solver<OvDenseLUSolver<double, 3>>(), false, false},
                      DirectCase{"HouseholderQR", Solver<OvDenseQRSolver<double, 1>>(), false, false},
                      DirectCase{"ColPivQR", Solver<OvDenseQRSolver<double, 2>>(), false, false},
                      DirectCase{"FullPivQR", Solver<OvDenseQRSolver<double, 3>>(), false, false},
                      DirectCase{"LLT", Solver<OvDenseLLTSolver<double, 4>>(), true, true},
                      DirectCase{"LDLT", Solver<OvDenseLDLTSolver<double, 4>>(), true, false}),
    ovtest::NameOfRow());

// Reads the values column by column, Eigen's default order, and returns its own matrix, so the
// result survives later changes to the solver's buffer. The pointer must lead to rows * cols
// values.
MatrixXd Copy(const double* p, Eigen::Index rows, Eigen::Index cols) {
  return Eigen::Map<const MatrixXd>(p, rows, cols);
}
// The fixtures are stored row by row: in a 4 x 4 matrix, (2, 3) is element 2 * 4 + 3 = 11.
MatrixXd AsEigen(const std::vector<double>& rowMajor, int rows, int cols) {
  MatrixXd m(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m(i, j) = rowMajor[i * cols + j];
  return m;
}

TEST(DenseDirectFactors, PartialPivLUFactorReproducesThePermutedMatrix) {
  auto lu = OvDenseLUSolver<double, 3>::New(1);
  const OvDenseMatrix<double> A = Dense(4, 4, Nonsymmetric());
  lu->compute(A);
  const MatrixXd packed = Copy(lu->MatrixLU(), 4, 4);
  // The packed form holds U on and above the diagonal and L below it. L's unit diagonal is not
  // stored, so it comes from the identity.
  MatrixXd L = MatrixXd::Identity(4, 4);
  L.triangularView<Eigen::StrictlyLower>() = packed.triangularView<Eigen::StrictlyLower>();
  const MatrixXd U = packed.triangularView<Eigen::Upper>();
  const MatrixXd a = AsEigen(Nonsymmetric(), 4, 4);
  // P A = L U for the row permutation partial pivoting chose.
  Eigen::PartialPivLU<MatrixXd> reference(a);
  // The permutation is taken from a second factorisation of the same values, so the check relies
  // on both choosing the same pivots.
  EXPECT_LT((reference.permutationP() * a - L * U).norm(), 1e-12);
}

TEST(DenseDirectFactors, QRFactorsAndTheirNullSlots) {
  const std::vector<double> tall = {1, 2, 0, 3, -1, 1, 0, 4, 2, 1, 1, 1, 2, 0, 5};
  const OvDenseMatrix<double> A = Dense(5, 3, tall);
  auto qr1 = OvDenseQRSolver<double, 1>::New(1);
  EXPECT_EQ(qr1->MatrixR(), nullptr);  // null before and after a compute
  qr1->compute(A);
  EXPECT_EQ(qr1->MatrixR(), nullptr);
  EXPECT_EQ(qr1->MatrixQ(), nullptr);
  // The entries below the diagonal hold the Householder vectors, not zeros, so they must be masked
  // off before R is used.
  const MatrixXd r1 = MatrixXd(Copy(qr1->MatrixQR(), 5, 3).triangularView<Eigen::Upper>());
  // R^T R = A^T A for the Householder R.
  const MatrixXd a = AsEigen(tall, 5, 3);
  // With A = Q R and Q orthogonal, Q drops out of the product, so R can be checked although this
  // family returns no Q.
  EXPECT_LT((r1.transpose() * r1 - a.transpose() * a).norm(), 1e-11);

  auto qr2 = OvDenseQRSolver<double, 2>::New(1);
  qr2->compute(A);
  EXPECT_EQ(qr2->MatrixQ(), nullptr);
  double* packed = qr2->MatrixQR();
  double* r = qr2->MatrixR();
  EXPECT_NE(packed, r);
  // Here MatrixR() is a second buffer with the whole packed content, including what lies below the
  // diagonal. A caller who needs R must take the upper triangle.
  EXPECT_EQ(Copy(packed, 5, 3), Copy(r, 5, 3));

  auto qr3 = OvDenseQRSolver<double, 3>::New(1);
  qr3->compute(A);
  EXPECT_EQ(qr3->MatrixR(), nullptr);
  // Q is the full 5 x 5 matrix although A has 3 columns.
  const MatrixXd q = Copy(qr3->MatrixQ(), 5, 5);
  EXPECT_LT((q.transpose() * q - MatrixXd::Identity(5, 5)).norm(), 1e-13);
}

// Factors B, whose upper triangle disagrees with its lower one, and expects the factors of the
// unchanged matrix. Had an upper value been read, the product could not give Spd() back.
TEST(DenseDirectFactors, CholeskyFactorsReadOnlyTheLowerTriangle) {
  std::vector<double> upperChanged = Spd();
  upperChanged[1] = 100;  // (0, 1): strictly upper
  upperChanged[11] = -7;  // (2, 3)
  const OvDenseMatrix<double> A = Dense(4, 4, Spd()), B = Dense(4, 4, upperChanged);
  const MatrixXd a = AsEigen(Spd(), 4, 4);

  auto llt = OvDenseLLTSolver<double, 4>::New(1);
  llt->compute(B);
  const MatrixXd L = Copy(llt->MatrixL(), 4, 4);
  EXPECT_LT((L * L.transpose() - a).norm(), 1e-12);
  EXPECT_EQ(Copy(llt->MatrixU(), 4, 4), L.transpose());
  EXPECT_EQ(Copy(llt->MatrixLLT(), 4, 4)(0, 1), 100);  // the input's upper values stay
  const OvDenseVector<double> b(Rhs4());
  // Solves with the factors of B but measures against A, the symmetric matrix that B's lower
  // triangle describes.
  EXPECT_LT(Residual(A, llt->Solve(b), Rhs4()), 1e-13);

  auto ldlt = OvDenseLDLTSolver<double, 4>::New(1);
  ldlt->compute(B);
  const MatrixXd unitL = Copy(ldlt->MatrixL(), 4, 4);
  const MatrixXd packed = Copy(ldlt->MatrixLDLT(), 4, 4);
  EXPECT_EQ(unitL.diagonal(), Eigen::VectorXd::Ones(4));
  EXPECT_EQ(packed(2, 3), -7);
  EXPECT_EQ(Copy(ldlt->MatrixU(), 4, 4), unitL.transpose());
  // P^T L D L^T P = A with the pivoting Eigen chose.
  Eigen::LDLT<MatrixXd, Eigen::Lower> reference(a);
  // The unit diagonal of L is not stored, which leaves the packed diagonal free for D.
  const MatrixXd D = packed.diagonal().asDiagonal();
  // Undoes the pivoting in two steps: the rows here, the columns on the next line.
  const MatrixXd rebuilt = reference.transpositionsP().transpose() * (unitL * D * unitL.transpose());
  const MatrixXd full = rebuilt * reference.transpositionsP();
  EXPECT_LT((full - a).norm(), 1e-12);
}

// Four equations for three unknowns. The full column rank makes the least-squares solution unique,
// so another QR method must find the same values.
TEST(DenseDirectSolve, LeastSquaresReturnsOneValuePerColumn) {
  const std::vector<double> tall = {1, 0, 2, 1, 0, 1, 1, 3, 4, 1, 0, 1};  // 4 x 3, full rank
  const OvDenseMatrix<double> A = Dense(4, 3, tall);
  const std::vector<double> rhs = {1, 2, 3, 4};
  const OvDenseVector<double> b(rhs);
  const MatrixXd a = AsEigen(tall, 4, 3);
  const Eigen::VectorXd expected = a.colPivHouseholderQr().solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), 4));
  auto qr = OvDenseQRSolver<double, 1>::New(1);
  auto lu = OvDenseLUSolver<double, 2>::New(1);
  const OvDenseVector<double> viaOvSolve = qr->OvSolve(A, b);
  EXPECT_EQ(viaOvSolve.size(), 3u);
  EXPECT_LT((Eigen::Map<const Eigen::VectorXd>(qr->Solve(A, b), 3) - expected).norm(), 1e-12);
  EXPECT_LT((Eigen::Map<const Eigen::VectorXd>(viaOvSolve.data(), 3) - expected).norm(), 1e-12);
  (void)lu->Solve(A, b);  // the full-pivoting LU also answers with 3 values
  // Uses the factorisation left by the Solve() before it. Just the length is checked, since LU
  // does not minimise the residual when the equations contradict each other.
  EXPECT_EQ(lu->OvSolve(b).size(), 3u);
}

// Copies of a solver share one factorisation, so a compute through either replaces it for both. A
// pointer from Solve() shows the latest result, while OvSolve() returns a vector that keeps its
// values.
TEST(DenseDirectBuffers, SharedCoresAndReusedBuffers) {
  auto first = OvDenseLUSolver<double, 3>::New(1);
  OvDenseLUSolver<double, 3> copy(*first);
  const OvDenseMatrix<double> A = Dense(4, 4, Nonsymmetric()), B = Dense(4, 4, Spd());
  const OvDenseVector<double> b(Rhs4());
  double* p = first->Solve(A, b);
  copy.compute(B);  // through the copy: the shared core now holds B
  double* q = first->Solve(b);
  // The values of the first solution are gone by now, so a caller who needs both must copy p
  // before the second call.
  EXPECT_EQ(p, q);  // same length, same buffer
  EXPECT_LT(Residual(B, q, Rhs4()), 1e-13);
  const OvDenseVector<double> kept = first->OvSolve(A, b);  // replaces the factorisation
  // The copy sees A again, although the new factorisation was made through first.
  EXPECT_LT(Residual(A, copy.Solve(b), Rhs4()), 1e-13);
  EXPECT_LT(Residual(A, kept.data(), Rhs4()), 1e-13);

  // A later factor copy of another kind leaves an earlier pointer alone.
  auto llt = OvDenseLLTSolver<double, 4>::New(1);
  llt->compute(B);
  double* l = llt->MatrixL();
  // A snapshot of the values, as comparing the pointer alone would not reveal an overwrite.
  const MatrixXd before = Copy(l, 4, 4);
  (void)llt->MatrixU();
  (void)llt->MatrixLLT();
  EXPECT_EQ(Copy(l, 4, 4), before);

  // Assignment gives up the old core and takes the source's.
  auto other = OvDenseLUSolver<double, 3>::New(1);
  // Factors B first, so that the residual against A below proves the old core was replaced.
  other->compute(B);
  *other = copy;
  EXPECT_LT(Residual(A, other->Solve(b), Rhs4()), 1e-13);
}

TEST(DenseDirectChecks, BrokenPreconditionsFailAChecks) {
  const OvDenseMatrix<double> square = Dense(4, 4, Spd());
  const OvDenseMatrix<double> wide = Dense(2, 3, {1, 2, 3, 4, 5, 6});
  const OvDenseVector<double> b(Rhs4()), shortB(3, 1.0);
  auto lu = OvDenseLUSolver<double, 3>::New(1);
  // Without a factorisation, solving and reading factors must both fail the check instead of
  // returning a pointer.
  EXPECT_OV_CHECK(lu->Solve(b), "The solver has not been computed");
  EXPECT_OV_CHECK(lu->OvSolve(b), "The solver has not been computed");
  EXPECT_OV_CHECK(lu->MatrixLU(), "The solver has not been computed");
  EXPECT_OV_CHECK(lu->Solve(square, shortB), "The right-hand side size does not match the matrix");
  EXPECT_OV_CHECK(lu->compute(wide), "The matrix must be square");
  // The same solver works again after the failed checks. The size check must then also hold for
  // the stored 4 x 4 factorisation.
  lu->compute(square);
  EXPECT_OV_CHECK(lu->Solve(shortB), "The right-hand side size does not match the matrix");
  auto llt = OvDenseLLTSolver<double, 4>::New(1);
  // The right-hand side has 2 values to match the 2 rows, so the shape of the matrix is the one
  // thing that can fail.
  EXPECT_OV_CHECK(llt->Solve(wide, OvDenseVector<double>(2, 1.0)), "The matrix must be square");
  // The rectangular families accept the wide matrix.
  auto qr = OvDenseQRSolver<double, 2>::New(1);
  // The answer has one value per column: 3 for a 2 x 3 matrix.
  EXPECT_EQ(qr->OvSolve(wide, OvDenseVector<double>(2, 1.0)).size(), 3u);
}

}  // namespace
