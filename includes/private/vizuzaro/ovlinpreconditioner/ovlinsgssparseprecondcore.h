#ifndef OV_VIZUZARO_OVLINSGSSPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINSGSSPARSEPRECONDCORE_H

// The symmetric Gauss-Seidel preconditioner (type code 5): M = (D + L) D^-1 (D + U), applied
// as a unit lower solve with I + L D^-1 followed by an upper solve with D + U. With the
// equations normalised, D is taken as I and the lower triangle is not scaled.

#include "vizuzaro/ovlinpreconditioner/ovlingssparseprecondcore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinSGSSparsePrecondCore : public OvLinGSSparsePrecondCore<T, I> {
  using Base = OvLinGSSparsePrecondCore<T, I>;

 public:
  using typename Base::MatrixCore;
  using typename Base::VectorCore;

  OvLinSGSSparsePrecondCore& factorize(const MatrixCore& A) override {
    OV_CHECK(A.rows() > 0, "Invalid input matrix A!");
    this->RunFactorization([&] {
      this->m_parts.FromMatrix(A);
      ScaleLower();
    });
    return *this;
  }
  OvLinSGSSparsePrecondCore& FactorizeFromArrays() override {
    this->RunFactorization([&] {
      this->SplitArrays();
      ScaleLower();
    });
    return *this;
  }
  OvLinSGSSparsePrecondCore& compute() override {
    this->ComputeFromArrays();
    return *this;
  }
  OvLinSGSSparsePrecondCore& compute(const MatrixCore& A) override {
    this->ComputeFromMatrix(A);
    return *this;
  }

  // res = (D + U)^-1 D (D + L)^-1 rhs.
  int solve(const T* rhs, T* res, int size) override {
    OV_CHECK(rhs && res && size > 0, "input invalid nullptr or size");
    if (!this->m_isFactorized) return this->NotComputed();
    return this->LowerUpperSolve(this->m_parts.Lower(), this->m_parts.Upper(), this->m_equNormalized, rhs, res,
                                 size);
  }
  int solve(const VectorCore& rhs, VectorCore& res) override {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doESn't match");
    this->m_errFlag = solve(rhs.data(), res.data(), static_cast<int>(rhs.size()));
    return this->m_errFlag;
  }

  OvPreCondType GetPrecondType() const override { return OvPreCondType::SGS; }

 private:
  // Lower triangle to I + L D^-1; a diagonal entry below the guard (or missing) leaves its
  // column unscaled and raises warning 3.
  void ScaleLower() {
    if (this->m_equNormalized) return;
    if (this->m_parts.ScaleLowerByUpperDiagonal(this->m_tiny) > 0) this->RaiseStatus(OvStatus::SmallPivot);
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
