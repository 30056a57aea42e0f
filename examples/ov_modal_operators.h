#ifndef OV_EXAMPLES_OV_MODAL_OPERATORS_H
#define OV_EXAMPLES_OV_MODAL_OPERATORS_H

// The host's operators of a modal analysis of the brick model: the mass product and the
// shift-invert operator on OvPSolver. Shared by the modal example and the modal benchmark.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "OvMatrixSolver.h"
#include "ov_brick_elasticity.h"

namespace ov_modal {

using namespace ORVANE::Matrix;

// y = M x from the host's own CSR arrays.
class MassOperator : public OvMVBaseCore<double, int> {
 public:
  explicit MassOperator(const ov_brick::Csr& M) : m_M(M) {}
  void Apply(const double* x, int, double* y, int) const override {
    ++calls;
    m_M.Multiply(x, y);
  }
  mutable long calls = 0;

 private:
  const ov_brick::Csr& m_M;
};

// (K - sigma M)^-1 through one factorisation of OvPSolver on the upper triangle of K - sigma M in
// one-based CSR arrays, which the solver reads again at every back substitution. A shift at or
// below zero keeps the clamped model's K - sigma M positive definite (matrix type 2, Cholesky); a
// positive shift tries the Cholesky factorisation first and takes the symmetric indefinite type -2
// when the matrix is not positive definite (sigma above the lowest eigenvalue).
class PSolverShiftInvert : public OvInverseBaseCore<double, int> {
 public:
  PSolverShiftInvert(const ov_brick::Model& model, double sigma) : m_n(model.K.n) {
    const ov_brick::Csr upper = ov_brick::Combine(1.0, model.K, -sigma, model.M).Upper();
    m_a = upper.values;
    m_ia = upper.rowOffsets;
    m_ja = upper.colIdx;
    for (int& v : m_ia) ++v;
    for (int& v : m_ja) ++v;
    m_type = OvPsolverRealSPD;
    m_status = m_solver.factorize(m_a.data(), m_ia.data(), m_ja.data(), m_n, upper.nnz(), m_type);
    if (m_status != 1 && sigma > 0.0) {
      std::printf("K - sigma M is not positive definite (%s): symmetric indefinite factorisation\n",
                  m_solver.GetErrorText().c_str());
      m_type = OvPsolverRealSymIndefinite;
      m_status = m_solver.factorize(m_a.data(), m_ia.data(), m_ja.data(), m_n, upper.nnz(), m_type);
    }
  }
  int Status() const { return m_status; }
  int Type() const { return m_type; }
  std::string ErrorText() const { return m_solver.GetErrorText(); }
  // A failed solve hands back NaN, which the eigenvalue solver and the residual check see.
  void Solve(const double* rhs, int, double* sol, int) const override {
    ++calls;
    const auto t0 = std::chrono::steady_clock::now();
    std::copy(rhs, rhs + m_n, sol);
    if (m_status != 1 || m_solver.backSubstitute(m_a.data(), m_ia.data(), m_ja.data(), sol, m_n) != 1)
      std::fill(sol, sol + m_n, std::nan(""));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  void SolveShifted(double, const double*, int, double*, int) override {}
  mutable long calls = 0;
  mutable double seconds = 0.0;  // spent in the back substitutions

 private:
  int m_n;
  std::vector<double> m_a;
  std::vector<int> m_ia, m_ja;
  OvPSolver<double, int> m_solver;
  OvPsolverInputType m_type;
  int m_status = 2;
};

}  // namespace ov_modal

#endif
