#ifndef OV_VIZUZARO_OVLINGSSPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINGSSPARSEPRECONDCORE_H

// The Gauss-Seidel preconditioner (type code 22): one forward sweep, a solve with the lower
// triangle of the matrix including its diagonal, M = D + L; SOR with the factor fixed at 1.
// bsolve is the backward sweep with D + U. With the equations normalised, D is taken as I.

#include "vizuzaro/ovlinpreconditioner/ovlinrelaxationsparseprecondcore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinGSSparsePrecondCore : public OvLinRelaxationSparsePrecondCore<T, I> {
  using Base = OvLinRelaxationSparsePrecondCore<T, I>;

 public:
  using typename Base::MatrixCore;
  using typename Base::VectorCore;

  OV_RELAXATION_KIND(OvLinGSSparsePrecondCore, GS, "the result vector size doesn't matches")

  // res = (D + U)^-1 rhs with the upper triangle as built (unscaled for SGS too).
  virtual int bsolve(const VectorCore& rhs, VectorCore& res) {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    return this->ApplyBackward(rhs, res);
  }
  // The triangles built from a matrix (empty after a factorisation from arrays).
  virtual const MatrixCore* GetLowerCore() const { return &this->m_parts.m_lowerCore; }
  virtual const MatrixCore* GetUpperCore() const { return &this->m_parts.m_upperCore; }

 protected:
  OV_RELAXATION_SPLIT_CHECKS()
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
