// The solver cores driving the library's own preconditioner cores end to end.

#include "krylov/krylov_support.h"
#include "vizuzaro/ovlinpreconditioner/ovlinilu0sparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinjacobisparseprecondcore.h"

namespace krylov_test {
namespace {

using WithPreconditioners = KrylovTest;

TEST_F(WithPreconditioners, PcgJacobiAndGmresIlu0) {
  // The grid of 30 by 30 points gives 900 unknowns, so Norm(b) is 30 and a relative tolerance of
  // 1e-10 asks for a true residual near 3e-9 in the checks below.
  const int k = 30, n = k * k;
  const Triplets lap = TripletsOf(ovtest::Laplacian2D(k)), cd = ConvectionDiffusion2D(k, 50.0);
  Vec b(n, 1.0);
  {
    OvLinJacobiSparsePrecondCore<double, int> M;
    PCG s(&M);
    s.SetTolerance(1e-30, 1e-10, 1e30, OvTolCriteria::Relative);
    Csr A = MakeCsr(n, n, lap);
    Vec x(n);
    StreamCapture cap(std::cout);
    ASSERT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
    EXPECT_LE(ResidualNorm(lap, b, x), 1.05e-10 * Norm(b));
  }
  {
    OvLinILU0SparsePrecondCore<double, int> M;
    GMRES s(&M);
    s.SetTolerance(1e-30, 1e-10, 1e30, OvTolCriteria::Relative);
    Csr A = MakeCsr(n, n, cd);
    Vec x(n);
    StreamCapture cap(std::cout);
    ASSERT_EQ(s.OvSolve(A, b, x), OvStatus::Success);
    EXPECT_LE(ResidualNorm(cd, b, x), 1e-10 * Norm(b));
    // The operator form uses the computed factors; it refuses a fresh, uncomputed one.
    SpyOperator op(n, cd);
    // M is passed by pointer and already holds the factors of cd from the GMRES solve above, so
    // that solve has to come first.
    BiCGSTAB bi(&M);
    bi.SetTolerance(1e-30, 1e-10, 1e30, OvTolCriteria::Relative);
    bi.SetSpmvOp(&op);
    Vec y(n);
    // No matrix is passed here; the products with A come from op.
    ASSERT_EQ(bi.OvSolve(b, y), OvStatus::Success);
    EXPECT_LE(ResidualNorm(cd, b, y), 1e-10 * Norm(b));
    OvLinILU0SparsePrecondCore<double, int> fresh;
    BiCGSTAB bf(&fresh);
    bf.SetSpmvOp(&op);
    // op is attached here too, so a missing operator cannot be what ends this solve.
    EXPECT_EQ(bf.OvSolve(b, y), OvStatus::PrecondNotComputed);
  }
}

}  // namespace
}  // namespace krylov_test
