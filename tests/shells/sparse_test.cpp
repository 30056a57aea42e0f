// Sparse shells: iterative and direct solves on compressed host arrays in both orders, settings,
// and the checks that keep every read inside the host's arrays.

#include "platform/oveigen.h"

#include <climits>
#include <memory>

#include "shells/shells_support.h"

namespace {

using namespace ORVANE::Matrix;
using namespace shelltest;

using SparseI = OvSparseMatrixI<double, int>;
using Vec = OvDenseVector<double>;

// Relative residual |M x - b| / |b| against Rhs4(), where M is the row-major matrix a or, with
// transpose set, its transpose. It works from the dense values, so a shell that read its arrays in
// the wrong order would show up here.
double SolveResidual(const std::vector<double>& a, const double* x, bool transpose = false) {
  std::vector<double> at(16);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) at[j * 4 + i] = a[i * 4 + j];
  const std::vector<double> y = Mult(4, 4, transpose ? at : a, x);
  double r = 0, n = 0;
  for (int i = 0; i < 4; ++i) {
    r += (y[i] - Rhs4()[i]) * (y[i] - Rhs4()[i]);
    n += Rhs4()[i] * Rhs4()[i];
  }
  return std::sqrt(r / n);
}

// Checks the solve forms of one instance on the same system. csr selects which compressed arrays
// the shell gets, and transposed says whether the answer should solve with a or with its
// transpose, since that depends on the arrays and on S together.
template <class S>
void ExpectIterativeSolves(const std::vector<double>& a, bool csr, bool transposed, const char* name) {
  auto s = S::New(1);
  s->SetTolerance(1e-13);
  const Csr c = ToCsr(4, 4, a);
  const OvCSRMatrix<double, int> A = CsrOf(c);
  const OvCSCMatrix<double, int> B = CscOf(4, 4, a);
  const SparseI& M = csr ? static_cast<const SparseI&>(A) : static_cast<const SparseI&>(B);
  const Vec b(Rhs4());
  EXPECT_LT(SolveResidual(a, s->Solve(M, b), transposed), 1e-10) << name;
  // No matrix is passed, so this relies on the compute done by Solve (M, b) just before.
  EXPECT_LT(SolveResidual(a, s->OvSolve(b).data(), transposed), 1e-10) << name;
  const Vec x = s->OvSolve(M, b);
  const Vec again = s->SolveWithGuess(b, x);  // from the solution: stays there
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(again[i], x[i], 1e-10) << name;
}

TEST(SparseIterative, EveryInstanceSolvesInItsReadingOrder) {
  ThreadCountGuard guard;
  // PCG reads one order whatever S: a symmetric matrix reads the same either way.
  ExpectIterativeSolves<OvPCGSolver<double, int, 1, 2>>(Spd(), true, false, "PCG<1,2>");
  ExpectIterativeSolves<OvPCGSolver<double, int, 1, 3>>(Spd(), false, false, "PCG<1,3>");
  ExpectIterativeSolves<OvPCGSolver<double, int, 2, 2>>(Spd(), true, false, "PCG<2,2>");
  ExpectIterativeSolves<OvPCGSolver<double, int, 2, 3>>(Spd(), false, false, "PCG<2,3>");
  // S = 3 reads compressed rows: CSR arrays give A; S = 2 reads them as columns: A^T.
  ExpectIterativeSolves<OvSparseBiCGSTABSolver<double, int, 1, 3>>(Nonsymmetric(), true, false, "BiCG<1,3>");
  ExpectIterativeSolves<OvSparseBiCGSTABSolver<double, int, 2, 3>>(Nonsymmetric(), true, false, "BiCG<2,3>");
  // Row 0 of the CSR arrays holds 5, 1, 2 at indices 0, 1, 3; read as column 0 they belong to the
  // transpose. The next call hands the same instance type CSC arrays and so gets A itself.
  ExpectIterativeSolves<OvSparseBiCGSTABSolver<double, int, 2, 2>>(Nonsymmetric(), true, true, "BiCG<2,2>");
  ExpectIterativeSolves<OvSparseBiCGSTABSolver<double, int, 2, 2>>(Nonsymmetric(), false, false, "BiCG<2,2>csc");
  ExpectIterativeSolves<OvSparseGMRESSolver<double, int, 1, 3>>(Nonsymmetric(), true, false, "GMRES<1,3>");
  ExpectIterativeSolves<OvSparseGMRESSolver<double, int, 2, 3>>(Nonsymmetric(), true, false, "GMRES<2,3>");
  ExpectIterativeSolves<OvSparseGMRESSolver<double, int, 1, 2>>(Nonsymmetric(), true, true, "GMRES<1,2>");
  ExpectIterativeSolves<OvSparseGMRESSolver<double, int, 2, 2>>(SymIndefinite(), false, false, "GMRES<2,2>");
}

