// Sparse iterative shells: Eigen's conjugate gradient, BiCGSTAB and GMRES on the host's arrays in
// place; each instance picks its Eigen class, reading order, thread-count width and hand-overs.

#include "OvSparseShellSolvers.h"
#include "vizuzaro/ovsolvershell/ovsparseitercore.h"
#include "vizuzaro/ovsolvershell/ovshellhandle.h"

namespace ORVANE {
namespace Matrix {

namespace {
// Row entries below use these names in a fixed call order, so a row reads as a small table.
constexpr OvHandOver kNone = OvHandOver::None;
constexpr OvHandOver kPlain = OvHandOver::Plain;
constexpr OvHandOver kGuarded = OvHandOver::Guarded;

template <int Order>
using Sparse = Eigen::SparseMatrix<double, Order, int>;
// The choice is made at compile time and an unknown P is not rejected: everything except 2 gets
// the identity preconditioner.
template <int P>
using Precond = std::conditional_t<P == 2, Eigen::DiagonalPreconditioner<double>, Eigen::IdentityPreconditioner>;

// PCG reads row-major without a preconditioner and column-major with the diagonal one; the
// other families read in the order S names.
template <int P>
constexpr int kPcgOrder = P == 1 ? Eigen::RowMajor : Eigen::ColMajor;
// Follows the S of BiCGSTAB and GMRES. For example, S = 3 fails the test against 2 and yields
// RowMajor.
template <int S>
constexpr int kOrder = S == 2 ? Eigen::ColMajor : Eigen::RowMajor;

// Thread hand-over of compute, Solve (A, b), Solve (b), OvSolve (A, b), OvSolve (b), SolveWithGuess.
template <int P, int S>
constexpr OvSparseIterHandOvers PcgHandOvers() {
  // The tests run from specific to general, and the final return takes whatever is left. <2, 2>
  // stops here, with a hand-over in SolveWithGuess alone.
  if (P == 2 && S == 2) return {kNone, kNone, kNone, kNone, kNone, kGuarded};
  if (P == 1 && S == 3) return {kNone, kPlain, kPlain, kPlain, kPlain, kPlain};
  return {kNone, kPlain, kNone, kNone, kNone, kGuarded};
}
// Not a template, because the BiCGSTAB instances do not differ in their hand-overs; a per-instance
// change would need a function like the two beside it.
constexpr OvSparseIterHandOvers kBiCGHandOvers = {kPlain, kPlain, kNone, kNone, kNone, kGuarded};
template <int P, int S>
constexpr OvSparseIterHandOvers GmresHandOvers() {
  // <1, 3> also hands over in compute; the other three instances skip that and share the last row.
  if (P == 1 && S == 3) return {kPlain, kPlain, kNone, kNone, kNone, kGuarded};
  return {kNone, kPlain, kNone, kNone, kNone, kGuarded};
}
}  // namespace

// P fixes both the preconditioner and the order here: P = 1 pairs the identity with rows, P = 2
// the diagonal with columns. The method itself needs a symmetric positive definite matrix.
template <int P, int S>
using OvPCGSolverCore =
    OvSparseIterCore<Eigen::ConjugateGradient<Sparse<kPcgOrder<P>>, Eigen::Lower | Eigen::Upper, Precond<P>>,
                     kPcgOrder<P>, OvUnsignedCount, false>;
// BiCGSTAB does not require symmetry, so no triangle is named, and the order comes from S.
template <int P, int S>
using OvBiCGSparseSolverCore =
    OvSparseIterCore<Eigen::BiCGSTAB<Sparse<kOrder<S>>, Precond<P>>, kOrder<S>, OvSignedCount, false>;
template <int P, int S>
using OvGMRESSparseSolverCore =
    OvSparseIterCore<Eigen::GMRES<Sparse<kOrder<S>>, Precond<P>>, kOrder<S>, OvUnsignedCount, true>;

// ---- New
template <class T, class I, int P, int S>
std::unique_ptr<OvPCGSolver<T, I, P, S>> OvPCGSolver<T, I, P, S>::New(int nThreads) {
  // The row is chosen from the same P and S as the core. It has to be passed at run time, since
  // the core type alone cannot tell <1, 2> from <1, 3>.
  return detail::OvNewShell<OvPCGSolver, OvPCGSolverCore<P, S>>([]() { return new OvPCGSolver(); }, nThreads,
                                                                 PcgHandOvers<P, S>());
}
template <class T, class I, int P, int S>
std::unique_ptr<OvSparseBiCGSTABSolver<T, I, P, S>> OvSparseBiCGSTABSolver<T, I, P, S>::New(int nThreads) {
  // P and S act through the core type only; the hand-over row is shared.
  return detail::OvNewShell<OvSparseBiCGSTABSolver, OvBiCGSparseSolverCore<P, S>>(
      []() { return new OvSparseBiCGSTABSolver(); }, nThreads, kBiCGHandOvers);
}
template <class T, class I, int P, int S>
std::unique_ptr<OvSparseGMRESSolver<T, I, P, S>> OvSparseGMRESSolver<T, I, P, S>::New(int nThreads) {
  return detail::OvNewShell<OvSparseGMRESSolver, OvGMRESSparseSolverCore<P, S>>(
      []() { return new OvSparseGMRESSolver(); }, nThreads, GmresHandOvers<P, S>());
}
// Must stay defined until the last OvSparseShell line, and is dropped right after it so the short
// name does not leak further.
#define OV_FAMILY(Name) Name<double, int, OvSparseMatrixI<double, int>, OvDenseVectorI<double>>
template class OvShellHandle<OvSparseShellCoreI<double, int>>;
template class OvSparseShell<OV_FAMILY(OvSparsePCGSolverI), double, int>;
template class OvSparseShell<OV_FAMILY(OvSparseBiCGSTABSolverI), double, int>;
template class OvSparseShell<OV_FAMILY(OvSparseGMRESSolverI), double, int>;
#undef OV_FAMILY
// All four pairs of P and S are instantiated, though they rest on just two core types, one for
// each P.
template class OvPCGSolver<double, int, 1, 2>;
template class OvPCGSolver<double, int, 1, 3>;
template class OvPCGSolver<double, int, 2, 2>;
template class OvPCGSolver<double, int, 2, 3>;
template class OvSparseBiCGSTABSolver<double, int, 2, 2>;
template class OvSparseBiCGSTABSolver<double, int, 1, 3>;
template class OvSparseBiCGSTABSolver<double, int, 2, 3>;
template class OvSparseGMRESSolver<double, int, 1, 2>;
template class OvSparseGMRESSolver<double, int, 1, 3>;
template class OvSparseGMRESSolver<double, int, 2, 2>;
template class OvSparseGMRESSolver<double, int, 2, 3>;

}  // namespace Matrix
}  // namespace ORVANE
