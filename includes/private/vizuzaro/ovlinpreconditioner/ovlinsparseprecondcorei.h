#ifndef OV_VIZUZARO_OVLINSPARSEPRECONDCOREI_H
#define OV_VIZUZARO_OVLINSPARSEPRECONDCOREI_H

// The interface every preconditioner core implements. The iterative solver cores borrow a
// preconditioner through it and call compute (with the system matrix), GetErrFlag, solve on
// vector cores, GetPrecondType, SetEquNormalized and SetSpmvOp; the public handles forward to
// the operations of the same name. The order of the declarations is the order of the virtual
// table and stays fixed.

#include "OvLinSolverEnums.h"
#include "OvMVBaseCore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinprecondtypes.h"

namespace ORVANE {
namespace Matrix {

template <class T>
class OvVectorCore;
template <class T, class I>
class OvCSRMatrixCore;

template <class T, class I>
class OvLinSparsePrecondCoreI {
 public:
  virtual ~OvLinSparsePrecondCoreI() {}

  // Symbolic step; only ILUT does anything here (its fill-reducing ordering).
  virtual OvLinSparsePrecondCoreI& analyzePattern(const OvCSRMatrixCore<T, I>& A) = 0;
  // Builds the kind's factors from A, whether or not the core was factorised before.
  virtual OvLinSparsePrecondCoreI& factorize(const OvCSRMatrixCore<T, I>& A) = 0;
  // Factorises from the SetPreCond arrays unless the core is already factorised.
  virtual OvLinSparsePrecondCoreI& compute() = 0;
  // Factorises from A (from the SetPreCond arrays when A has no rows) unless the core is
  // already factorised: a core is factorised at most once.
  virtual OvLinSparsePrecondCoreI& compute(const OvCSRMatrixCore<T, I>& A) = 0;
  // res = M^-1 rhs on raw arrays of size entries; returns the status (also the error flag).
  virtual int solve(const T* rhs, T* res, int size) = 0;
  // res = M^-1 rhs on vector cores of equal size; returns the status (also the error flag).
  virtual int solve(const OvVectorCore<T>& rhs, OvVectorCore<T>& res) = 0;
  // The kind's type code (OvIsSymmetricPrecond tells the symmetric kinds).
  virtual OvPreCondType GetPrecondType() const = 0;
  // Tells the core that the system it preconditions has been scaled to a unit diagonal.
  virtual void SetEquNormalized(bool normalized) = 0;
  // True for the symmetric kinds: OvIsSymmetricPrecond of the type code.
  virtual bool IsSymmetry() const = 0;
  // Status of the last operation that set one (1 success, 3 small pivot, 20 and above errors).
  virtual int GetErrFlag() const = 0;
  // Lends zero-based CSR arrays for a later compute(); returns 1, or 34 when refused.
  virtual int SetPreCond(I* rowPtr, I* colIdx, T* val, int rows, int cols, int nnz, int option,
                         OvSpmvMatType type) = 0;
  // Stores the host's operator (borrowed; the preconditioners only keep it).
  virtual void SetSpmvOp(::OvMVBaseCore<T, I>* op) = 0;
  // Stores a thread count (no preconditioner uses it).
  virtual void SetNumThreads(int n) = 0;
  // True once the core holds its factors (it is factorised at most once). The solver cores'
  // operator forms refuse an uncomputed preconditioner with 27, and their matrix driver judges
  // the error flag only of a computation it has just run.
  virtual bool IsFactorized() const = 0;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
