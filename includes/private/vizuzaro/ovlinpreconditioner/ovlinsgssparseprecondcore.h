#ifndef OV_VIZUZARO_OVLINSGSSPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINSGSSPARSEPRECONDCORE_H

// The symmetric Gauss-Seidel preconditioner (type code 5): M = (D + L) D^-1 (D + U), applied
// as a unit lower solve with I + L D^-1 followed by an upper solve with D + U; SSOR with the
// factor fixed at 1. With the equations normalised, D is taken as I and the lower triangle is
// not scaled.

#include "vizuzaro/ovlinpreconditioner/ovlingssparseprecondcore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinSGSSparsePrecondCore : public OvLinGSSparsePrecondCore<T, I> {
  using Base = OvLinGSSparsePrecondCore<T, I>;

 public:
  using typename Base::MatrixCore;
  using typename Base::VectorCore;

  OV_RELAXATION_KIND(OvLinSGSSparsePrecondCore, SGS, "the result vector size doESn't match")
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
