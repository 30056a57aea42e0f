#ifndef OV_VIZUZARO_OVLINSSORSPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINSSORSPARSEPRECONDCORE_H

// The SSOR preconditioner (type code 4): M = (D + w L) D^-1 (D + w U) (not scaled by
// 1/(w (2 - w))), applied as a unit lower solve with I + w L D^-1 followed by an upper solve
// with D + w U. With the equations normalised, D is taken as I and the lower part is not scaled.

#include "vizuzaro/ovlinpreconditioner/ovlinsorsparseprecondcore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinSSORSparsePrecondCore : public OvLinSORSparsePrecondCore<T, I> {
  using Base = OvLinSORSparsePrecondCore<T, I>;

 public:
  using typename Base::MatrixCore;
  using typename Base::VectorCore;

  OV_RELAXATION_KIND(OvLinSSORSparsePrecondCore, SSOR, "the result vector size doesn't matches")
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