TEST(SparseIterative, SettingsBuffersAndIgnoredPreconditioner) {
  auto s = OvSparseGMRESSolver<double, int, 2, 3>::New(1);
  EXPECT_EQ(s->GetMaxIterationStep(), 0);
  EXPECT_EQ(s->GetTolerance(), 2.220446049250313e-16);
  const OvCSRMatrix<double, int> A = CsrOf(ToCsr(4, 4, Nonsymmetric()));
  const Vec b(Rhs4()), b2(4, 1.0);
  s->compute(A);
  // Before compute the limit read 0; with the matrix known, an unset limit reads as twice its 4
  // columns. Setting 50 overrides that and a negative value restores it.
  EXPECT_EQ(s->GetMaxIterationStep(), 8);
  s->SetMaxIterationStep(50);
  EXPECT_EQ(s->GetMaxIterationStep(), 50);
  s->SetMaxIterationStep(-1);
  EXPECT_EQ(s->GetMaxIterationStep(), 8);
  s->SetTolerance(-1.0);
  // A negative tolerance is stored as given, so a usable one has to be set before the solves
  // below.
  EXPECT_EQ(s->GetTolerance(), -1.0);
  s->SetTolerance(1e-12);
  double* p = s->Solve(b);
  // Solve (b) and Solve (b2) return the same buffer, so the first answer has to be copied before
  // the next solve replaces it.
  const Vec first(p, 4);
  s->SetPreconditioner(nullptr);
  double* q = s->Solve(b2);
  EXPECT_EQ(p, q);
  EXPECT_EQ(s->Solve(b)[0], first[0]);  // bit for bit as before the setter
  OvSparseGMRESSolverI<double, int, SparseI, OvDenseVectorI<double>>& asInterface = *s;
  EXPECT_LT(SolveResidual(Nonsymmetric(), asInterface.OvSolve(b).data()), 1e-10);
}

template <class S>
double* DirectSolve(S& s, const SparseI& A) {
  static const Vec b(Rhs4());
  return s.Solve(A, b);
}

TEST(SparseDirect, EveryFamilySolvesItsFixtures) {
  ThreadCountGuard guard;
  const OvCSCMatrix<double, int> nonsym = CscOf(4, 4, Nonsymmetric());
  const OvCSCMatrix<double, int> spd = CscOf(4, 4, Spd());
  const OvCSCMatrix<double, int> indefinite = CscOf(4, 4, SymIndefinite());
  auto lu = OvSparseLUSolver<double, int, 4, 2>::New(1);
  auto qr = OvSparseQRSolver<double, int, 4, 2>::New(1);
  auto llt = OvSparseLLTSolver<double, int, 4>::New(1);
  auto ldlt = OvSparseLDLTSolver<double, int, 4>::New(1);
  EXPECT_LT(SolveResidual(Nonsymmetric(), DirectSolve(*lu, nonsym)), 1e-13);
  EXPECT_LT(SolveResidual(SymIndefinite(), DirectSolve(*lu, indefinite)), 1e-13);
  EXPECT_LT(SolveResidual(Nonsymmetric(), DirectSolve(*qr, nonsym)), 1e-13);
  // LLT takes square roots of its pivots and so gets only the positive definite fixture; LDLT
  // keeps signed pivots and is also tried on the indefinite one.
  EXPECT_LT(SolveResidual(Spd(), DirectSolve(*llt, spd)), 1e-13);
  EXPECT_LT(SolveResidual(Spd(), DirectSolve(*ldlt, spd)), 1e-13);
  EXPECT_LT(SolveResidual(SymIndefinite(), DirectSolve(*ldlt, indefinite)), 1e-13);
  // Compressed rows read as columns: LU solves with the transpose.
  const OvCSRMatrix<double, int> rows = CsrOf(ToCsr(4, 4, Nonsymmetric()));
  EXPECT_LT(SolveResidual(Nonsymmetric(), DirectSolve(*lu, rows), true), 1e-13);
  // OvSolve with b alone uses that factorisation and leaves Solve's buffer alone.
  double* p = DirectSolve(*lu, nonsym);
  // The values are copied because p would follow the buffer if OvSolve wrote to it, and comparing
  // p with itself would prove nothing.
  const Vec before(p, 4);
  EXPECT_LT(SolveResidual(Nonsymmetric(), lu->OvSolve(Vec(Rhs4())).data()), 1e-13);
  EXPECT_EQ(p[3], before[3]);
}

