#ifndef OV_PUBLIC_OVMVBASECORE_H
#define OV_PUBLIC_OVMVBASECORE_H

// Operator interfaces that the host implements and hands to the library's solvers, and the
// storage kind of raw matrix arrays given to a preconditioner. Both live in the global namespace.

#include "OvTypes.h"

// y = A x supplied by the host. The library keeps a borrowed pointer, never copies or deletes
// the object, and calls only Apply, which must overwrite all of y (x and y are distinct arrays,
// xSize == ySize == the problem size).
template <class T, class I>
class OV_API OvMVBaseCore {
 public:
  virtual ~OvMVBaseCore() {}

  // The operator's dimension, for the host's own use; the library never calls it.
  virtual I Size() const { return I(0); }

  // y = A x.
  virtual void Apply(const T* x, I xSize, T* y, I ySize) const = 0;
};

// Storage kind of the raw CSR arrays handed to a preconditioner: FullMatrix (every entry of both
// triangles stored) is the only kind accepted.
enum class OvSpmvMatType : int { FullMatrix = 1 };

namespace ORVANE {
namespace Matrix {
using ::OvSpmvMatType;
}  // namespace Matrix
}  // namespace ORVANE

#endif
