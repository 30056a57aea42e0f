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

  OvLinSSORSparsePrecondCore& factorize(const MatrixCore& A) override {
    OV_CHECK(A.rows() > 0, "Invalid input matrix A!");
    this->RunFactorization([&] {
      this->RelaxedPartsFromMatrix(A);
      ScaleLower();
    });
    return *this;
  }
  OvLinSSORSparsePrecondCore& FactorizeFromArrays() override {
    this->RunFactorization([&] {
      this->RelaxedPartsFromArrays();
      ScaleLower();
    });
    return *this;
  }
  OvLinSSORSparsePrecondCore& compute() override {
    this->ComputeFromArrays();
    return *this;
  }
  OvLinSSORSparsePrecondCore& compute(const MatrixCore& A) override {
    this->ComputeFromMatrix(A);
    return *this;
  }

  // res = (D + w U)^-1 D (D + w L)^-1 rhs.
  int solve(const T* rhs, T* res, int size) override {
    OV_CHECK(rhs && res && size > 0, "input invalid nullptr or size");
    if (!this->m_isFactorized) return this->NotComputed();
    return this->LowerUpperSolve(this->m_parts.Lower(), this->m_parts.Upper(), this->m_equNormalized, rhs, res,
                                 size);
  }
  int solve(const VectorCore& rhs, VectorCore& res) override {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    this->m_errFlag = solve(rhs.data(), res.data(), static_cast<int>(rhs.size()));
    return this->m_errFlag;
  }

  OvPreCondType GetPrecondType() const override { return OvPreCondType::SSOR; }

 private:
  // Lower part to I + w L D^-1 (D unrelaxed); a diagonal entry below the guard (or missing)
  // leaves its column unscaled and raises warning 3.
  void ScaleLower() {
    if (this->m_equNormalized) return;
    if (this->m_parts.ScaleLowerByUpperDiagonal(this->m_tiny) > 0) this->RaiseStatus(OvStatus::SmallPivot);
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
