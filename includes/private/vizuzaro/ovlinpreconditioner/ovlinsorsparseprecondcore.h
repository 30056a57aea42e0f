#ifndef OV_VIZUZARO_OVLINSORSPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINSORSPARSEPRECONDCORE_H

// The SOR preconditioner (type code 21): one sweep with M = D + w L (not scaled by 1/w);
// bsolve solves with D + w U. The relaxation factor w is read when the parts are built. With
// the equations normalised, D is taken as I.

#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparsetriangles.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinSORSparsePrecondCore : public OvLinSparsePrecondCore<T, I> {
  using Base = OvLinSparsePrecondCore<T, I>;

 public:
  using typename Base::MatrixCore;
  using typename Base::VectorCore;
  using typename Base::View;

  OvLinSORSparsePrecondCore& analyzePattern(const MatrixCore& /*A*/) override { return *this; }

  OvLinSORSparsePrecondCore& factorize(const MatrixCore& A) override {
    OV_CHECK(A.rows() > 0, "Invalid input matrix A!");
    this->RunFactorization([&] {
      analyzePattern(A);
      RelaxedPartsFromMatrix(A);
    });
    return *this;
  }
  OvLinSORSparsePrecondCore& FactorizeFromArrays() override {
    this->RunFactorization([&] {
      RelaxedPartsFromArrays();
    });
    return *this;
  }
  OvLinSORSparsePrecondCore& compute() override {
    this->ComputeFromArrays();
    return *this;
  }
  OvLinSORSparsePrecondCore& compute(const MatrixCore& A) override {
    this->ComputeFromMatrix(A);
    return *this;
  }

  // res = (D + w L)^-1 rhs.
  int solve(const T* rhs, T* res, int size) override {
    OV_CHECK(rhs && res && size > 0, "input invalid nullptr or size");
    if (!this->m_isFactorized) return this->NotComputed();
    const View L = m_parts.Lower();
    Base::CheckSolveOrder(size, L.rows);
    this->m_errFlag = this->ForwardSubstitute(L.rowPtr, L.colIdx, L.val, rhs, res, size, this->m_equNormalized);
    return this->m_errFlag;
  }
  int solve(const VectorCore& rhs, VectorCore& res) override {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    this->m_errFlag = solve(rhs.data(), res.data(), static_cast<int>(rhs.size()));
    return this->m_errFlag;
  }

  OvPreCondType GetPrecondType() const override { return OvPreCondType::SOR; }

  // 0 < w < 2 is taken; anything else gives 0.9.
  virtual void SetRelaxCoeff(double w) { m_omega = (w > 0.0 && w < 2.0) ? w : 0.9; }
  virtual void SetSORFlag() { m_sorFlag = true; }
  // res = (D + w U)^-1 rhs.
  virtual int bsolve(const VectorCore& rhs, VectorCore& res) {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    if (!this->m_isFactorized) return this->NotComputed();
    const View U = m_parts.Upper();
    Base::CheckSolveOrder(static_cast<int>(rhs.size()), U.rows);
    this->m_errFlag = this->BackSubstituteVec(U.rowPtr, U.colIdx, U.val, rhs, res, this->m_equNormalized);
    return this->m_errFlag;
  }

  double GetRelaxCoeff() const { return m_omega; }
  bool GetSORFlag() const { return m_sorFlag; }

 protected:
  // The two triangles of A with every entry off the diagonal times w.
  void RelaxedPartsFromMatrix(const MatrixCore& A) {
    m_parts.FromMatrix(A);
    m_parts.Relax(m_omega);
  }
  // The same from the SetPreCond arrays.
  void RelaxedPartsFromArrays() {
    OV_CHECK(this->m_rowPtr && this->m_colPtr && this->m_valPtr, "Invalid nullptr of input matrix!");
    OV_CHECK(this->m_rows > 0 && this->m_cols > 0 && this->m_nnz > 0, "Invalid params of input matrix!");
    this->CheckArrays();
    OV_CHECK(this->TrianglesFillHalf(), "Calculate lower and upper matrix failed!");
    int half = 0;
    this->SplitBoth(m_parts.m_lowerRowPtr, m_parts.m_lowerColIdx, m_parts.m_lowerVal, m_parts.m_upperRowPtr,
                    m_parts.m_upperColIdx, m_parts.m_upperVal, half, m_omega);
    m_parts.SetArraySizes(this->m_rows, this->m_cols, half);
  }

  bool m_sorFlag = false;
  double m_omega = 1.1;
  OvLinSparseTriangles<T, I> m_parts;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
