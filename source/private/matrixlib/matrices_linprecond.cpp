// Public preconditioner handles: each forwards to the kind's core in its shared cell.

#include <iostream>

#include "OvLinSparsePrecond.h"
#include "matrices_shared_handles.h"
#include "platform/ovcheck.h"
#include "vizuzaro/ovlinpreconditioner/ovlingssparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinidentitysparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinilu0sparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinilutsparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinjacobisparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsgssparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsorsparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinssorsparseprecondcore.h"

namespace ORVANE {
namespace Matrix {


// ---- OvLinSparsePrecond ----------------------------------------------------------------------

template <class T, class I>
OvLinSparsePrecond<T, I>::OvLinSparsePrecond(OvLinSparsePrecondCore<T, I>* core) : pimpl(new Cell()) {
  // The kinds reach this constructor with a core they have just allocated. From here on the cell
  // holds it, and the handle keeps no other pointer to it.
  pimpl->core = core;
}

// Takes hold of the other handle's cell instead of building a core, so both handles work on the
// same factorization and settings.
template <class T, class I>
OvLinSparsePrecond<T, I>::OvLinSparsePrecond(const OvLinSparsePrecond& other)
    : OvLinSparsePrecondI<T, I>(other), pimpl(Cell::Acquire(other.pimpl)) {}

template <class T, class I>
OvLinSparsePrecond<T, I>& OvLinSparsePrecond<T, I>::operator=(const OvLinSparsePrecond& other) {
  // Only the cell changes hands here. The static type of the handle stays as it was, so an
  // assignment through a base reference can pair a handle with another kind's core; the casts
  // further down check for that.
  detail::OvShareCell(pimpl, other.pimpl);
  return *this;
}

template <class T, class I>
OvLinSparsePrecond<T, I>::~OvLinSparsePrecond() {
  // This is the one place a handle gives up its cell; the kinds' destructors are empty because
  // this one runs after them.
  Cell::Release(pimpl);
}

template <class T, class I>
OvLinSparsePrecond<T, I>& OvLinSparsePrecond<T, I>::compute(const OvCSRMatrix<T, I>& A) {
  // Both arguments are unwrapped to their cores first. The return value is the handle, for
  // chaining, and carries no status; GetErrFlag reads the core's flag.
  detail::OvCoreOf(*this).compute(detail::OvCoreOf(A));
  return *this;
}

template <class T, class I>
int OvLinSparsePrecond<T, I>::solve(const T* rhs, T* res, int size) {
  // Pointers and size go through unchecked by this layer, so both arrays must match the size the
  // caller passes.
  return detail::OvCoreOf(*this).solve(rhs, res, size);
}

// Reads the vectors through their interface, so classes derived from OvDenseVector work too.
template <class T, class I>
int OvLinSparsePrecond<T, I>::solve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res) {
  const OvDenseVectorI<T>& in = rhs;
  OvDenseVectorI<T>& out = res;
  // Must come before the call below, which passes one size for both arrays. With a right-hand side
  // of 5 and a result of 4, the core would be told 5 and the result would be too short.
  OV_CHECK(in.size() == out.size(), "the result vector size doesn't matches");
  // The core takes an int length, hence the narrowing from the vector's own size type.
  return detail::OvCoreOf(*this).solve(in.data(), out.data(), static_cast<int>(in.size()));
}

template <class T, class I>
OvLinSparsePrecond<T, I>& OvLinSparsePrecond<T, I>::compute() {
  // No matrix is passed, so the core works from whatever it already holds.
  detail::OvCoreOf(*this).compute();
  return *this;
}

template <class T, class I>
int OvLinSparsePrecond<T, I>::GetErrFlag() const {
  return detail::OvCoreOf(*this).GetErrFlag();
}

template <class T, class I>
void OvLinSparsePrecond<T, I>::SetEquNormalized(bool normalized) {
  detail::OvCoreOf(*this).SetEquNormalized(normalized);
}

// Deliberately empty body: a kind without a relaxation factor accepts the call and ignores the
// value. OvLinSORSparsePrecond supplies the version that forwards it.
template <class T, class I>
void OvLinSparsePrecond<T, I>::SetRelaxCoeff(double) {}

template <class T, class I>
int OvLinSparsePrecond<T, I>::SetPreCond(int* rowPtr, int* colIdx, double* val, int rows, int cols, int nnz,
                                         int option, OvSpmvMatType type) {
  // This layer neither copies nor checks the three arrays. The row, column and nonzero counts have
  // to describe them correctly, and the returned int is the core's own result.
  return detail::OvCoreOf(*this).SetPreCond(rowPtr, colIdx, val, rows, cols, nnz, option, type);
}

template <class T, class I>
bool OvLinSparsePrecond<T, I>::IsFactorized() const {
  return detail::OvCoreOf(*this).IsFactorized();
}

template <class T, class I>
bool OvLinSparsePrecond<T, I>::IsSymmetry() const {
  return detail::OvCoreOf(*this).IsSymmetry();
}

template <class T, class I>
void OvLinSparsePrecond<T, I>::SetNumThreads(int n) {
  detail::OvCoreOf(*this).SetNumThreads(n);
}

// ---- the kinds ----------------------------------------------------------------------------------

// Construction, copies and the overrides every kind makes. BaseHandle is the handle the kind
// derives from; its core-taking constructor receives the new core.
#define OV_DEFINE_PRECOND_KIND(Kind, BaseHandle, KindCore)                                          \
  template <class T, class I>                                                                      \
  Kind<T, I>::Kind() : BaseHandle<T, I>(new KindCore<T, I>()) {}                                   \
  template <class T, class I>                                                                      \
  Kind<T, I>::Kind(const Kind& other) : BaseHandle<T, I>(other) {}                                 \
  template <class T, class I>                                                                      \
  Kind<T, I>& Kind<T, I>::operator=(const Kind& other) {                                           \
    BaseHandle<T, I>::operator=(other);                                                            \
    return *this;                                                                                  \
  }                                                                                                \
  template <class T, class I>                                                                      \
  Kind<T, I>::~Kind() {}                                                                           \
  template <class T, class I>                                                                      \
  Kind<T, I>& Kind<T, I>::analyzePattern(const OvCSRMatrix<T, I>& A) {                             \
    detail::OvCoreOf(*this).analyzePattern(detail::OvCoreOf(A));                                                       \
    return *this;                                                                                  \
  }                                                                                                \
  template <class T, class I>                                                                      \
  Kind<T, I>& Kind<T, I>::compute(const OvCSRMatrix<T, I>& A) {                                    \
    detail::OvCoreOf(*this).compute(detail::OvCoreOf(A));                                                              \
    return *this;                                                                                  \
  }                                                                                                \
  template <class T, class I>                                                                      \
  int Kind<T, I>::solve(const T* rhs, T* res, int size) {                                          \
    return detail::OvCoreOf(*this).solve(rhs, res, size);                                                    \
  }                                                                                                \
  template <class T, class I>                                                                      \
  int Kind<T, I>::solve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res) {                      \
    return detail::OvCoreOf(*this).solve(detail::OvCoreOf(rhs), detail::OvCoreOf(res));                                          \
  }                                                                                                \
  template <class T, class I>                                                                      \
  OvPreCondType Kind<T, I>::GetPrecondType() {                                                     \
    return detail::OvCoreOf(*this).GetPrecondType();                                                         \
  }                                                                                                \
  template <class T, class I>                                                                      \
  Kind<T, I>& Kind<T, I>::compute() {                                                              \
    detail::OvCoreOf(*this).compute();                                                                       \
    return *this;                                                                                  \
  }

