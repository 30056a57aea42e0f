// PETSc's KSP and PCApply on CSR arrays, one rank: the peer of the library's iterative solvers
// and of its preconditioner applies.

#include "peers/ovpetsc_peer.h"

#include <dlfcn.h>
#include <petscksp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace ovbench {

namespace {
// Runs PETSc on CSR arrays in two ways: PetscSolve times a whole Krylov solve and reports how it
// ended, and PetscPcApplyMs times the preconditioner alone. Both copy the arrays into PETSc's
// types, build a sequential matrix on those copies and release the PETSc objects before returning.
// They rely on a session that starts PETSc on first use, and on Check to throw on a nonzero code.
// PetscBlasThreads is separate and adjusts the BLAS threading for the process.
void Check(PetscErrorCode code) {
  if (code) throw std::runtime_error("PETSc error " + std::to_string(static_cast<int>(code)));
}
// PetscSolve and PetscPcApplyMs each hold a static session, so the constructor asks whether PETSc
// is already running; whichever is called first initialises it and the other finds it done.
struct PetscSession {
  PetscSession() {
    PetscBool done = PETSC_FALSE;
    PetscInitialized(&done);
    if (!done) Check(PetscInitializeNoArguments());
  }
};
const char* NormName(KSPNormType norm) {
  switch (norm) {
    case KSP_NORM_NONE: return "none";
    case KSP_NORM_PRECONDITIONED: return "preconditioned";
    case KSP_NORM_UNPRECONDITIONED: return "unpreconditioned";
    case KSP_NORM_NATURAL: return "natural";
    default: return "default";
  }
}
}  // namespace

bool PetscBlasThreads(int n) {
  using Setter = void (*)(int);
  // Looked up by name at run time, so the program links whether or not the loaded BLAS is
  // OpenBLAS; a null result means the symbol is absent.
  auto set = reinterpret_cast<Setter>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
  if (!set) return false;
  set(n);
  return true;
}

PetscRun PetscSolve(int n, const std::vector<int>& rowStart, const std::vector<int>& colIndex,
                    const std::vector<double>& values, const std::vector<double>& b, const std::string& ksp,
                    const std::string& pc, double rtol, bool unpreconditioned) {
  static PetscSession session;
  PetscRun run;
  Mat A;
  Vec x, rhs, r;
  KSP solver;
  PC prec;
  // MatCreateSeqAIJWithArrays borrows the arrays; PETSc wants them non-const.
  std::vector<PetscInt> rs(rowStart.begin(), rowStart.end()), ci(colIndex.begin(), colIndex.end());
  std::vector<PetscScalar> v(values.begin(), values.end());
  Check(MatCreateSeqAIJWithArrays(PETSC_COMM_SELF, n, n, rs.data(), ci.data(), v.data(), &A));
  Check(VecCreateSeq(PETSC_COMM_SELF, n, &x));
  Check(VecDuplicate(x, &rhs));
  Check(VecDuplicate(x, &r));
  PetscScalar* pb;
  Check(VecGetArray(rhs, &pb));
  for (int i = 0; i < n; ++i) pb[i] = b[i];
  Check(VecRestoreArray(rhs, &pb));
  Check(KSPCreate(PETSC_COMM_SELF, &solver));
  Check(KSPSetOperators(solver, A, A));
  Check(KSPSetType(solver, ksp.c_str()));
  if (ksp == "gmres") Check(KSPGMRESSetRestart(solver, 30));
  // The solver owns this preconditioner, so KSPDestroy releases it and there is no PCDestroy here.
  Check(KSPGetPC(solver, &prec));
  Check(PCSetType(prec, pc.c_str()));
  if (pc == "sor") {
    Check(PCSORSetSymmetric(prec, SOR_SYMMETRIC_SWEEP));
    Check(PCSORSetOmega(prec, 1.0));
  }
  if (pc == "ilu") Check(PCFactorSetLevels(prec, 0));
  if (unpreconditioned) Check(KSPSetNormType(solver, KSP_NORM_UNPRECONDITIONED));
  if ((ksp == "gmres" || ksp == "bcgs") && unpreconditioned) Check(KSPSetPCSide(solver, PC_RIGHT));
  // With the absolute tolerance at 0.0, convergence rests on rtol alone; the solve also stops as
  // diverged when the residual norm grows by 1e10, or after 100000 iterations.
  Check(KSPSetTolerances(solver, rtol, 0.0, 1e10, 100000));
  const auto t0 = std::chrono::steady_clock::now();
  // Called explicitly because KSPSolve would otherwise do this work itself, and the factorisation
  // would be counted in solveSeconds.
  Check(KSPSetUp(solver));
  const auto t1 = std::chrono::steady_clock::now();
  Check(KSPSolve(solver, rhs, x));
  const auto t2 = std::chrono::steady_clock::now();
  run.setupSeconds = std::chrono::duration<double>(t1 - t0).count();
  run.seconds = std::chrono::duration<double>(t2 - t0).count();
  run.solveSeconds = std::chrono::duration<double>(t2 - t1).count();
  // Norm and side are read back after the solve, when KSP has replaced its defaults with the
  // values it really used.
  KSPNormType norm;
  Check(KSPGetNormType(solver, &norm));
  run.normType = NormName(norm);
  PCSide side;
  Check(KSPGetPCSide(solver, &side));
  run.pcSide = side == PC_LEFT ? "left" : side == PC_RIGHT ? "right" : side == PC_SYMMETRIC ? "symmetric" : "default";
  PetscInt its;
  Check(KSPGetIterationNumber(solver, &its));
  run.iterations = static_cast<int>(its);
  KSPConvergedReason reason;
  Check(KSPGetConvergedReason(solver, &reason));
  // Reasons for divergence are negative; PETSc offsets this table so that negative indices are
  // valid.
  run.reason = KSPConvergedReasons[reason];
  const PetscScalar* px;
  Check(VecGetArrayRead(x, &px));
  run.x.assign(px, px + n);
  Check(VecRestoreArrayRead(x, &px));
  Check(MatMult(A, x, r));
  // VecAYPX computes r = rhs - r, turning the product A x into the true residual, independent of
  // the norm KSP monitored.
  Check(VecAYPX(r, -1.0, rhs));
  PetscReal rn, bn;
  Check(VecNorm(r, NORM_2, &rn));
  Check(VecNorm(rhs, NORM_2, &bn));
  // A residual norm of 1e-6 against a right-hand side norm of 100 gives 1e-8; b must be nonzero
  // for the ratio to mean anything.
  run.trueRelResidual = rn / bn;
  Check(KSPDestroy(&solver));
  Check(VecDestroy(&x));
  Check(VecDestroy(&rhs));
  Check(VecDestroy(&r));
  Check(MatDestroy(&A));
  return run;
}

