// Results that do not depend on the thread count: the blocked reductions of the vector kernels,
// the library's CSR product (equal to Eigen's bit for bit), and whole Krylov solves through the
// public solver classes, whose iteration counts and solutions must be the same at every count.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "OvMatrixSolver.h"
#include "krylov_support.h"
#include "vizuzaro/ovlinitersparsesolver/ovparallelvector.h"

namespace krylov_test {
namespace {

const std::vector<int> kThreadCounts = {1, 2, 3, 4, 8};

// Deterministic values of varied magnitude and sign.
std::vector<double> Values(Eigen::Index n, double seed) {
  std::vector<double> v(static_cast<size_t>(n));
  for (Eigen::Index i = 0; i < n; ++i) v[static_cast<size_t>(i)] = std::sin(seed * (i + 1)) * (1 + (i % 13) * 1e3);
  return v;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The same fixed blocks and order as the kernels, computed on one thread.
template <class F>
double SerialBlocked(Eigen::Index n, F partial) {
  if (n == 0) return 0;
  double sum = partial(0, std::min(n, kOvVectorBlock));
  for (Eigen::Index s = kOvVectorBlock; s < n; s += kOvVectorBlock) sum += partial(s, std::min(kOvVectorBlock, n - s));
  return sum;
}

using Map = Eigen::Map<const Eigen::VectorXd>;

class BlockedReduction : public KrylovTest, public testing::WithParamInterface<Eigen::Index> {};

TEST_P(BlockedReduction, MatchesTheSerialBlockedSumAtEveryThreadCount) {
  const Eigen::Index n = GetParam();
  const std::vector<double> a = Values(n, 0.37), b = Values(n, 1.91);
  const double dotRef = SerialBlocked(n, [&](Eigen::Index s, Eigen::Index l) {
    return Map(a.data() + s, l).dot(Map(b.data() + s, l));
  });
  const double normRef =
      SerialBlocked(n, [&](Eigen::Index s, Eigen::Index l) { return Map(a.data() + s, l).squaredNorm(); });
  if (n <= kOvVectorBlock) {
    // One block is Eigen's own reduction of the whole vector.
    EXPECT_TRUE(SameBits(dotRef, Map(a.data(), n).dot(Map(b.data(), n))));
    EXPECT_TRUE(SameBits(normRef, Map(a.data(), n).squaredNorm()));
  }
  for (const int t : kThreadCounts) {
    omp_set_num_threads(t);
    EXPECT_TRUE(SameBits(OvDot(a.data(), b.data(), n), dotRef)) << t << " threads";
    EXPECT_TRUE(SameBits(OvSquaredNorm(a.data(), n), normRef)) << t << " threads";
    EXPECT_TRUE(SameBits(OvNorm(a.data(), n), std::sqrt(normRef))) << t << " threads";
    // Two sums of one pass give the same as each alone.
    const auto both = OvBlockedSums<double, 2>(n, [&](Eigen::Index s, Eigen::Index l) {
      return std::array<double, 2>{Map(a.data() + s, l).squaredNorm(), Map(a.data() + s, l).dot(Map(b.data() + s, l))};
    });
    EXPECT_TRUE(SameBits(both[0], normRef) && SameBits(both[1], dotRef)) << t << " threads";
    // y = alpha x + y equals Eigen's expression value for value.
    std::vector<double> y = b;
    OvAxpy(0.3, a.data(), y.data(), n);
    const Eigen::VectorXd expected = Map(b.data(), n) + 0.3 * Map(a.data(), n);
    EXPECT_EQ(n == 0 ? 0 : std::memcmp(y.data(), expected.data(), sizeof(double) * static_cast<size_t>(n)), 0);
  }
}

// The fused block kernels of the GMRES reflector passes: every kind offered gives the update and
// the partial of Eigen's expressions bit for bit, for every length (the lanes' remainders), start
// of the update, and alignment of the arrays. The writing forms (Assign) never read z[from..]
// (NaN there here) and give what a zeroed z[from..] and the update give.
TEST(FusedBlockKernels, EveryKindGivesEigensBits) {
#if defined(__x86_64__) && defined(__GNUC__)
  ASSERT_TRUE(OvBlockKernelOffered<double>(OvBlockKernel::Lanes));  // the build's fast path is under test
#endif
  const std::vector<double> w0 = Values(5000, 0.73), q0 = Values(5000, 2.3), z0 = Values(5000, 1.37);
  const double t = -0.8123456789;
  int compared = 0;
  for (const OvBlockKernel kind : {OvBlockKernel::Eigen, OvBlockKernel::Lanes, OvBlockKernel::Avx}) {
    if (!OvBlockKernelOffered<double>(kind)) continue;
    for (const Eigen::Index n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 4095, 4096})
      for (const Eigen::Index from : {Eigen::Index(0), Eigen::Index(1), Eigen::Index(3), Eigen::Index(6), n})
        for (const int offset : {0, 1, 3})
          // update and dot, update and squares, dot alone; the writing forms of the first two
          for (const int form : {0, 1, 2, 3, 4}) {
            if (kind == OvBlockKernel::Eigen && form < 3) continue;
            const double* w = w0.data() + offset + 2;
            const double* q = q0.data() + 1;
            std::vector<double> za(z0.begin() + offset, z0.begin() + offset + n), zb = za;
            const Eigen::Index at = std::min(from, n);
            if (form >= 3) {
              std::fill(za.begin() + at, za.end(), 0.0);
              std::fill(zb.begin() + at, zb.end(), std::numeric_limits<double>::quiet_NaN());
            }
            double ra = 0, rb = 0;
            if (form == 3) {
              ra = OvUpdateDot<true, false>(OvBlockKernel::Eigen, za.data(), w, t, q, n, at);
              rb = OvUpdateDot<true, false, double, true>(kind, zb.data(), w, t, q, n, at);
            } else if (form == 4) {
              ra = OvUpdateDot<true, true>(OvBlockKernel::Eigen, za.data(), w, t, q, n, at);
              rb = OvUpdateDot<true, true, double, true>(kind, zb.data(), w, t, q, n, at);
            } else if (form == 0) {
              ra = OvUpdateDot<true, false>(OvBlockKernel::Eigen, za.data(), w, t, q, n, std::min(from, n));
              rb = OvUpdateDot<true, false>(kind, zb.data(), w, t, q, n, std::min(from, n));
            } else if (form == 1) {
              ra = OvUpdateDot<true, true>(OvBlockKernel::Eigen, za.data(), w, t, q, n, std::min(from, n));
              rb = OvUpdateDot<true, true>(kind, zb.data(), w, t, q, n, std::min(from, n));
            } else {
              ra = OvUpdateDot<false, false>(OvBlockKernel::Eigen, za.data(), w, t, q, n, n);
              rb = OvUpdateDot<false, false>(kind, zb.data(), w, t, q, n, n);
            }
            ASSERT_TRUE(SameBits(ra, rb)) << "kind " << static_cast<int>(kind) << " n " << n << " from " << from
                                          << " offset " << offset << " form " << form;
            ASSERT_EQ(std::memcmp(za.data(), zb.data(), sizeof(double) * static_cast<size_t>(n)), 0)
                << "kind " << static_cast<int>(kind) << " n " << n << " from " << from << " form " << form;
            if (kind != OvBlockKernel::Eigen) ++compared;
          }
  }
  if (compared == 0) GTEST_SKIP() << "no lane kernels in this build";
}

// Under a passive wait policy every parallel region wakes sleeping threads, so the vector
// kernels keep vectors of fewer than 64 blocks on one thread; otherwise they go parallel from 4
// blocks. The test command runs with OMP_WAIT_POLICY=passive; either way the team follows it.
TEST(VectorTeam, FollowsTheWaitPolicy) {
  ovtest::ThreadCountGuard guard;
  omp_set_num_threads(8);
  const char* policy = std::getenv("OMP_WAIT_POLICY");
  std::string p = policy ? policy : "";
  for (char& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool passive = p == "passive";
  EXPECT_EQ(OvPassiveWaitPolicy(), passive);
  EXPECT_EQ(OvVectorThreads(3 * kOvVectorBlock), 1);
  EXPECT_EQ(OvVectorThreads(16 * kOvVectorBlock), passive ? 1 : 8);
  EXPECT_EQ(OvVectorThreads(64 * kOvVectorBlock), 8);
}

INSTANTIATE_TEST_SUITE_P(Lengths, BlockedReduction,
                         testing::Values(Eigen::Index(0), Eigen::Index(1), Eigen::Index(7), kOvVectorBlock - 1,
                                         kOvVectorBlock, kOvVectorBlock + 1, 3 * kOvVectorBlock + 5,
                                         40 * kOvVectorBlock + 17),
                         [](const testing::TestParamInfo<Eigen::Index>& info) {
                           return "n" + std::to_string(info.param);
                         });

// ---- the CSR product ----------------------------------------------------------------------

struct ProductCase {
  std::string name;
  Csr (*make)();
};
void PrintTo(const ProductCase& c, std::ostream* os) { *os << c.name; }

Csr TripletsCsr(const ovtest::CsrArrays& a) { return MakeCsr(a.rows, a.rows, TripletsOf(a)); }

Csr FewRows() { return MakeDense(3, 3, {2, -1, 0, -1, 2, -1, 0, -1, 2}); }
// Rows 1 and 4 store nothing; row 3 sums to zero exactly.
Csr EmptyRows() {
  return MakeCsr(6, 6, {{0, 0, 1.5}, {0, 5, -2.0}, {2, 1, 3.0}, {3, 2, 1.0}, {3, 3, -1.0}, {5, 0, 0.25}, {5, 5, 4.0}});
}
// Room reserved in every row leaves the core uncompressed, with gaps between the rows.
Csr Uncompressed() {
  Csr A = TripletsCsr(ovtest::ConvectionDiffusion2D(40, 0.7, 0.2));
  A.m_Matrix->reserve(Eigen::VectorXi::Constant(A.rows(), 3));
  return A;
}
Csr Big3D() { return TripletsCsr(ovtest::ConvectionDiffusion3D(32, 1.3, 0.4, 0.1)); }
Csr Big3DUncompressed() {
  Csr A = Big3D();
  A.m_Matrix->reserve(Eigen::VectorXi::Constant(A.rows(), 2));
  return A;
}

// Three unknowns per node coupled by full 3 x 3 blocks: consecutive rows share their columns,
// and the product multiplies such rows together.
Csr Blocks3D() {
  const ovtest::CsrArrays node = ovtest::Laplacian3D(14);
  Triplets t;
  for (int i = 0; i < node.rows; ++i)
    for (int c = 0; c < 3; ++c)
      for (int p = node.rowStart[i]; p < node.rowStart[i + 1]; ++p)
        for (int c2 = 0; c2 < 3; ++c2)
          t.emplace_back(3 * i + c, 3 * node.colIndex[p] + c2,
                         node.values[p] * (1.0 + 0.1 * c + 0.37 * c2 + 0.01 * (i % 7)));
  return MakeCsr(3 * node.rows, 3 * node.rows, t);
}
Csr Blocks3DUncompressed() {
  Csr A = Blocks3D();
  A.m_Matrix->reserve(Eigen::VectorXi::Constant(A.rows(), 2));
  return A;
}
// Rows 1 to 5 share one pattern (a group of four, then one alone); rows 6 and 7 share another
// of other lengths; rows 0 and 8 stand alone.
Csr RowsAlike() {
  Triplets t = {{0, 0, 3.0}, {0, 8, -1.0}, {8, 8, 2.5}, {8, 1, 0.125}};
  for (int i = 1; i <= 5; ++i)
    for (int j : {0, 2, 5, 8}) t.emplace_back(i, j, 1.0 / (i + 2.0 * j + 1.0));
  for (int i = 6; i <= 7; ++i)
    for (int j : {1, 6, 7}) t.emplace_back(i, j, i - 0.3 * j);
  return MakeCsr(9, 9, t);
}
// Nodes of 1, 2, 3, 4, 2, 1, 3, ... rows, each node's rows sharing a window of consecutive
// columns (some rows of a node get their own extra column, which splits the node), enough rows
// that nodes meet the blocks of the blocked reductions.
Csr NodesOfMixedSizes() {
  const int sizes[] = {1, 2, 3, 4, 2, 1, 3};
  Triplets t;
  const int n = 9001;
  for (int row = 0, k = 0; row < n; ++k) {
    const int size = std::min(sizes[k % 7], n - row);
    const int lo = std::max(0, row - 6), hi = std::min(n - 1, row + size + 5);
    for (int r = row; r < row + size; ++r) {
      for (int c = lo; c <= hi; ++c) t.emplace_back(r, c, (c == r ? 20.0 : -1.0) / (1.0 + 0.001 * ((r * 7 + c) % 13)));
      if (k % 11 == 5 && r == row + size - 1 && hi + 3 < n) t.emplace_back(r, hi + 3, 0.5);
    }
    row += size;
  }
  return MakeCsr(n, n, t);
}
Csr NodesOfMixedSizesUncompressed() {
  Csr A = NodesOfMixedSizes();
  A.m_Matrix->reserve(Eigen::VectorXi::Constant(A.rows(), 3));
  return A;
}

class CsrProduct : public KrylovTest, public testing::WithParamInterface<ProductCase> {};

TEST_P(CsrProduct, EqualsEigensProductBitForBit) {
  const Csr A = GetParam().make();
  const size_t n = static_cast<size_t>(A.rows());
  ASSERT_EQ(A.isCompressed(), GetParam().name.find("Uncompressed") == std::string::npos);
  const std::vector<double> xs = Values(static_cast<Eigen::Index>(n), 0.73);
  const Eigen::VectorXd x = Map(xs.data(), static_cast<Eigen::Index>(n));
  Eigen::VectorXd expected = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(n));
  {
    ovtest::ThreadCountGuard guard;
    SetNumThreads(1);
    expected.noalias() += *A.m_Matrix * x;
  }
  const std::vector<double> w = Values(static_cast<Eigen::Index>(n), 0.41);
  for (const int t : kThreadCounts) {
    omp_set_num_threads(t);
    const OvCsrOperator<double, int> op(A, n);
    // The first product runs row by row, later ones on the prepared node form where the matrix
    // has one; the product with the dot multiplies whole blocks of rows.
    for (int pass = 0; pass < 4; ++pass) {
      std::vector<double> y(n, -7.0);
      if (pass < 3)
        op.Apply(x.data(), y.data());
      else
        op.ApplyDot(x.data(), y.data(), w.data());
      for (size_t i = 0; i < n; ++i) {
        const double e = expected(static_cast<Eigen::Index>(i));
        // -0 and +0 compare equal; everything else must match bit for bit
        ASSERT_TRUE(SameBits(y[i], e) || (y[i] == 0 && e == 0))
            << "row " << i << " at " << t << " threads, product " << pass;
      }
    }
    // the matrices built of nodes are multiplied a node at a time
    const bool nodes = GetParam().name.find("Blocks3D") == 0 || GetParam().name.find("NodesOf") == 0;
    if (nodes) {
      EXPECT_GT(op.RowsPerNode(), 1.4);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Matrices, CsrProduct,
                         testing::Values(ProductCase{"FewRows", FewRows}, ProductCase{"EmptyRows", EmptyRows},
                                         ProductCase{"Uncompressed", Uncompressed}, ProductCase{"Big3D", Big3D},
                                         ProductCase{"Big3DUncompressed", Big3DUncompressed},
                                         ProductCase{"Blocks3D", Blocks3D},
                                         ProductCase{"Blocks3DUncompressed", Blocks3DUncompressed},
                                         ProductCase{"RowsAlike", RowsAlike},
                                         ProductCase{"NodesOfMixedSizes", NodesOfMixedSizes},
                                         ProductCase{"NodesOfMixedSizesUncompressed", NodesOfMixedSizesUncompressed}),
                         [](const testing::TestParamInfo<ProductCase>& info) { return info.param.name; });

// ---- whole solves ---------------------------------------------------------------------------

struct SolveCase {
  std::string name;
  std::string solver;  // factory name
  std::string precond;  // factory name, empty for none
  bool symmetric;       // the 3-D Laplacian, else convection-diffusion
};
void PrintTo(const SolveCase& c, std::ostream* os) { *os << c.name; }

class PinnedSolve : public KrylovTest, public testing::WithParamInterface<SolveCase> {};

// 40^3 unknowns: well above the sizes where the kernels and the product go parallel.
TEST_P(PinnedSolve, SameIterationsAndSolutionAtEveryThreadCount) {
  const SolveCase& c = GetParam();
  const ovtest::CsrArrays sys = c.symmetric ? ovtest::Laplacian3D(40) : ovtest::ConvectionDiffusion3D(40, 2.0, 1.0);
  const OvCSRMatrix<double, int> A = sys.As<OvCSRMatrix<double, int>>();
  const OvDenseVector<double> b(sys.rhs);

  std::vector<double> first;
  OvUInt64 firstIterations = 0;
  for (const int t : kThreadCounts) {
    OvLinIterSparseFactory<double, int> factory;
    OvLinIterSparseSolver<double, int>* solver = factory.CreateSolver(c.solver);
    ASSERT_NE(solver, nullptr);
    if (!c.precond.empty()) solver->SetPreconditioner(factory.CreatePrecond(c.precond), false);
    if (c.solver == "OVGMRES") solver->SetRestartNumber(30);
    solver->SetTolerance(1e-8, true);
    solver->SetNumThreads(t);
    OvDenseVector<double> x(static_cast<OvUInt64>(sys.rows), 0.0);
    int status = 0;
    {
      StreamCapture quiet;
      status = solver->OvSolve(A, b, x);
    }
    ASSERT_EQ(status, OvStatus::Success) << t << " threads";
    EXPECT_EQ(GetNumThreads(), t);
    EXPECT_LT(sys.RelativeResidual(x.data()), 1e-7);
    std::vector<double> xs(x.data(), x.data() + sys.rows);
    if (first.empty()) {
      first = xs;
      firstIterations = solver->GetIterStep();
      EXPECT_GT(firstIterations, 10u);
      continue;
    }
    EXPECT_EQ(solver->GetIterStep(), firstIterations) << t << " threads";
    EXPECT_EQ(std::memcmp(xs.data(), first.data(), sizeof(double) * first.size()), 0) << t << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Solvers, PinnedSolve,
                         testing::Values(SolveCase{"PCG_Jacobi", "OVPCG", "JACOBI", true},
                                         SolveCase{"PCG_None", "OVPCG", "", true},
                                         SolveCase{"BiCGSTAB_Jacobi", "OVBICGSTAB", "JACOBI", false},
                                         SolveCase{"GMRES30_Jacobi", "OVGMRES", "JACOBI", false}),
                         [](const testing::TestParamInfo<SolveCase>& info) { return info.param.name; });

}  // namespace
}  // namespace krylov_test
