#ifndef OV_VIZUZARO_OVDIRECTSOLVEOPERATOR_H
#define OV_VIZUZARO_OVDIRECTSOLVEOPERATOR_H

// A factorised direct solver as a linear operator y = A^-1 x: what a shift-invert eigen-solver
// multiplies with. The solver must stay factorised while the operator is used; a failed solve
// fails the check.

#include <algorithm>
#include <utility>

#include "platform/ovcheck.h"
#include "vizuzaro/ovlindirectsolver/ovmultifrontalsolvercore.h"
#include "vizuzaro/ovlindirectsolver/ovpsolvercore.h"
#include "vizuzaro/ovlinitersparsesolver/ovlinearoperator.h"

namespace ORVANE {
namespace Matrix {

// SolveInPlace: int(double* rhs), the rhs of n values becomes the solution; returns 1 on success.
template <class SolveInPlace>
class OvDirectSolveOperator final : public OvLinearOperator<double> {
 public:
  OvDirectSolveOperator(OvInt64 n, SolveInPlace solve) : m_n(n), m_solve(std::move(solve)) {}
  OvInt64 rows() const override { return m_n; }
  void Apply(const double* x, double* y) const override {
    std::copy(x, x + m_n, y);
    OV_CHECK(m_solve(y) == 1, "The direct solve failed");
  }

 private:
  OvInt64 m_n;
  SolveInPlace m_solve;
};

// The PARDISO solver's factors of the one-based CSR matrix (a, ia, ja), which stays the caller's.
inline auto OvSolveOperatorOf(OvPSolverCore<double, int>& core, const double* a, const int* ia,
                              const int* ja) {
  OV_CHECK(core.IsFactorized(), "The matrix is not factorized");
  const int n = core.Order();
  auto solve = [&core, a, ia, ja, n](double* rhs) { return core.backSubstitute(a, ia, ja, rhs, n); };
  return OvDirectSolveOperator<decltype(solve)>(n, solve);
}

// The multifrontal solver's factors.
inline auto OvSolveOperatorOf(OvMultiFrontalSolverCore<double, int>& core) {
  OV_CHECK(core.IsFactorized(), "The matrix is not factorized");
  auto solve = [&core](double* rhs) { return core.Solve(rhs); };
  return OvDirectSolveOperator<decltype(solve)>(core.Order(), solve);
}

}  // namespace Matrix
}  // namespace ORVANE

#endif
