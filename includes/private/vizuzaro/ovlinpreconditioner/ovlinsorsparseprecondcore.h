#ifndef OV_VIZUZARO_OVLINSORSPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINSORSPARSEPRECONDCORE_H

// The SOR preconditioner (type code 21): one sweep with M = D + w L (not scaled by 1/w);
// bsolve solves with D + w U. The relaxation factor w is read when the parts are built. With
// the equations normalised, D is taken as I.

#include "vizuzaro/ovlinpreconditioner/ovlinrelaxationsparseprecondcore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinSORSparsePrecondCore : public OvLinRelaxationSparsePrecondCore<T, I> {
  using Base = OvLinRelaxationSparsePrecondCore<T, I>;

 public:
  using typename Base::MatrixCore;
  using typename Base::VectorCore;

  OV_RELAXATION_KIND(OvLinSORSparsePrecondCore, SOR, "the result vector size doesn't matches")

  // 0 < w < 2 is taken; anything else gives 0.9.
  virtual void SetRelaxCoeff(double w) { m_omega = (w > 0.0 && w < 2.0) ? w : 0.9; }
  virtual void SetSORFlag() { m_sorFlag = true; }
  // res = (D + w U)^-1 rhs.
  virtual int bsolve(const VectorCore& rhs, VectorCore& res) {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    return this->ApplyBackward(rhs, res);
  }

  double GetRelaxCoeff() const { return m_omega; }
  bool GetSORFlag() const { return m_sorFlag; }

 protected:
  double RelaxFactor() const override { return m_omega; }
  OV_RELAXATION_SPLIT_CHECKS()

  bool m_sorFlag = false;
  double m_omega = 1.1;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
