// PETSc's PCApply on CSR arrays, one rank: the peer of the library's preconditioner applies.

#include "peers/ovpetsc_pcapply_peer.h"

#include <petscksp.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace ovbench {

namespace {
// Times a PETSc preconditioner on its own, without a Krylov solver around it. PetscPcApplyMs
// starts PETSc once through a static session, wraps converted copies of the CSR arrays in a
// matrix, sets up incomplete LU or symmetric SOR, and returns the median of the timed applies to a
// vector of ones. Check turns a nonzero PETSc code into an exception.
void Check(PetscErrorCode code) {
  if (code) throw std::runtime_error("PETSc error " + std::to_string(static_cast<int>(code)));
}
struct PetscSession {
  PetscSession() {
    PetscBool done = PETSC_FALSE;
    PetscInitialized(&done);
    if (!done) Check(PetscInitializeNoArguments());
  }
};
}  // namespace

double PetscPcApplyMs(int n, const std::vector<int>& rowStart, const std::vector<int>& colIndex,
                      const std::vector<double>& values, const std::string& pc, double omega, int repeats) {
  static PetscSession session;
  // The matrix keeps pointers into these copies, so they must stay alive and unresized until
  // MatDestroy; copying also converts to PETSc's own index and scalar types.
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
  if (pc == "ilu") {
    Check(PCSetType(prec, PCILU));
    Check(PCFactorSetLevels(prec, 0));
    Check(PCFactorSetMatOrderingType(prec, MATORDERINGNATURAL));
  } else {
    Check(PCSetType(prec, PCSOR));
    Check(PCSORSetSymmetric(prec, SOR_SYMMETRIC_SWEEP));
    Check(PCSORSetOmega(prec, omega));
  }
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
  // Fifteen repeats give index 7, the eighth fastest; four give index 2, the slower of the middle
  // pair. repeats must be at least 1.
  return ms[ms.size() / 2];
}

}  // namespace ovbench
