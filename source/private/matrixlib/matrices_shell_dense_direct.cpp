// Dense direct shells over Eigen's decompositions: LU, QR, LLT and LDLT with their factor copies.

#include "OvDenseSolvers.h"
#include "vizuzaro/ovsolvershell/ovdensedirectcore.h"
#include "vizuzaro/ovsolvershell/ovshellhandle.h"

namespace ORVANE {
namespace Matrix {

// The core of each family and instance: the decomposition, the thread-count width, the thread
// hand-over of Solve with a matrix.
template <int K>
using OvDenseLUSolverCore =
    std::conditional_t<K == 2, OvDenseDirectCore<Eigen::FullPivLU<Eigen::MatrixXd>, OvSignedCount, OvHandOver::Guarded>,
                       OvDenseDirectCore<Eigen::PartialPivLU<Eigen::MatrixXd>, OvSignedCount, OvHandOver::Plain>>;
// Two nested choices: K = 1 is plain Householder QR, K = 2 adds column pivoting, and everything
// else, here K = 3, uses full pivoting.
template <int K>
using OvDenseQRDecomp =
    std::conditional_t<K == 1, Eigen::HouseholderQR<Eigen::MatrixXd>,
                       std::conditional_t<K == 2, Eigen::ColPivHouseholderQR<Eigen::MatrixXd>,
                                          Eigen::FullPivHouseholderQR<Eigen::MatrixXd>>>;
// The decomposition is the only part that varies with K; the count type and the hand-over are the
// same for all QR instances.
template <int K>
using OvDenseQRSolverCore = OvDenseDirectCore<OvDenseQRDecomp<K>, OvSignedCount, OvHandOver::Plain>;
using OvLLTSolverCore = OvDenseDirectCore<Eigen::LLT<Eigen::MatrixXd, Eigen::Lower>, OvUnsignedCount, OvHandOver::Plain>;
using OvLDLTSolverCore = OvDenseDirectCore<Eigen::LDLT<Eigen::MatrixXd, Eigen::Lower>, OvUnsignedCount, OvHandOver::Plain>;

namespace {
using DenseCore = OvDenseShellCoreI<double>;
}  // namespace

// Core is used inside a template over K, so an argument such as OvDenseLUSolverCore<K> is resolved
// separately for each instance. The lambda sits in a member of Class and so has access to its
// non-public constructors.
#define OV_DENSE_NEW(Class, Core)                                                  \
  template <class T, int K>                                                        \
  std::unique_ptr<Class<T, K>> Class<T, K>::New(int nThreads) {                    \
    return detail::OvNewShell<Class<T, K>, Core>([]() { return new Class<T, K>(); }, nThreads); \
  }
// Defines one getter that asks the core for the factor named by Which. A new getter needs a
// matching declaration in the class and an OvFactorCopy enumerator.
#define OV_DENSE_FACTOR(Class, Name, Which)                                        \
  template <class T, int K>                                                        \
  T* Class<T, K>::Name() {                                                         \
    return detail::OvShellCore<DenseCore>(*this).Factor(OvFactorCopy::Which);      \
  }

// Each New line pairs a shell with its core alias. The aliases matter here because a template
// argument list with commas would be split into several macro arguments.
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

#undef OV_DENSE_NEW
#undef OV_DENSE_FACTOR

template class OvShellHandle<OvDenseShellCoreI<double>>;
// The family base holds the shared compute and solve members, and it is instantiated separately
// from the solver classes below.
template class OvDenseShell<OvDenseLUFamily<double>, double>;
template class OvDenseShell<OvDenseQRFamily<double>, double>;
template class OvDenseShell<OvDenseLLTFamily<double>, double>;
template class OvDenseShell<OvDenseLDLTFamily<double>, double>;
// K = 2 gets full pivoting with the guarded hand-over, K = 3 partial pivoting with the plain one.
template class OvDenseLUSolver<double, 2>;
template class OvDenseLUSolver<double, 3>;
template class OvDenseQRSolver<double, 1>;
template class OvDenseQRSolver<double, 2>;
template class OvDenseQRSolver<double, 3>;
// K has no influence on the LLT and LDLT cores.
template class OvDenseLLTSolver<double, 4>;
template class OvDenseLDLTSolver<double, 4>;

}  // namespace Matrix
}  // namespace ORVANE
