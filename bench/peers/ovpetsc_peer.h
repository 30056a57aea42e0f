#ifndef OV_BENCH_PEERS_OVPETSC_PEER_H
#define OV_BENCH_PEERS_OVPETSC_PEER_H

// PETSc's KSP on the same CSR matrix and right-hand side as the library's solvers, one rank, so
// that benchmarks can print both side by side. Built only where PETSc is installed.

#include <string>
#include <vector>

namespace ovbench {

struct PetscRun {
  int iterations = 0;
  double seconds = 0;           // KSPSolve only (the preconditioner set-up included)
  double setupSeconds = 0;      // KSPSetUp: the factorisation of the preconditioner
  double trueRelResidual = 0;   // |b - A x| / |b|, computed by PETSc's own product
  std::string reason;           // KSPConvergedReason
};

// ksp: "cg", "bcgs" or "gmres" (restart 30); pc: "ilu" (ILU(0)), "sor" (symmetric SOR, omega 1),
// "jacobi" or "none". The relative tolerance applies to the preconditioned residual norm
// (PETSc's default for left preconditioning) unless unpreconditioned is set.
PetscRun PetscSolve(int n, const std::vector<int>& rowStart, const std::vector<int>& colIndex,
                    const std::vector<double>& values, const std::vector<double>& b, const std::string& ksp,
                    const std::string& pc, double rtol, bool unpreconditioned = true);

}  // namespace ovbench

#endif