double PetscPcApplyMs(int n, const std::vector<int>& rowStart, const std::vector<int>& colIndex,
                      const std::vector<double>& values, const std::string& pc, double omega, int repeats) {
  static PetscSession session;
  std::vector<PetscInt> rs(rowStart.begin(), rowStart.end()), ci(colIndex.begin(), colIndex.end());
  std::vector<PetscScalar> v(values.begin(), values.end());
  Mat A;
  Vec x, y;
  PC prec;
  Check(MatCreateSeqAIJWithArrays(PETSC_COMM_SELF, n, n, rs.data(), ci.data(), v.data(), &A));
  Check(VecCreateSeq(PETSC_COMM_SELF, n, &x));
  Check(VecDuplicate(x, &y));
  Check(VecSet(x, 1.0));
  Check(PCCreate(PETSC_COMM_SELF, &prec));
  Check(PCSetOperators(prec, A, A));
  // Any string other than "ilu" selects SOR here, whereas PetscSolve hands its pc string to PETSc
  // as the type name.
  if (pc == "ilu") {
    Check(PCSetType(prec, PCILU));
    Check(PCFactorSetLevels(prec, 0));
    Check(PCFactorSetMatOrderingType(prec, MATORDERINGNATURAL));
  } else {
    Check(PCSetType(prec, PCSOR));
    Check(PCSORSetSymmetric(prec, SOR_SYMMETRIC_SWEEP));
    Check(PCSORSetOmega(prec, omega));
  }
  // Set-up and one untimed apply come first, so the samples hold neither the factorisation nor
  // first-use costs.
  Check(PCSetUp(prec));
  Check(PCApply(prec, x, y));  // warm
  std::vector<double> ms;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    Check(PCApply(prec, x, y));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  Check(PCDestroy(&prec));
  Check(VecDestroy(&x));
  Check(VecDestroy(&y));
  Check(MatDestroy(&A));
  std::sort(ms.begin(), ms.end());
  // The middle sample, unlike a mean, is barely moved by one slow outlier: 1, 1, 9 ms gives 1.
  return ms[ms.size() / 2];
}

}  // namespace ovbench
