// The preconditioners inside the library's Krylov solvers on a 2-D Laplacian of 10 000
// unknowns: each one cuts the iteration count of its solver.

#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvThreads.h"
#include "precond/precond_test_util.h"
#include "vizuzaro/ovlinitersparsesolver/ovlingmressparsesolvercore.h"
#include "vizuzaro/ovlinitersparsesolver/ovlinitersparsesolvercore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinilu0sparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinilutsparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinjacobisparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinssorsparseprecondcore.h"

namespace {

using namespace ORVANE::Matrix;
using namespace ovtest;
using Precond = OvLinSparsePrecondCoreI<double, int>;

constexpr int kGrid = 100;  // 100 x 100 grid: 10 000 unknowns

// -div(k grad u) on the grid with Dirichlet boundaries and k = 1 + 1000 (x / m)^2, so that the
// diagonal varies by three orders of magnitude (with k constant, Jacobi is a scalar multiple of
// the identity and cannot change a Krylov iteration).
Csr VariableLaplacian2D(int m) {
  auto k = [m](int x, int) { return 1.0 + 1000.0 * (x / double(m)) * (x / double(m)); };
  Csr a;
  a.cols = m * m;
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < m; ++x) {
      const int i = y * m + x;
      const double kw = x > 0 ? 0.5 * (k(x, y) + k(x - 1, y)) : k(x, y);
      const double ke = x + 1 < m ? 0.5 * (k(x, y) + k(x + 1, y)) : k(x, y);
      const double ks = y > 0 ? 0.5 * (k(x, y) + k(x, y - 1)) : k(x, y);
      const double kn = y + 1 < m ? 0.5 * (k(x, y) + k(x, y + 1)) : k(x, y);
      if (y > 0) a.Add(i - m, -ks);
      if (x > 0) a.Add(i - 1, -kw);
      a.Add(i, kw + ke + ks + kn);
      if (x + 1 < m) a.Add(i + 1, -ke);
      if (y + 1 < m) a.Add(i + m, -kn);
      a.EndRow();
    }
  return a;
}

class PrecondInKrylov : public ThreadsRestoredTest {
 protected:
  // Iterations the solver needs for A x = 1 to a relative residual of 1e-8; the solve must
  // converge and its answer must satisfy the system.
  template <class Solver>
  OvUInt64 Iterations(Solver& solver, const Core& A) {
    const int n = A.rows();
    solver.SetTolerance(1e-6, 1e-8, 1e30, OvTolCriteria::Relative);
    const Vec b(static_cast<size_t>(n), 1.0);
    Vec x(static_cast<size_t>(n), 0.0);
    int status = 0;
    {
      CoutCapture quiet;
      status = solver.OvSolve(A, b, x);
    }
    EXPECT_EQ(status, OvStatus::Success);
    Vec r(static_cast<size_t>(n), 0.0);
    A.MultVec(x, r);
    double res2 = 0.0;
    for (int i = 0; i < n; ++i) res2 += (r.at(i) - 1.0) * (r.at(i) - 1.0);
    EXPECT_LT(std::sqrt(res2), 1e-6 * std::sqrt(double(n)));
    return solver.GetIterStep();
  }
};

TEST_F(PrecondInKrylov, PcgWithJacobiSsorAndIlu0NeedsFewerIterations) {
  const Core plain = Laplacian2D(kGrid).As<Core>();
  const Core varying = VariableLaplacian2D(kGrid).As<Core>();

  OvLinPCGSparseSolverCore<double, int> cgPlain(nullptr, 1000, 1), cgVarying(nullptr, 1000, 1);
  const OvUInt64 basePlain = Iterations(cgPlain, plain);
  const OvUInt64 baseVarying = Iterations(cgVarying, varying);

  OvLinJacobiSparsePrecondCore<double, int> jacobi;
  OvLinPCGSparseSolverCore<double, int> withJacobi(&jacobi, 1000, 1);
  EXPECT_LT(Iterations(withJacobi, varying), baseVarying);

  OvLinSSORSparsePrecondCore<double, int> ssor;
  OvLinPCGSparseSolverCore<double, int> withSsor(&ssor, 1000, 1);
  EXPECT_LT(Iterations(withSsor, plain), basePlain);

  OvLinILU0SparsePrecondCore<double, int> ilu0;
  OvLinPCGSparseSolverCore<double, int> withIlu0(&ilu0, 1000, 1);
  EXPECT_LT(Iterations(withIlu0, plain), basePlain);
}

TEST_F(PrecondInKrylov, GmresWithIlutNeedsFewerIterations) {
  const Core A = Laplacian2D(kGrid).As<Core>();
  OvLinGMRESSparseSolverCore<double, int> plain(nullptr);
  const OvUInt64 base = Iterations(plain, A);

  OvLinILUTSparsePrecondCore<double, int> ilut;
  OvLinGMRESSparseSolverCore<double, int> withIlut(&ilut);
  EXPECT_LT(Iterations(withIlut, A), base);
}

}  // namespace