TEST(SparseDirect, TrianglesLeastSquaresAndAnalysisOnly) {
  // An upper triangle stored by columns shows LLT only its diagonal; stored by rows it reads as
  // the lower triangle of the full matrix.
  std::vector<double> upper = Spd();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < i; ++j) upper[i * 4 + j] = 0;
  auto llt = OvSparseLLTSolver<double, int, 4>::New(1);
  const Vec b(Rhs4());
  const double* x = llt->Solve(CscOf(4, 4, upper), b);
  // With only the diagonal seen, each unknown is b[i] / a[i][i]: 1/4, -2/5, 3/6 and 0.5/3. Index i
  // * 5 steps along the diagonal of the 4 x 4 values.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(x[i], Rhs4()[i] / Spd()[i * 5], 1e-15);
  EXPECT_LT(SolveResidual(Spd(), llt->Solve(CsrOf(ToCsr(4, 4, upper)), b)), 1e-13);

  const std::vector<double> tall = {1, 0, 2, 1, 0, 3};  // 3 x 2
  auto qr = OvSparseQRSolver<double, int, 4, 2>::New(1);
  const Vec rhs(std::vector<double>{1, 2, 3});
  const Vec ls = qr->OvSolve(CscOf(3, 2, tall), rhs);
  // The solution has one entry per column, 2, not one per row, 3. The assertion ends the test on a
  // mismatch because the checks below index ls.
  ASSERT_EQ(ls.size(), 2u);
  Eigen::Matrix<double, 3, 2> a;
  a << 1, 0, 2, 1, 0, 3;
  // An independent dense QR gives the least-squares reference. The normal equations 5x + 2y = 5
  // and 2x + 10y = 11 give x = 28/46 and y = 45/46.
  const Eigen::Vector2d expected = a.colPivHouseholderQr().solve(Eigen::Vector3d(1, 2, 3));
  EXPECT_NEAR(ls[0], expected[0], 1e-13);
  EXPECT_NEAR(ls[1], expected[1], 1e-13);

  auto lu = OvSparseLUSolver<double, int, 4, 2>::New(1);
  // Analysis covers the nonzero pattern without factorising the values, so a solve still has to be
  // refused.
  lu->analyzePattern(CscOf(4, 4, Nonsymmetric()));
  EXPECT_OV_CHECK(lu->Solve(b), "The solver has not been computed");
}

// A host matrix that reports whatever sizes and arrays a case needs.
class FakeSparse : public SparseI {
 public:
  // The defaults describe a valid 2 x 2 identity: two entries, starts 0, 1, 2 and indices 0, 1.
  // Each case spoils this matrix, so a refusal can be traced to that change.
  OvUInt64 r = 2, c = 2, nz = 2;
  std::vector<int> outer{0, 1, 2}, inner{0, 1};
  std::vector<double> vals{1, 1};
  bool isCompressed() override { return true; }
  void makeCompressed() override {}
  OvUInt64 rows() const override { return r; }
  OvUInt64 cols() const override { return c; }
  OvUInt64 nonZeros() const override { return nz; }
  int* outerIndexPtr() override { return outer.data(); }
  const int* outerIndexPtr() const override { return outer.data(); }
  int* innerIndexPtr() override { return inner.data(); }
  const int* innerIndexPtr() const override { return inner.data(); }
  double* valuePtr() override { return vals.data(); }
  const double* valuePtr() const override { return vals.data(); }
};

