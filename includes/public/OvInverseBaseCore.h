#ifndef OV_PUBLIC_OVINVERSEBASECORE_H
#define OV_PUBLIC_OVINVERSEBASECORE_H

// The shift-invert operator a host hands to the eigenvalue solvers: sol = (K - shift M)^-1 rhs.
// The library keeps a borrowed pointer, never copies or deletes the object, and calls only Solve
// (the host's own fixed shift sigma) and SolveShifted (a shift the caller gives). Both must
// overwrite all of sol; rhs and sol are distinct arrays of the problem size n, and
// rhsSize == solSize == n. No return value is read: an operator that fails must say so through
// the values it writes.

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OV_API OvInverseBaseCore {
 public:
  // For the host's own use (for instance factorising K - sigma M); the library never calls it.
  virtual int Factorize() { return 1; }

  // sol = (K - sigma M)^-1 rhs with the host's fixed shift sigma.
  virtual void Solve(const T* rhs, I rhsSize, T* sol, I solSize) const = 0;

  // The operator's dimension, for the host's own use; the library never calls it.
  virtual I Size() const { return I(0); }

  // sol = (K - shift M)^-1 rhs with the given shift.
  virtual void SolveShifted(T shift, const T* rhs, I rhsSize, T* sol, I solSize) = 0;

  virtual ~OvInverseBaseCore() {}
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
