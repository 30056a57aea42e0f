// Public iterative solver handles: each forwards to the solver core in its shared cell.

#include <iostream>

#include "OvLinIterSparseSolver.h"
#include "matrices_shared_handles.h"
#include "platform/ovcheck.h"
#include "vizuzaro/ovlinitersparsesolver/ovlinbicgstabsparsesolvercore.h"
#include "vizuzaro/ovlinitersparsesolver/ovlingmressparsesolvercore.h"
#include "vizuzaro/ovlinitersparsesolver/ovlinitersparsesolvercore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcore.h"

namespace ORVANE {
namespace Matrix {

namespace {

// The core a preconditioner handle lends to the solver; null for a null handle.
template <class T, class I>
OvLinSparsePrecondCoreI<T, I>* LentCore(OvLinSparsePrecond<T, I>* p) {
  // Lends a plain pointer and takes no share of the preconditioner's cell. The caller must keep
  // the preconditioner alive for as long as the solver works with it; the factory does so by
  // deleting its solvers first.
  return p ? &detail::OvCoreOf(*p) : nullptr;
}

}  // namespace

// Makes a cell without a core. The constructors of the kinds fill it through Install, so the
// forwarding methods below are meant for an object built as one of the kinds.
template <class T, class I>
OvLinIterSparseSolver<T, I>::OvLinIterSparseSolver() : pimpl(new Cell()) {}

// Shares the other solver's cell. A tolerance or preconditioner set through one copy therefore
// applies to the other, as both forward to one core.
template <class T, class I>
OvLinIterSparseSolver<T, I>::OvLinIterSparseSolver(const OvLinIterSparseSolver& other)
    : OvLinIterSparseSolverI<T, I>(other), pimpl(Cell::Acquire(other.pimpl)) {}

template <class T, class I>
OvLinIterSparseSolver<T, I>& OvLinIterSparseSolver<T, I>::operator=(const OvLinIterSparseSolver& other) {
  // Changes which cell this handle uses and leaves its static type alone, which is why the restart
  // methods of the kinds test the core's class before using it.
  detail::OvShareCell(pimpl, other.pimpl);
  return *this;
}

template <class T, class I>
OvLinIterSparseSolver<T, I>::~OvLinIterSparseSolver() {
  // Runs after the empty destructors of the kinds and gives back the share that the constructor or
  // copy took.
  Cell::Release(pimpl);
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::SetMaxIterationStep(int maxIter) {
  detail::OvCoreOf(*this).SetMaxIterationStep(maxIter);
}

template <class T, class I>
OvUInt64 OvLinIterSparseSolver<T, I>::GetMaxIterationStep() const {
  return detail::OvCoreOf(*this).GetMaxIterationStep();
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::SetTolerance(const double& absTol, const double& relTol, const double& divTol,
                                               OvTolCriteria crit) {
  detail::OvCoreOf(*this).SetTolerance(absTol, relTol, divTol, crit);
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::GetTolerance(double& absTol, double& relTol, double& divTol,
                                               OvTolCriteria& crit) const {
  // All four arguments are outputs that the core fills in.
  detail::OvCoreOf(*this).GetTolerance(absTol, relTol, divTol, crit);
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::SetPreconditioner(OvLinSparsePrecond<T, I>* p, bool check) {
  // A null handle is skipped, so it does not remove a preconditioner set earlier. The constructors
  // of the kinds differ: there a null handle reaches the core as a null pointer.
  if (p) detail::OvCoreOf(*this).SetPreconditioner(LentCore(p), check);
}

template <class T, class I>
OvPreCondType OvLinIterSparseSolver<T, I>::GetPrecondType() {
  return detail::OvCoreOf(*this).GetPrecondType();
}

template <class T, class I>
OvLinSolverType OvLinIterSparseSolver<T, I>::GetSolverType() {
  return detail::OvCoreOf(*this).GetSolverType();
}

template <class T, class I>
int OvLinIterSparseSolver<T, I>::OvSolve(const OvDenseVector<T>& b, OvDenseVector<T>& x) {
  auto& core = detail::OvCoreOf(*this);
  // The test has to precede OvCoreOf on the vectors. An input without a core ends the call with
  // whatever RefuseInput returns, and the output vector is not touched.
  if (!detail::OvHasCore(b) || !detail::OvHasCore(x)) return core.RefuseInput();
  return core.OvSolve(detail::OvCoreOf(b), detail::OvCoreOf(x));
}

template <class T, class I>
int OvLinIterSparseSolver<T, I>::OvSolve(const OvCSRMatrix<T, I>& A, const OvDenseVector<T>& b,
                                         OvDenseVector<T>& x) {
  auto& core = detail::OvCoreOf(*this);
  // The matrix is tested along with both vectors; one missing core among the three is enough to
  // refuse the call.
  if (!detail::OvHasCore(A) || !detail::OvHasCore(b) || !detail::OvHasCore(x)) return core.RefuseInput();
  return core.OvSolve(detail::OvCoreOf(A), detail::OvCoreOf(b), detail::OvCoreOf(x));
}

template <class T, class I>
int OvLinIterSparseSolver<T, I>::OvSolveWithGuess(const OvDenseVector<T>& b, const OvDenseVector<T>& x0,
                                                  OvDenseVector<T>& x) {
  auto& core = detail::OvCoreOf(*this);
  // The starting guess x0 needs a core as well. It is a separate, const argument, and the solution
  // goes to x.
  if (!detail::OvHasCore(b) || !detail::OvHasCore(x0) || !detail::OvHasCore(x)) return core.RefuseInput();
  return core.OvSolveWithGuess(detail::OvCoreOf(b), detail::OvCoreOf(x0), detail::OvCoreOf(x));
}

template <class T, class I>
int OvLinIterSparseSolver<T, I>::OvSolveWithGuess(const OvCSRMatrix<T, I>& A, const OvDenseVector<T>& b,
                                                  const OvDenseVector<T>& x0, OvDenseVector<T>& x) {
  auto& core = detail::OvCoreOf(*this);
  if (!detail::OvHasCore(A) || !detail::OvHasCore(b) || !detail::OvHasCore(x0) || !detail::OvHasCore(x)) return core.RefuseInput();
  return core.OvSolveWithGuess(detail::OvCoreOf(A), detail::OvCoreOf(b), detail::OvCoreOf(x0), detail::OvCoreOf(x));
}

template <class T, class I>
OvTolCriteria OvLinIterSparseSolver<T, I>::GetTolCriteria() {
  return detail::OvCoreOf(*this).GetTolCriteria();
}

template <class T, class I>
bool OvLinIterSparseSolver<T, I>::CheckPrecondSymMatch(OvLinSparsePrecond<T, I>* p) const {
  // A null handle answers false without asking the core, so false can mean either no
  // preconditioner or no match.
  return p && detail::OvCoreOf(*this).CheckPrecondSymMatch(LentCore(p));
}

template <class T, class I>
bool OvLinIterSparseSolver<T, I>::IsPrecondExist() const {
  return detail::OvCoreOf(*this).IsPrecondExist();
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::SetEquNormalized(bool normalized) {
  detail::OvCoreOf(*this).SetEquNormalized(normalized);
}

template <class T, class I>
bool OvLinIterSparseSolver<T, I>::IsEquNormalized() const {
  return detail::OvCoreOf(*this).IsEquNormalized();
}

template <class T, class I>
int OvLinIterSparseSolver<T, I>::OvSolve(int n, T* b, T* x) {
  // Raw arrays have no core to test, so this overload skips the refusal step. The caller must make
  // sure that b and x both hold n entries.
  return detail::OvCoreOf(*this).OvSolve(n, b, x);
}

template <class T, class I>
int OvLinIterSparseSolver<T, I>::OvSolve(const OvCSRMatrix<T, I>& A, const OvDenseVector<T>& b,
                                         OvDenseVector<T>& x, bool normalize) {
  auto& core = detail::OvCoreOf(*this);
  if (!detail::OvHasCore(A) || !detail::OvHasCore(b) || !detail::OvHasCore(x)) return core.RefuseInput();
  // The flag applies to this overload only; the three-argument form calls the core without one.
  return core.OvSolve(detail::OvCoreOf(A), detail::OvCoreOf(b), detail::OvCoreOf(x), normalize);
}

template <class T, class I>
int OvLinIterSparseSolver<T, I>::OvSolveWithGuess(int n, const T* b, const T* x0, T* x) {
  return detail::OvCoreOf(*this).OvSolveWithGuess(n, b, x0, x);
}

template <class T, class I>
int OvLinIterSparseSolver<T, I>::OvSolveWithGuess(OvCSRMatrix<T, I>& A, OvDenseVector<T>& b,
                                                  OvDenseVector<T>& x0, OvDenseVector<T>& x) {
  // The const references make overload resolution choose the const version of OvSolveWithGuess.
  // Passing A, b and x0 directly would select this same method again and recurse without end.
  const OvCSRMatrix<T, I>& constA = A;
  const OvDenseVector<T>& constB = b;
  const OvDenseVector<T>& constX0 = x0;
  return OvSolveWithGuess(constA, constB, constX0, x);
}

// Does nothing, so solvers without a restart length accept the call. The BICGSTAB and GMRES
// setters below take OvUInt64, a different signature, and so do not override this one.
template <class T, class I>
void OvLinIterSparseSolver<T, I>::SetRestartNumber(int) {}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::SetSpmvOp(OvMVBaseCore<T, I>* op) {
  // Passes the pointer on without taking ownership in this handle.
  detail::OvCoreOf(*this).SetSpmvOp(op);
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::Init() {
  detail::OvCoreOf(*this).Init();
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::SetTolerance(const double& v, bool relative) {
  // The flag tells the core whether v is a relative tolerance; one value is set per call, unlike
  // the overloads that take several.
  detail::OvCoreOf(*this).SetTolerance(v, relative);
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::SetTolerance(const double& absTol, const double& relTol, OvTolCriteria crit) {
  detail::OvCoreOf(*this).SetTolerance(absTol, relTol, crit);
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::SetTolCriteria(const OvTolCriteria& crit) {
  detail::OvCoreOf(*this).SetTolCriteria(crit);
}

// Maps 0..3 to themselves and every other value to the relative criterion; the solver is not
// touched.
template <class T, class I>
OvTolCriteria OvLinIterSparseSolver<T, I>::GetTolCriteria(int v) {
  // The range test comes before the cast, so an arbitrary int never becomes an enum value outside
  // the four: 2 gives the criterion numbered 2, while -1 and 7 both give Relative. This shares its
  // name with the getter above, and the argument alone selects the conversion.
  return (v >= 0 && v <= 3) ? static_cast<OvTolCriteria>(v) : OvTolCriteria::Relative;
}

template <class T, class I>
double OvLinIterSparseSolver<T, I>::GetError() const {
  return detail::OvCoreOf(*this).GetError();
}

template <class T, class I>
OvUInt64 OvLinIterSparseSolver<T, I>::GetIterStep() const {
  return detail::OvCoreOf(*this).GetIterStep();
}

template <class T, class I>
int OvLinIterSparseSolver<T, I>::GetErrFlag() const {
  // Reads the flag from the core, so copies that share a cell report the same value.
  return detail::OvCoreOf(*this).GetErrFlag();
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::InitializeParallel() {
  detail::OvCoreOf(*this).InitializeParallel();
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::SetNumThreads(int n) {
  detail::OvCoreOf(*this).SetNumThreads(n);
}

template <class T, class I>
int OvLinIterSparseSolver<T, I>::GetNumThreads() const {
  return detail::OvCoreOf(*this).GetNumThreads();
}

template <class T, class I>
int OvLinIterSparseSolver<T, I>::GetMaxNumThreads() const {
  return detail::OvCoreOf(*this).GetMaxNumThreads();
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::SetPrint(bool print) {
  detail::OvCoreOf(*this).SetPrint(print);
}

template <class T, class I>
void OvLinIterSparseSolver<T, I>::SetPrecondInnerIters(int n) {
  detail::OvCoreOf(*this).SetPrecondInnerIters(n);
}

template <class T, class I>
int OvLinIterSparseSolver<T, I>::GetPrecondInnerIters() const {
  return detail::OvCoreOf(*this).GetPrecondInnerIters();
}

// ---- the kinds ----------------------------------------------------------------------------------

namespace {
// Puts a new core into a kind's (so far empty) cell.
template <class Handle, class Core>
void Install(Handle& h, Core* core) {
  // A plain store that frees nothing, so it must run once, on the empty cell the base constructor
  // has just made. Calling it on a filled cell would lose the core already there.
  h.pimpl->core = core;
}
}  // namespace

// A copy goes through the base copy constructor, which takes the other's cell with its core.
// Install must not be added here, since it would replace the core for every handle on that cell.
// The destructor is empty because the base one releases the cell.
#define OV_DEFINE_SOLVER_COPIES(Kind)                                              \
  template <class T, class I>                                                     \
  Kind<T, I>::Kind(const Kind& other) : OvLinIterSparseSolver<T, I>(other) {}     \
  template <class T, class I>                                                     \
  Kind<T, I>& Kind<T, I>::operator=(const Kind& other) {                          \
    OvLinIterSparseSolver<T, I>::operator=(other);                                \
    return *this;                                                                 \
  }                                                                               \
  template <class T, class I>                                                     \
  Kind<T, I>::~Kind() {}

OV_DEFINE_SOLVER_COPIES(OvLinPCGSparseSolver)
OV_DEFINE_SOLVER_COPIES(OvLinBICGSTABSparseSolver)
OV_DEFINE_SOLVER_COPIES(OvLinGMRESSparseSolver)

#undef OV_DEFINE_SOLVER_COPIES

template <class T, class I>
OvLinPCGSparseSolver<T, I>::OvLinPCGSparseSolver() {
  // The base default constructor has run by now, so the cell exists. The null pointer means the
  // solver starts without a preconditioner; SetPreconditioner can supply one later.
  Install(*this, new OvLinPCGSparseSolverCore<T, I>(nullptr));
}

template <class T, class I>
OvLinPCGSparseSolver<T, I>::OvLinPCGSparseSolver(OvLinSparsePrecond<T, I>* p) {
  // With a null p, LentCore returns null and the result is the same as default construction.
  Install(*this, new OvLinPCGSparseSolverCore<T, I>(LentCore(p)));
}

template <class T, class I>
OvLinPCGSparseSolver<T, I>::OvLinPCGSparseSolver(OvLinSparsePrecond<T, I>* p, int maxIter, int numThreads) {
  Install(*this, new OvLinPCGSparseSolverCore<T, I>(LentCore(p), maxIter, numThreads));
}

template <class T, class I>
OvLinBICGSTABSparseSolver<T, I>::OvLinBICGSTABSparseSolver() {
  Install(*this, new OvLinBICGSTABSparseSolverCore<T, I>(nullptr));
}

template <class T, class I>
OvLinBICGSTABSparseSolver<T, I>::OvLinBICGSTABSparseSolver(OvLinSparsePrecond<T, I>* p, OvUInt64 restart) {
  // Here the second argument is the restart length. In the longer overload below that position
  // holds the iteration limit and the restart length comes last.
  Install(*this, new OvLinBICGSTABSparseSolverCore<T, I>(LentCore(p), restart));
}

template <class T, class I>
OvLinBICGSTABSparseSolver<T, I>::OvLinBICGSTABSparseSolver(OvLinSparsePrecond<T, I>* p, int maxIter,
                                                           int numThreads, int restart) {
  // The restart length arrives as an int here but as OvUInt64 in the two-argument form, and both
  // are passed to the core unchanged.
  Install(*this, new OvLinBICGSTABSparseSolverCore<T, I>(LentCore(p), maxIter, numThreads, restart));
}

template <class T, class I>
void OvLinBICGSTABSparseSolver<T, I>::SetRestartNumber(OvUInt64 n) {
  // Only the concrete core class has a restart setter that this method can call. After an
  // assignment through a base reference the cell may hold another solver's core, and then the cast
  // gives null.
  auto* core = dynamic_cast<OvLinBICGSTABSparseSolverCore<T, I>*>(&detail::OvCoreOf(*this));
  if (!core) {
    detail::OvPrintNotDerived();
    return;
  }
  core->SetRestartNumber(n);
}

template <class T, class I>
OvUInt64 OvLinBICGSTABSparseSolver<T, I>::GetRestartNumber() {
  auto* core = dynamic_cast<OvLinBICGSTABSparseSolverCore<T, I>*>(&detail::OvCoreOf(*this));
  if (!core) {
    detail::OvPrintNotDerived();
    // Zero stands for a core of the wrong kind; the message printed just before tells this apart
    // from a stored length.
    return 0;
  }
  return core->GetRestartNumber();
}

template <class T, class I>
OvLinGMRESSparseSolver<T, I>::OvLinGMRESSparseSolver() {
  Install(*this, new OvLinGMRESSparseSolverCore<T, I>(nullptr));
}

template <class T, class I>
OvLinGMRESSparseSolver<T, I>::OvLinGMRESSparseSolver(OvLinSparsePrecond<T, I>* p, OvUInt64 restart) {
  // The preconditioner is lent, not copied, so p has to stay alive while this solver uses it.
  Install(*this, new OvLinGMRESSparseSolverCore<T, I>(LentCore(p), restart));
}

template <class T, class I>
OvLinGMRESSparseSolver<T, I>::OvLinGMRESSparseSolver(OvLinSparsePrecond<T, I>* p, int maxIter, int numThreads,
                                                     int restart) {
  Install(*this, new OvLinGMRESSparseSolverCore<T, I>(LentCore(p), maxIter, numThreads, restart));
}

template <class T, class I>
void OvLinGMRESSparseSolver<T, I>::SetRestartNumber(OvUInt64 n) {
  // Checked as in the BICGSTAB setter. On a mismatch the call prints the message and leaves the
  // core's settings as they were.
  auto* core = dynamic_cast<OvLinGMRESSparseSolverCore<T, I>*>(&detail::OvCoreOf(*this));
  if (!core) {
    detail::OvPrintNotDerived();
    return;
  }
  core->SetRestartNumber(n);
}

// The length widened with its sign.
template <class T, class I>
OvUInt64 OvLinGMRESSparseSolver<T, I>::GetRestartNumber() const {
  auto* core = dynamic_cast<const OvLinGMRESSparseSolverCore<T, I>*>(&detail::OvCoreOf(*this));
  if (!core) {
    detail::OvPrintNotDerived();
    return 0;
  }
  // A length of 30 comes out as 30. A negative one is sign-extended first, so -1 becomes
  // 18446744073709551615; callers should expect a huge number, not a small one, in that case.
  return static_cast<OvUInt64>(static_cast<OvInt64>(core->GetRestartNumber()));
}

// Only double values with int indices are built. A new solver kind needs a line here as well as
// its entry in the copy macro list and, to be created by name, in the factory's table.
template class OvLinIterSparseSolverI<double, int>;
template class OvLinIterSparseSolver<double, int>;
template class OvLinPCGSparseSolver<double, int>;
template class OvLinBICGSTABSparseSolver<double, int>;
template class OvLinGMRESSparseSolver<double, int>;

}  // namespace Matrix
}  // namespace ORVANE
