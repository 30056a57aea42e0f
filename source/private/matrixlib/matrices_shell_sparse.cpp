// Sparse solver shells over Eigen: the handles forward to one core per family; each instance
// picks its Eigen class, reading order, thread-count width and thread hand-overs here.

#include "OvSparseShellSolvers.h"
#include "vizuzaro/ovsolvershell/ovshellhandle.h"
#include "vizuzaro/ovsolvershell/ovsparsedirectcore.h"
#include "vizuzaro/ovsolvershell/ovsparseitercore.h"

namespace ORVANE {
namespace Matrix {

namespace {
using SparseCore = OvSparseShellCoreI<double, int>;
using IterCore = OvSparseIterShellCoreI<double, int>;

// These aliases keep each hand-over row below on one line, so its six entries can be checked by
// position against the call order.
constexpr OvHandOver kNone = OvHandOver::None;
constexpr OvHandOver kPlain = OvHandOver::Plain;
constexpr OvHandOver kGuarded = OvHandOver::Guarded;

template <int Order>
using Sparse = Eigen::SparseMatrix<double, Order, int>;
// Only P = 2 selects the diagonal (Jacobi) scaling. Any other value, P = 1 in the instances below,
// falls to the identity, so the iteration runs on the system as given.
template <int P>
using Precond = std::conditional_t<P == 2, Eigen::DiagonalPreconditioner<double>, Eigen::IdentityPreconditioner>;

// PCG reads row-major without a preconditioner and column-major with the diagonal one; the
// other families read in the order S names.
template <int P>
constexpr int kPcgOrder = P == 1 ? Eigen::RowMajor : Eigen::ColMajor;
// S = 2 means column-major and any other value row-major, so S = 3 reads rows. PCG takes its order
// from P instead, and S reaches it only through the hand-over row.
template <int S>
constexpr int kOrder = S == 2 ? Eigen::ColMajor : Eigen::RowMajor;

// Thread hand-over of compute, Solve (A, b), Solve (b), OvSolve (A, b), OvSolve (b), SolveWithGuess.
template <int P, int S>
constexpr OvSparseIterHandOvers PcgHandOvers() {
  // The entries are positional, so swapping two compiles but moves a hand-over to another call.
  // Here only the sixth, SolveWithGuess, hands over.
  if (P == 2 && S == 2) return {kNone, kNone, kNone, kNone, kNone, kGuarded};
  // The one row of all families where SolveWithGuess is plain instead of guarded. Every solve
  // hands over, while compute does not.
  if (P == 1 && S == 3) return {kNone, kPlain, kPlain, kPlain, kPlain, kPlain};
  // Reached by the remaining two instances, <1, 2> and <2, 3>: Solve (A, b) is plain,
  // SolveWithGuess guarded, and the rest stay on None.
  return {kNone, kPlain, kNone, kNone, kNone, kGuarded};
}
// One row serves all BiCGSTAB instances, whatever P and S are. Unlike every PCG row, it hands over
// in compute too.
constexpr OvSparseIterHandOvers kBiCGHandOvers = {kPlain, kPlain, kNone, kNone, kNone, kGuarded};
template <int P, int S>
constexpr OvSparseIterHandOvers GmresHandOvers() {
  // The only GMRES instance that hands over in compute. The row equals kBiCGHandOvers entry by
  // entry.
  if (P == 1 && S == 3) return {kPlain, kPlain, kNone, kNone, kNone, kGuarded};
  return {kNone, kPlain, kNone, kNone, kNone, kGuarded};
}
}  // namespace

// Lower | Upper makes Eigen multiply with the whole stored matrix, so both triangles must be
// present; a matrix holding just one half would be solved as a different system. S is not used in
// the alias: <1, 2> and <1, 3> name the same core type and differ only in the hand-overs that New
// passes.
template <int P, int S>
using OvPCGSolverCore =
    OvSparseIterCore<Eigen::ConjugateGradient<Sparse<kPcgOrder<P>>, Eigen::Lower | Eigen::Upper, Precond<P>>,
                     kPcgOrder<P>, OvUnsignedCount, false>;
// Here S does change the core type, through the reading order. This is the one iterative family
// built with OvSignedCount.
template <int P, int S>
using OvBiCGSparseSolverCore =
    OvSparseIterCore<Eigen::BiCGSTAB<Sparse<kOrder<S>>, Precond<P>>, kOrder<S>, OvSignedCount, false>;
// Same shape as the BiCGSTAB core, but with the unsigned count and the last argument true, which
// the other two iterative families set to false.
template <int P, int S>
using OvGMRESSparseSolverCore =
    OvSparseIterCore<Eigen::GMRES<Sparse<kOrder<S>>, Precond<P>>, kOrder<S>, OvUnsignedCount, true>;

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

// ---- the common operations
template <class Family, class T, class I>
void OvSparseShell<Family, T, I>::compute(const M& A) {
  // One body serves all seven families: OvShellCore reaches the core behind the handle through the
  // SparseCore interface, so the direct and iterative choice was already settled in New.
  detail::OvShellCore<SparseCore>(*this).compute(A);
}
template <class Family, class T, class I>
T* OvSparseShell<Family, T, I>::Solve(const M& A, const V& b) {
  // The core's pointer is passed on as it is; this layer neither copies the result nor frees it.
  return detail::OvShellCore<SparseCore>(*this).Solve(A, b);
}
template <class Family, class T, class I>
T* OvSparseShell<Family, T, I>::Solve(const V& b) {
  // No matrix comes with this call, so the result depends on one the core was given earlier, for
  // example by compute.
  return detail::OvShellCore<SparseCore>(*this).Solve(b);
}
template <class Family, class T, class I>
const OvDenseVector<T> OvSparseShell<Family, T, I>::OvSolve(const M& A, const V& b) const {
  // The vector is returned by value, unlike the pointer from Solve. The method is const, yet it
  // asks for SparseCore without const, so constness of the shell does not carry over to the core
  // type named here.
  return detail::OvShellCore<SparseCore>(*this).OvSolve(A, b);
}
template <class Family, class T, class I>
const OvDenseVector<T> OvSparseShell<Family, T, I>::OvSolve(const V& b) const {
  return detail::OvShellCore<SparseCore>(*this).OvSolve(b);
}
template <class Family, class T, class I>
void OvSparseShell<Family, T, I>::AnalyzePatternOf(const M& A) {
  detail::OvShellCore<SparseCore>(*this).analyzePattern(A);
}
template <class Family, class T, class I>
void OvSparseShell<Family, T, I>::SetMaxIterationStepOf(OvInt64 n) {
  // This and the other iteration members go through IterCore, so they need a shell whose core
  // implements that interface.
  detail::OvShellCore<IterCore>(*this).SetMaxIterationStep(n);
}
template <class Family, class T, class I>
int OvSparseShell<Family, T, I>::GetMaxIterationStepOf() const {
  // The core's count is narrowed to int, so only limits up to 2147483647 read back unchanged,
  // although the setter takes an OvInt64.
  return static_cast<int>(detail::OvShellCore<const IterCore>(*this).GetMaxIterationStep());
}
template <class Family, class T, class I>
void OvSparseShell<Family, T, I>::SetToleranceOf(double tol) {
  detail::OvShellCore<IterCore>(*this).SetTolerance(tol);
}
template <class Family, class T, class I>
double OvSparseShell<Family, T, I>::GetToleranceOf() const {
  return detail::OvShellCore<const IterCore>(*this).GetTolerance();
}
template <class Family, class T, class I>
const OvDenseVector<T> OvSparseShell<Family, T, I>::SolveWithGuessOf(const V& b, const V& x0) const {
  // x0 is the starting vector of the iteration, and the matrix must have reached the core
  // beforehand. The sixth hand-over entry governs this call.
  return detail::OvShellCore<IterCore>(*this).SolveWithGuess(b, x0);
}

// ---- New
template <class T, class I, int P, int S>
std::unique_ptr<OvPCGSolver<T, I, P, S>> OvPCGSolver<T, I, P, S>::New(int nThreads) {
  // The lambda runs new inside the class's own scope, so OvNewShell can build the shell even where
  // the constructor is not public.
  return detail::OvNewShell<OvPCGSolver, OvPCGSolverCore<P, S>>([]() { return new OvPCGSolver(); }, nThreads,
                                                                 PcgHandOvers<P, S>());
}
template <class T, class I, int P, int S>
std::unique_ptr<OvSparseBiCGSTABSolver<T, I, P, S>> OvSparseBiCGSTABSolver<T, I, P, S>::New(int nThreads) {
  return detail::OvNewShell<OvSparseBiCGSTABSolver, OvBiCGSparseSolverCore<P, S>>(
      []() { return new OvSparseBiCGSTABSolver(); }, nThreads, kBiCGHandOvers);
}
template <class T, class I, int P, int S>
std::unique_ptr<OvSparseGMRESSolver<T, I, P, S>> OvSparseGMRESSolver<T, I, P, S>::New(int nThreads) {
  return detail::OvNewShell<OvSparseGMRESSolver, OvGMRESSparseSolverCore<P, S>>(
      []() { return new OvSparseGMRESSolver(); }, nThreads, GmresHandOvers<P, S>());
}
template <class T, class I, int O, int S>
std::unique_ptr<OvSparseLUSolver<T, I, O, S>> OvSparseLUSolver<T, I, O, S>::New(int nThreads) {
  // No hand-over row is passed, since the direct cores carry theirs as a template argument. O and
  // S do not influence the core.
  return detail::OvNewShell<OvSparseLUSolver, OvCSCLUCore>([]() { return new OvSparseLUSolver(); }, nThreads);
}
template <class T, class I, int O, int S>
std::unique_ptr<OvSparseQRSolver<T, I, O, S>> OvSparseQRSolver<T, I, O, S>::New(int nThreads) {
  return detail::OvNewShell<OvSparseQRSolver, OvCSCQRCore>([]() { return new OvSparseQRSolver(); }, nThreads);
}
template <class T, class I, int O>
std::unique_ptr<OvSparseLLTSolver<T, I, O>> OvSparseLLTSolver<T, I, O>::New(int nThreads) {
  // Eigen::Lower means that just the lower triangle is read. The factorization takes square roots
  // of the pivots, so the matrix must be positive definite.
  return detail::OvNewShell<OvSparseLLTSolver, OvSimplicialLLTCore>([]() { return new OvSparseLLTSolver(); },
                                                                    nThreads);
}
template <class T, class I, int O>
std::unique_ptr<OvSparseLDLTSolver<T, I, O>> OvSparseLDLTSolver<T, I, O>::New(int nThreads) {
  // LDLT takes no square roots, so negative pivots are accepted, but a zero pivot still makes the
  // factorization fail.
  return detail::OvNewShell<OvSparseLDLTSolver, OvSimplicialLDLTCore>([]() { return new OvSparseLDLTSolver(); },
                                                                      nThreads);
}

#define OV_FAMILY(Name) Name<double, int, OvSparseMatrixI<double, int>, OvDenseVectorI<double>>
// The member bodies sit in this source file, so the instantiations must follow them, and a new
// family or parameter combination needs its own line here to be linkable from elsewhere.
template class OvShellHandle<OvSparseShellCoreI<double, int>>;
template class OvSparseShell<OV_FAMILY(OvSparsePCGSolverI), double, int>;
template class OvSparseShell<OV_FAMILY(OvSparseBiCGSTABSolverI), double, int>;
template class OvSparseShell<OV_FAMILY(OvSparseGMRESSolverI), double, int>;
template class OvSparseShell<OV_FAMILY(OvSparseLUSolverI), double, int>;
template class OvSparseShell<OV_FAMILY(OvSparseQRSolverI), double, int>;
template class OvSparseShell<OV_FAMILY(OvSparseLLTSolverI), double, int>;
template class OvSparseShell<OV_FAMILY(OvSparseLDLTSolverI), double, int>;
#undef OV_FAMILY
template class OvPCGSolver<double, int, 1, 2>;
template class OvPCGSolver<double, int, 1, 3>;
template class OvPCGSolver<double, int, 2, 2>;
template class OvPCGSolver<double, int, 2, 3>;
// Three combinations, against four for PCG and GMRES: P = 1 with S = 2 is not instantiated here.
template class OvSparseBiCGSTABSolver<double, int, 2, 2>;
template class OvSparseBiCGSTABSolver<double, int, 1, 3>;
template class OvSparseBiCGSTABSolver<double, int, 2, 3>;
template class OvSparseGMRESSolver<double, int, 1, 2>;
template class OvSparseGMRESSolver<double, int, 1, 3>;
template class OvSparseGMRESSolver<double, int, 2, 2>;
template class OvSparseGMRESSolver<double, int, 2, 3>;
template class OvSparseLUSolver<double, int, 4, 2>;
template class OvSparseQRSolver<double, int, 4, 2>;
template class OvSparseLLTSolver<double, int, 4>;
template class OvSparseLDLTSolver<double, int, 4>;

}  // namespace Matrix
}  // namespace ORVANE