// Each line expands to a full set of members for one kind. The constructor allocates that kind's
// core and passes it up to the base handle, which puts it in a new cell; copying and assigning
// only call the base and so share the cell. SGS derives from GS and SSOR from SOR, so their cores
// travel through one more constructor, defined below. Unlike the base version, the vector solve
// generated here unwraps both vectors to their cores and makes no size check of its own.
OV_DEFINE_PRECOND_KIND(OvLinIdentitySparsePrecond, OvLinSparsePrecond, OvLinIdentitySparsePrecondCore)
OV_DEFINE_PRECOND_KIND(OvLinJacobiSparsePrecond, OvLinSparsePrecond, OvLinJacobiSparsePrecondCore)
OV_DEFINE_PRECOND_KIND(OvLinGSSparsePrecond, OvLinSparsePrecond, OvLinGSSparsePrecondCore)
OV_DEFINE_PRECOND_KIND(OvLinSGSSparsePrecond, OvLinGSSparsePrecond, OvLinSGSSparsePrecondCore)
OV_DEFINE_PRECOND_KIND(OvLinSORSparsePrecond, OvLinSparsePrecond, OvLinSORSparsePrecondCore)
OV_DEFINE_PRECOND_KIND(OvLinSSORSparsePrecond, OvLinSORSparsePrecond, OvLinSSORSparsePrecondCore)
OV_DEFINE_PRECOND_KIND(OvLinILU0SparsePrecond, OvLinSparsePrecond, OvLinILU0SparsePrecondCore)
OV_DEFINE_PRECOND_KIND(OvLinILUTSparsePrecond, OvLinSparsePrecond, OvLinILUTSparsePrecondCore)

#undef OV_DEFINE_PRECOND_KIND

// SGS and SSOR run their base handle's core-taking constructor, so the handle holds one core.
template <class T, class I>
OvLinGSSparsePrecond<T, I>::OvLinGSSparsePrecond(OvLinSparsePrecondCore<T, I>* core)
    : OvLinSparsePrecond<T, I>(core) {}

// Used by SSOR, whose core must pass through the SOR handle. The SOR default constructor does not
// come this way; it hands its core directly to OvLinSparsePrecond.
template <class T, class I>
OvLinSORSparsePrecond<T, I>::OvLinSORSparsePrecond(OvLinSparsePrecondCore<T, I>* core)
    : OvLinSparsePrecond<T, I>(core) {}

