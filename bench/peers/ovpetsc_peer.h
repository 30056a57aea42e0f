#ifndef OV_BENCH_PEERS_OVPETSC_PEER_H
#define OV_BENCH_PEERS_OVPETSC_PEER_H

// PETSc's KSP on the same CSR matrix and right-hand side as the library's solvers, one rank, so
// that benchmarks can print both side by side. Built only where PETSc is installed.

#include <string>
#include <vector>

namespace ovbench {

struct PetscRun {
  int iterations = 0;
  double seconds = 0;           // KSPSetUp and KSPSolve together
  double setupSeconds = 0;      // KSPSetUp: the factorisation of the preconditioner
  double solveSeconds = 0;      // KSPSolve alone (the iterations)
  double trueRelResidual = 0;   // |b - A x| / |b|, computed by PETSc's own product
  std::string reason;           // KSPConvergedReason
  std::string normType;         // the norm the tolerance applied to, as KSP used it
  std::string pcSide;           // the side of the preconditioner, as KSP used it
  std::vector<double> x;        // the solution
};

// ksp: "cg", "bcgs" or "gmres" (restart 30); pc: "ilu" (ILU(0)), "sor" (symmetric SOR, omega 1),
// "jacobi" or "none". With unpreconditioned set (the default) the relative tolerance applies to
// |b - A x| against |b| (x0 = 0): CG keeps left preconditioning, BiCGSTAB and GMRES take right
// preconditioning, the side on which KSP offers that norm. Otherwise KSP's default norm (the
// preconditioned residual for left preconditioning).
PetscRun PetscSolve(int n, const std::vector<int>& rowStart, const std::vector<int>& colIndex,
                    const std::vector<double>& values, const std::vector<double>& b, const std::string& ksp,
                    const std::string& pc, double rtol, bool unpreconditioned = true);

// Sets the thread count of the BLAS PETSc's vector operations call (OpenBLAS's pthreads build
// threads dot products and updates of long vectors on its own); false where the BLAS offers no
// such setting.
bool PetscBlasThreads(int n);

// The median time in milliseconds of `repeats` PCApply calls with pc "ilu" (ILU(0), natural
// ordering) or "ssor" (one symmetric SOR sweep with the factor omega, zero initial guess), after
// the set-up.
double PetscPcApplyMs(int n, const std::vector<int>& rowStart, const std::vector<int>& colIndex,
                      const std::vector<double>& values, const std::string& pc, double omega, int repeats);

}  // namespace ovbench

#endif
