// Dense solver shells over Eigen: the handles forward to one core per family.

#include "OvDenseSolvers.h"
#include "vizuzaro/ovsolvershell/ovdensedirectcore.h"
#include "vizuzaro/ovsolvershell/ovdenseeigencore.h"
#include "vizuzaro/ovsolvershell/ovdenseitercore.h"
#include "vizuzaro/ovsolvershell/ovshellhandle.h"

namespace ORVANE {
namespace Matrix {

::OvDensePreconditioner<double>*& OvProcessDensePreconditioner() {
  // A function-local static gives the whole process one pointer, null until someone sets it.
  // Returning a reference to the pointer lets a caller install a preconditioner by assigning to
  // the result, as well as read the current one.
  static ::OvDensePreconditioner<double>* host = nullptr;
  return host;
}

// The core of each family and instance: the Eigen class, the thread-count width, the thread
// hand-over of Solve with a matrix.
template <int K>
using OvDenseLUSolverCore =
    std::conditional_t<K == 2, OvDenseDirectCore<Eigen::FullPivLU<Eigen::MatrixXd>, OvSignedCount, OvHandOver::Guarded>,
                       OvDenseDirectCore<Eigen::PartialPivLU<Eigen::MatrixXd>, OvSignedCount, OvHandOver::Plain>>;
// K picks the pivoting: 1 gives none, 2 gives column pivoting, and any other value falls through
// to full pivoting. Only 1, 2 and 3 are instantiated below.
template <int K>
using OvDenseQRDecomp =
    std::conditional_t<K == 1, Eigen::HouseholderQR<Eigen::MatrixXd>,
                       std::conditional_t<K == 2, Eigen::ColPivHouseholderQR<Eigen::MatrixXd>,
                                          Eigen::FullPivHouseholderQR<Eigen::MatrixXd>>>;
template <int K>
using OvDenseQRSolverCore = OvDenseDirectCore<OvDenseQRDecomp<K>, OvSignedCount, OvHandOver::Plain>;
using OvLLTSolverCore = OvDenseDirectCore<Eigen::LLT<Eigen::MatrixXd, Eigen::Lower>, OvUnsignedCount, OvHandOver::Plain>;
using OvLDLTSolverCore = OvDenseDirectCore<Eigen::LDLT<Eigen::MatrixXd, Eigen::Lower>, OvUnsignedCount, OvHandOver::Plain>;

// K == 1 takes the adaptor for a caller's preconditioner; any other K gets Eigen's diagonal
// (Jacobi) one.
template <int K>
using OvDenseIterPrecond =
    std::conditional_t<K == 1, OvDensePreconditionerAdaptor, Eigen::DiagonalPreconditioner<double>>;
// The K == 1 flag repeats the test in OvDenseIterPrecond, so the core's flag and its
// preconditioner type always agree. Change both together.
template <int K>
using OvBiCGDenseSolverCore =
    OvDenseIterCore<Eigen::BiCGSTAB<Eigen::MatrixXd, OvDenseIterPrecond<K>>, OvUnsignedCount, K == 1, false>;
// Differs from the BiCGSTAB core in the count type and in the last flag, which is true here. GMRES
// is also the solver whose shell offers a restart setting.
template <int K>
using OvGMRESDenseSolverCore =
    OvDenseIterCore<Eigen::GMRES<Eigen::MatrixXd, OvDenseIterPrecond<K>>, OvSignedCount, K == 1, true>;

namespace {
using DenseCore = OvDenseShellCoreI<double>;
using IterCore = OvDenseIterShellCoreI<double>;

// Chosen for const handles, so the getters see a const core and cannot change a setting by
// accident.
template <class Handle>
const IterCore& Iter(const Handle& h) {
  return detail::OvShellCore<const IterCore>(h);
}
// Chosen for non-const handles; the setters below depend on this overload for a core they can
// modify.
template <class Handle>
IterCore& Iter(Handle& h) {
  return detail::OvShellCore<IterCore>(h);
}
// The low 32 bits of a 64-bit setting, read as a signed int.
OvInt64 Low32(OvUInt64 n) { return static_cast<int>(static_cast<unsigned int>(n)); }
}  // namespace

// ---- the common operations
template <class Family, class T>
void OvDenseShell<Family, T>::compute(const M& A) {
  // The common operations need only the DenseCore interface, so this one body serves the direct
  // and the iterative families alike.
  detail::OvShellCore<DenseCore>(*this).compute(A);
}
template <class Family, class T>
T* OvDenseShell<Family, T>::Solve(const M& A, const V& b) {
  return detail::OvShellCore<DenseCore>(*this).Solve(A, b);
}
// No matrix is passed, so the core has to work from one it was given earlier, normally through
// compute.
template <class Family, class T>
T* OvDenseShell<Family, T>::Solve(const V& b) {
  return detail::OvShellCore<DenseCore>(*this).Solve(b);
}
// Returns a vector object by value where Solve returns a raw pointer. The method is const, yet it
// asks for a non-const core, so a call on a const shell may still change the core's state.
template <class Family, class T>
OvDenseVector<T> OvDenseShell<Family, T>::OvSolve(const M& A, const V& b) const {
  return detail::OvShellCore<DenseCore>(*this).OvSolve(A, b);
}
template <class Family, class T>
OvDenseVector<T> OvDenseShell<Family, T>::OvSolve(const V& b) const {
  return detail::OvShellCore<DenseCore>(*this).OvSolve(b);
}

// ---- New and the factor copies
#define OV_DENSE_NEW(Class, Core)                                                  \
  template <class T, int K>                                                        \
  std::unique_ptr<Class<T, K>> Class<T, K>::New(int nThreads) {                    \
    return detail::OvNewShell<Class<T, K>, Core>([]() { return new Class<T, K>(); }, nThreads); \
  }
// Which is pasted in as an enumerator of OvFactorCopy, so the third argument must be one of its
// names. All the factor getters end in the same Factor call and differ only in that value.
#define OV_DENSE_FACTOR(Class, Name, Which)                                        \
  template <class T, int K>                                                        \
  T* Class<T, K>::Name() {                                                         \
    return detail::OvShellCore<DenseCore>(*this).Factor(OvFactorCopy::Which);      \
  }

// The core aliases keep commas out of the macro arguments. Written out, OvDenseDirectCore<A, B, C>
// would be split at its commas into several arguments. The lambda in New is part of a member of
// Class, so it can also call a constructor that is not public.
OV_DENSE_NEW(OvDenseLUSolver, OvDenseLUSolverCore<K>)
OV_DENSE_FACTOR(OvDenseLUSolver, MatrixLU, LU)
OV_DENSE_NEW(OvDenseQRSolver, OvDenseQRSolverCore<K>)
OV_DENSE_FACTOR(OvDenseQRSolver, MatrixQR, QR)
OV_DENSE_FACTOR(OvDenseQRSolver, MatrixR, R)
OV_DENSE_FACTOR(OvDenseQRSolver, MatrixQ, Q)
OV_DENSE_NEW(OvDenseLLTSolver, OvLLTSolverCore)
OV_DENSE_FACTOR(OvDenseLLTSolver, MatrixLLT, LLT)
OV_DENSE_FACTOR(OvDenseLLTSolver, MatrixL, L)
OV_DENSE_FACTOR(OvDenseLLTSolver, MatrixU, U)
OV_DENSE_NEW(OvDenseLDLTSolver, OvLDLTSolverCore)
OV_DENSE_FACTOR(OvDenseLDLTSolver, MatrixLDLT, LDLT)
OV_DENSE_FACTOR(OvDenseLDLTSolver, MatrixL, L)
OV_DENSE_FACTOR(OvDenseLDLTSolver, MatrixU, U)
OV_DENSE_NEW(OvDenseBICGSolver, OvBiCGDenseSolverCore<K>)
OV_DENSE_NEW(OvDenseGMRESSolver, OvGMRESDenseSolverCore<K>)

#undef OV_DENSE_NEW
#undef OV_DENSE_FACTOR

// ---- the iterative settings
template <class T, int K>
double OvDenseBICGSolver<T, K>::GetTolerance() const { return Iter(*this).tolerance(); }
template <class T, int K>
void OvDenseBICGSolver<T, K>::SetTolerance(double tol) { Iter(*this).setTolerance(tol); }
template <class T, int K>
int OvDenseBICGSolver<T, K>::GetMaxIterationStep() const { return Iter(*this).maxIterations(); }
// Takes an int, so the count goes to the core as it is, without the cut to 32 bits that the GMRES
// setter makes.
template <class T, int K>
void OvDenseBICGSolver<T, K>::SetMaxIterationStep(int n) { Iter(*this).setMaxIterations(n); }
// Names the non-const IterCore directly, because Iter would return a const core for this const
// handle.
template <class T, int K>
OvDenseVector<T> OvDenseBICGSolver<T, K>::SolveWithGuess(const V& b, const V& x0) const {
  return detail::OvShellCore<IterCore>(*this).SolveWithGuess(b, x0);
}
template <class T, int K>
void OvDenseBICGSolver<T, K>::SetPreconditioner(::OvDensePreconditioner<T>* p) { Iter(*this).SetPreconditioner(p); }

template <class T, int K>
double OvDenseGMRESSolver<T, K>::GetTolerance() const { return Iter(*this).tolerance(); }
template <class T, int K>
void OvDenseGMRESSolver<T, K>::SetTolerance(double tol) { Iter(*this).setTolerance(tol); }
template <class T, int K>
int OvDenseGMRESSolver<T, K>::GetMaxIterationStep() const { return Iter(*this).maxIterations(); }
// Only the low 32 bits count: 500 stays 500, but 4294967297 (2^32 + 1) becomes 1 and 4294967295
// becomes -1.
template <class T, int K>
void OvDenseGMRESSolver<T, K>::SetMaxIterationStep(OvUInt64 n) { Iter(*this).setMaxIterations(Low32(n)); }
template <class T, int K>
int OvDenseGMRESSolver<T, K>::GetRestart() const { return Iter(*this).restart(); }
// Cut to 32 bits like the iteration limit, so a multiple of 2^32 arrives as 0.
template <class T, int K>
void OvDenseGMRESSolver<T, K>::SetRestart(OvUInt64 n) { Iter(*this).setRestart(Low32(n)); }
template <class T, int K>
OvDenseVector<T> OvDenseGMRESSolver<T, K>::SolveWithGuess(const V& b, const V& x0) const {
  return detail::OvShellCore<IterCore>(*this).SolveWithGuess(b, x0);
}
template <class T, int K>
void OvDenseGMRESSolver<T, K>::SetPreconditioner(::OvDensePreconditioner<T>* p) { Iter(*this).SetPreconditioner(p); }

// ---- the eigenvalue solver
template <class T>
OvDenseEigenValueSolver<T>::OvDenseEigenValueSolver(int nThreads) {
  // The base class must already have created the cell, since only its core is filled in here. The
  // this-> is needed because pimpl comes from a base that depends on T.
  this->pimpl->core = new OvEigenValueSolverCore(nThreads);
}
template <class T>
void OvDenseEigenValueSolver<T>::compute(const OvDenseMatrixI<T>& A, bool computeEigenvectors) {
  detail::OvShellCore<OvEigenValueSolverCoreI<T>>(*this).compute(A, computeEigenvectors);
}
// Results are complex even for a real matrix: the rows (0, -1) and (1, 0) have the eigenvalues i
// and -i. Call compute first, as no matrix is passed here.
template <class T>
std::complex<T>* OvDenseEigenValueSolver<T>::eigenvalues() {
  return detail::OvShellCore<OvEigenValueSolverCoreI<T>>(*this).eigenvalues();
}
template <class T>
std::complex<T>* OvDenseEigenValueSolver<T>::eigenvectors() {
  return detail::OvShellCore<OvEigenValueSolverCoreI<T>>(*this).eigenvectors();
}

// Instantiates the handle base once per core interface: this one for the linear solvers, the next
// for the eigenvalue solver.
template class OvShellHandle<OvDenseShellCoreI<double>>;
template class OvShellHandle<OvEigenValueSolverCoreI<double>>;
template class OvDenseShell<OvDenseLUFamily<double>, double>;
template class OvDenseShell<OvDenseQRFamily<double>, double>;
template class OvDenseShell<OvDenseLLTFamily<double>, double>;
template class OvDenseShell<OvDenseLDLTFamily<double>, double>;
template class OvDenseShell<OvDenseBICGFamily<double>, double>;
template class OvDenseShell<OvDenseGMRESFamily<double>, double>;
// For LU, K = 2 selects full pivoting and K = 3 partial pivoting.
template class OvDenseLUSolver<double, 2>;
template class OvDenseLUSolver<double, 3>;
template class OvDenseQRSolver<double, 1>;
template class OvDenseQRSolver<double, 2>;
template class OvDenseQRSolver<double, 3>;
// The LLT and LDLT core aliases do not depend on K, so the 4 only completes the type's name.
template class OvDenseLLTSolver<double, 4>;
template class OvDenseLDLTSolver<double, 4>;
template class OvDenseBICGSolver<double, 1>;
template class OvDenseBICGSolver<double, 2>;
template class OvDenseGMRESSolver<double, 1>;
template class OvDenseGMRESSolver<double, 2>;
template class OvDenseEigenValueSolver<double>;

}  // namespace Matrix
}  // namespace ORVANE