struct BadArrays {
  const char* name;
  std::function<void(FakeSparse&)> spoil;
  const char* message;
};
void PrintTo(const BadArrays& c, std::ostream* os) { *os << c.name; }


class SparseShellChecks : public ::testing::TestWithParam<BadArrays> {};

TEST_P(SparseShellChecks, RefusedBeforeAnythingIsRead) {
  FakeSparse A;
  GetParam().spoil(A);
  auto pcg = OvPCGSolver<double, int, 2, 3>::New(1);
  auto lu = OvSparseLUSolver<double, int, 4, 2>::New(1);
  EXPECT_OV_CHECK(pcg->compute(A), GetParam().message);
  EXPECT_OV_CHECK(lu->compute(A), GetParam().message);
}

// Both size cases leave the small arrays in place, so their message shows that sizes are checked
// first: 2^31 is one above the largest int, and 2^32 would become 0 in 32 bits. EndNotAtCount has
// last start 2 against a count of 1. IndexOutside uses index 2 where 0 and 1 are valid. Decreasing
// also sets the count to 1, so the end matches and the drop from 2 to 1 is what must be noticed.
// NullValues swaps the storage away because clear() may keep it and leave data() non-null.
INSTANTIATE_TEST_SUITE_P(
    Cases, SparseShellChecks,
    ::testing::Values(
        BadArrays{"EntriesAboveInt", [](FakeSparse& A) { A.nz = 1ull << 31; }, "The matrix size exceeds the int range"},
        BadArrays{"RowsAboveInt", [](FakeSparse& A) { A.r = 1ull << 32; }, "The matrix size exceeds the int range"},
        BadArrays{"StartsNotAtZero", [](FakeSparse& A) { A.outer = {1, 1, 2}; },
                  "Invalid compressed arrays of input matrix!"},
        BadArrays{"EndNotAtCount", [](FakeSparse& A) { A.nz = 1; }, "Invalid compressed arrays of input matrix!"},
        BadArrays{"IndexOutside", [](FakeSparse& A) { A.inner = {0, 2}; },
                  "Invalid compressed arrays of input matrix!"},
        BadArrays{"Decreasing", [](FakeSparse& A) { A.outer = {0, 2, 1}; A.nz = 1; },
                  "Invalid compressed arrays of input matrix!"},
        BadArrays{"NullValues", [](FakeSparse& A) { std::vector<double>().swap(A.vals); }, "Invalid nullptr of input matrix!"}),
    ovtest::NameOfRow());

TEST(SparseShellChecks, SolvesNeedAComputeAndMatchingSizes) {
  const OvCSRMatrix<double, int> A = CsrOf(ToCsr(4, 4, Spd()));
  const Vec b(Rhs4()), shortB(3, 1.0);
  auto pcg = OvPCGSolver<double, int, 1, 3>::New(1);
  EXPECT_OV_CHECK(pcg->Solve(b), "The solver has not been computed");
  EXPECT_OV_CHECK(pcg->SolveWithGuess(b, b), "The solver has not been computed");
  // This check needs no earlier compute, as the matrix comes with the call: 3 entries against 4
  // rows.
  EXPECT_OV_CHECK(pcg->Solve(A, shortB), "The right-hand side size does not match the matrix");
  // Computed first, so the start vector's length is the only thing left to refuse.
  pcg->compute(A);
  EXPECT_OV_CHECK(pcg->SolveWithGuess(b, shortB), "The start vector size does not match the matrix");
  const OvCSCMatrix<double, int> wide = CscOf(2, 3, {1, 0, 2, 0, 1, 1});
  auto llt = OvSparseLDLTSolver<double, int, 4>::New(1);
  EXPECT_OV_CHECK(llt->compute(wide), "The matrix must be square");
}

}  // namespace
