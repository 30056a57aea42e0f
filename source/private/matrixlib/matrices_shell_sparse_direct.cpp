// Sparse direct shells: Eigen's SparseLU, SparseQR, SimplicialLLT and SimplicialLDLT with COLAMD.

#include "OvSparseShellSolvers.h"
#include "vizuzaro/ovsolvershell/ovsparsedirectcore.h"
#include "vizuzaro/ovsolvershell/ovshellhandle.h"

namespace ORVANE {
namespace Matrix {

using OvCSCLUCore = OvSparseDirectCore<Eigen::SparseLU<OvColMajorSparse, Eigen::COLAMDOrdering<int>>,
                                       OvUnsignedCount, OvHandOver::Guarded, true, true>;
using OvCSCQRCore = OvSparseDirectCore<Eigen::SparseQR<OvColMajorSparse, Eigen::COLAMDOrdering<int>>,
                                       OvUnsignedCount, OvHandOver::Guarded, false, true>;
using OvSimplicialLLTCore =
    OvSparseDirectCore<Eigen::SimplicialLLT<OvColMajorSparse, Eigen::Lower, Eigen::COLAMDOrdering<int>>,
                       OvUnsignedCount, OvHandOver::Plain, true, false>;
using OvSimplicialLDLTCore =
    OvSparseDirectCore<Eigen::SimplicialLDLT<OvColMajorSparse, Eigen::Lower, Eigen::COLAMDOrdering<int>>,
                       OvSignedCount, OvHandOver::Plain, true, false>;

// ---- New
template <class T, class I, int O, int S>
std::unique_ptr<OvSparseLUSolver<T, I, O, S>> OvSparseLUSolver<T, I, O, S>::New(int nThreads) {
  // Every LU instance gets the same column-major COLAMD core, because O and S stay in the shell's
  // type and never reach OvCSCLUCore. The guarded hand-over comes from the core type, so nothing
  // but the thread count is passed along.
  return detail::OvNewShell<OvSparseLUSolver, OvCSCLUCore>([]() { return new OvSparseLUSolver(); }, nThreads);
}
template <class T, class I, int O, int S>
std::unique_ptr<OvSparseQRSolver<T, I, O, S>> OvSparseQRSolver<T, I, O, S>::New(int nThreads) {
  // The QR core differs from the LU one in its Eigen class and in the fourth argument, false here.
  // QR also accepts rectangular matrices, which LU cannot factor.
  return detail::OvNewShell<OvSparseQRSolver, OvCSCQRCore>([]() { return new OvSparseQRSolver(); }, nThreads);
}
template <class T, class I, int O>
std::unique_ptr<OvSparseLLTSolver<T, I, O>> OvSparseLLTSolver<T, I, O>::New(int nThreads) {
  // Reads the lower triangle only, so entries above the diagonal have no effect. A pivot that is
  // not positive ends the factorization in failure.
  return detail::OvNewShell<OvSparseLLTSolver, OvSimplicialLLTCore>([]() { return new OvSparseLLTSolver(); },
                                                                    nThreads);
}
template <class T, class I, int O>
std::unique_ptr<OvSparseLDLTSolver<T, I, O>> OvSparseLDLTSolver<T, I, O>::New(int nThreads) {
  // The only direct core with OvSignedCount. It keeps the diagonal as a separate factor, which
  // allows negative pivots without square roots.
  return detail::OvNewShell<OvSparseLDLTSolver, OvSimplicialLDLTCore>([]() { return new OvSparseLDLTSolver(); },
                                                                      nThreads);
}

// Fills in the host's matrix and vector interfaces, so each line below names just the family.
#define OV_FAMILY(Name) Name<double, int, OvSparseMatrixI<double, int>, OvDenseVectorI<double>>
template class OvSparseShell<OV_FAMILY(OvSparseLUSolverI), double, int>;
template class OvSparseShell<OV_FAMILY(OvSparseQRSolverI), double, int>;
template class OvSparseShell<OV_FAMILY(OvSparseLLTSolverI), double, int>;
template class OvSparseShell<OV_FAMILY(OvSparseLDLTSolverI), double, int>;
// These lines fix the usable combinations: 4 for O throughout, and 2 for S where the class has
// one. Another value needs a line of its own here.
template class OvSparseLUSolver<double, int, 4, 2>;
template class OvSparseQRSolver<double, int, 4, 2>;
template class OvSparseLLTSolver<double, int, 4>;
template class OvSparseLDLTSolver<double, int, 4>;
#undef OV_FAMILY

}  // namespace Matrix
}  // namespace ORVANE
