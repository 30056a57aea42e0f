// Dense iterative shells: Eigen's BiCGSTAB and GMRES with the host preconditioner bridge or Jacobi.

#include "OvDenseSolvers.h"
#include "vizuzaro/ovsolvershell/ovdenseitercore.h"
#include "vizuzaro/ovsolvershell/ovshellhandle.h"

namespace ORVANE {
namespace Matrix {

::OvDensePreconditioner<double>*& OvProcessDensePreconditioner() {
  // One pointer for the whole process, created null on the first call. Callers get a reference to
  // it, so assigning to the result changes what every later call returns.
  static ::OvDensePreconditioner<double>* host = nullptr;
  return host;
}

// Only K == 1 uses the bridge to a caller's preconditioner; K == 2 gets Jacobi scaling built from
// the matrix diagonal.
template <int K>
using OvDenseIterPrecond =
    std::conditional_t<K == 1, OvDensePreconditionerAdaptor, Eigen::DiagonalPreconditioner<double>>;
// K == 1 appears both here and in OvDenseIterPrecond. The two tests have to stay equal, or the
// core's flag would no longer match its preconditioner type.
template <int K>
using OvBiCGDenseSolverCore =
    OvDenseIterCore<Eigen::BiCGSTAB<Eigen::MatrixXd, OvDenseIterPrecond<K>>, OvUnsignedCount, K == 1, false>;
template <int K>
using OvGMRESDenseSolverCore =
    OvDenseIterCore<Eigen::GMRES<Eigen::MatrixXd, OvDenseIterPrecond<K>>, OvSignedCount, K == 1, true>;

namespace {
using IterCore = OvDenseIterShellCoreI<double>;

// The const and non-const overloads carry the handle's constness over to the core, so getters read
// through a const core and setters get a mutable one.
template <class Handle>
const IterCore& Iter(const Handle& h) {
  return detail::OvShellCore<const IterCore>(h);
}
template <class Handle>
IterCore& Iter(Handle& h) {
  return detail::OvShellCore<IterCore>(h);
}
// The low 32 bits of a 64-bit setting, read as a signed int.
OvInt64 Low32(OvUInt64 n) { return static_cast<int>(static_cast<unsigned int>(n)); }
}  // namespace

#define OV_DENSE_NEW(Class, Core)                                                  \
  template <class T, int K>                                                        \
  std::unique_ptr<Class<T, K>> Class<T, K>::New(int nThreads) {                    \
    return detail::OvNewShell<Class<T, K>, Core>([]() { return new Class<T, K>(); }, nThreads); \
  }
// Wrapping each core in an alias over K keeps its commas away from the preprocessor, which would
// otherwise read them as argument separators.
OV_DENSE_NEW(OvDenseBICGSolver, OvBiCGDenseSolverCore<K>)
OV_DENSE_NEW(OvDenseGMRESSolver, OvGMRESDenseSolverCore<K>)
#undef OV_DENSE_NEW

// ---- the iterative settings
template <class T, int K>
double OvDenseBICGSolver<T, K>::GetTolerance() const { return Iter(*this).tolerance(); }
template <class T, int K>
void OvDenseBICGSolver<T, K>::SetTolerance(double tol) { Iter(*this).setTolerance(tol); }
template <class T, int K>
int OvDenseBICGSolver<T, K>::GetMaxIterationStep() const { return Iter(*this).maxIterations(); }
template <class T, int K>
void OvDenseBICGSolver<T, K>::SetMaxIterationStep(int n) { Iter(*this).setMaxIterations(n); }
// Calls OvShellCore itself, since Iter on a const handle would return a const core. x0 is the
// starting point of the iteration.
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
// Low32 drops the upper half and reads the rest as signed: 1000 is unchanged, while 3000000000
// reaches the core as -1294967296. Limits up to 2147483647 pass through intact.
template <class T, int K>
void OvDenseGMRESSolver<T, K>::SetMaxIterationStep(OvUInt64 n) { Iter(*this).setMaxIterations(Low32(n)); }
template <class T, int K>
int OvDenseGMRESSolver<T, K>::GetRestart() const { return Iter(*this).restart(); }
// The same cut applies to the restart length, so it too should stay within the positive int range.
template <class T, int K>
void OvDenseGMRESSolver<T, K>::SetRestart(OvUInt64 n) { Iter(*this).setRestart(Low32(n)); }
template <class T, int K>
OvDenseVector<T> OvDenseGMRESSolver<T, K>::SolveWithGuess(const V& b, const V& x0) const {
  return detail::OvShellCore<IterCore>(*this).SolveWithGuess(b, x0);
}
// Passes on the bare pointer, so the handle takes no ownership here. The leading :: picks the
// preconditioner type from the global namespace.
template <class T, int K>
void OvDenseGMRESSolver<T, K>::SetPreconditioner(::OvDensePreconditioner<T>* p) { Iter(*this).SetPreconditioner(p); }

template class OvDenseShell<OvDenseBICGFamily<double>, double>;
template class OvDenseShell<OvDenseGMRESFamily<double>, double>;
// K = 1 is the instance with the host bridge and K = 2 the one with Jacobi, for BiCGSTAB and GMRES
// alike.
template class OvDenseBICGSolver<double, 1>;
template class OvDenseBICGSolver<double, 2>;
template class OvDenseGMRESSolver<double, 1>;
template class OvDenseGMRESSolver<double, 2>;

}  // namespace Matrix
}  // namespace ORVANE