// The backward sweeps: GS and SGS through a GS core, SOR and SSOR through an SOR core.
template <class Core, class Handle, class Vector>
int BackwardSweep(Handle& h, const Vector& rhs, Vector& res) {
  // Casting the address rather than the reference gives null on a mismatch; a reference cast would
  // throw std::bad_cast. The cast succeeds for Core itself and for classes derived from it.
  auto* core = dynamic_cast<Core*>(&detail::OvCoreOf(h));
  if (!core) {
    detail::OvPrintNotDerived();
    // No sweep has run and res is untouched. The value is the flag the core already had, so the
    // printed message is what reports the mismatch.
    return detail::OvCoreOf(h).GetErrFlag();
  }
  // The vectors are unwrapped only now, once the core is known to offer bsolve.
  return core->bsolve(detail::OvCoreOf(rhs), detail::OvCoreOf(res));
}

template <class T, class I>
int OvLinGSSparsePrecond<T, I>::bsolve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res) {
  // Core is named explicitly because it cannot be deduced from the arguments; the handle and
  // vector types are.
  return BackwardSweep<OvLinGSSparsePrecondCore<T, I>>(*this, rhs, res);
}

template <class T, class I>
int OvLinSGSSparsePrecond<T, I>::bsolve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res) {
  // Asks for the GS core class, not the SGS one, so the sweep depends on the SGS core being
  // derived from the GS core.
  return BackwardSweep<OvLinGSSparsePrecondCore<T, I>>(*this, rhs, res);
}

template <class T, class I>
int OvLinSORSparsePrecond<T, I>::bsolve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res) {
  return BackwardSweep<OvLinSORSparsePrecondCore<T, I>>(*this, rhs, res);
}

template <class T, class I>
int OvLinSSORSparsePrecond<T, I>::bsolve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res) {
  // Works as for SGS: the request is for the SOR core class, which the SSOR core has to derive
  // from.
  return BackwardSweep<OvLinSORSparsePrecondCore<T, I>>(*this, rhs, res);
}

// SOR and SSOR take the relaxation factor (0 < w < 2, else 0.9); SSOR inherits this one.
template <class T, class I>
void OvLinSORSparsePrecond<T, I>::SetRelaxCoeff(double w) {
  // The setter is not part of what the base core is used for here, so the concrete class has to be
  // recovered first. On a mismatch the message is printed and no factor is changed.
  auto* core = dynamic_cast<OvLinSORSparsePrecondCore<T, I>*>(&detail::OvCoreOf(*this));
  if (!core) {
    detail::OvPrintNotDerived();
    return;
  }
  // The value is passed on as given; this layer does not test its range.
  core->SetRelaxCoeff(w);
}

template <class T, class I>
void OvLinILU0SparsePrecond<T, I>::GetLowerFactor(OvCSRMatrix<T, I>& L) const {
  // The cast is to a const core because this method is const, so the factor is read without
  // changing the preconditioner.
  auto* core = dynamic_cast<const OvLinILU0SparsePrecondCore<T, I>*>(&detail::OvCoreOf(*this));
  OV_CHECK(core, "The class isn't derived from the base of OvLinSolver class!");
  // Assigns into the core L already has rather than giving L another cell. Earlier contents of L
  // are replaced, and any handle sharing its cell sees the factor as well. L therefore needs a
  // core before the call.
  detail::OvCoreOf(L) = core->GetLowerFactor();
}

template <class T, class I>
void OvLinILU0SparsePrecond<T, I>::GetUpperFactor(OvCSRMatrix<T, I>& U) const {
  // Same steps as GetLowerFactor: the core must be an ILU0 one, and the check has to stand before
  // the pointer is used.
  auto* core = dynamic_cast<const OvLinILU0SparsePrecondCore<T, I>*>(&detail::OvCoreOf(*this));
  OV_CHECK(core, "The class isn't derived from the base of OvLinSolver class!");
  // Overwrites the core behind U, so pass a matrix whose contents are no longer needed.
  detail::OvCoreOf(U) = core->GetUpperFactor();
}

// The interface is instantiated along with the handles. A kind added to the macro list above also
// needs its own line here, or code in other source files that uses it will not link.
template class OvLinSparsePrecondI<double, int>;
template class OvLinSparsePrecond<double, int>;
template class OvLinIdentitySparsePrecond<double, int>;
template class OvLinJacobiSparsePrecond<double, int>;
template class OvLinGSSparsePrecond<double, int>;
template class OvLinSGSSparsePrecond<double, int>;
template class OvLinSORSparsePrecond<double, int>;
template class OvLinSSORSparsePrecond<double, int>;
template class OvLinILU0SparsePrecond<double, int>;
template class OvLinILUTSparsePrecond<double, int>;

}  // namespace Matrix
}  // namespace ORVANE
