#ifndef OV_VIZUZARO_OVLINGSSPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINGSSPARSEPRECONDCORE_H

// The Gauss-Seidel preconditioner (type code 22): one forward sweep, a solve with the lower
// triangle of the matrix including its diagonal, M = D + L. bsolve is the backward sweep with
// D + U. With the equations normalised, D is taken as I.

#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparsetriangles.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinGSSparsePrecondCore : public OvLinSparsePrecondCore<T, I> {
  using Base = OvLinSparsePrecondCore<T, I>;

 public:
  using typename Base::MatrixCore;
  using typename Base::VectorCore;
  using typename Base::View;

  OvLinGSSparsePrecondCore& analyzePattern(const MatrixCore& /*A*/) override { return *this; }

  OvLinGSSparsePrecondCore& factorize(const MatrixCore& A) override {
    OV_CHECK(A.rows() > 0, "Invalid input matrix A!");
    this->RunFactorization([&] {
      analyzePattern(A);
      m_parts.FromMatrix(A);
    });
    return *this;
  }
  OvLinGSSparsePrecondCore& FactorizeFromArrays() override {
    this->RunFactorization([&] {
      SplitArrays();
    });
    return *this;
  }
  OvLinGSSparsePrecondCore& compute() override {
    this->ComputeFromArrays();
    return *this;
  }
  OvLinGSSparsePrecondCore& compute(const MatrixCore& A) override {
    this->ComputeFromMatrix(A);
    return *this;
  }

  // res = (D + L)^-1 rhs.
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

  OvPreCondType GetPrecondType() const override { return OvPreCondType::GS; }

  // res = (D + U)^-1 rhs with the upper triangle as built (unscaled for SGS too).
  virtual int bsolve(const VectorCore& rhs, VectorCore& res) {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    if (!this->m_isFactorized) return this->NotComputed();
    const View U = m_parts.Upper();
    Base::CheckSolveOrder(static_cast<int>(rhs.size()), U.rows);
    this->m_errFlag = this->BackSubstituteVec(U.rowPtr, U.colIdx, U.val, rhs, res, this->m_equNormalized);
    return this->m_errFlag;
  }
  // The triangles built from a matrix (empty after a factorisation from arrays).
  virtual const MatrixCore* GetLowerCore() const { return &m_parts.m_lowerCore; }
  virtual const MatrixCore* GetUpperCore() const { return &m_parts.m_upperCore; }

 protected:
  // Both triangles of the SetPreCond arrays, values unchanged.
  void SplitArrays() {
    OV_CHECK(this->m_rowPtr && this->m_colPtr && this->m_valPtr, "Invalid nullptr of input matrix!");
    OV_CHECK(this->m_rows > 0 && this->m_cols > 0 && this->m_nnz > 0, "Invalid params of input matrix!");
    this->CheckArrays();
    OV_CHECK(this->TrianglesFillHalf(), "Calculate lower and upper matrix failed!");
    int half = 0;
    this->SplitBoth(m_parts.m_lowerRowPtr, m_parts.m_lowerColIdx, m_parts.m_lowerVal, m_parts.m_upperRowPtr,
                    m_parts.m_upperColIdx, m_parts.m_upperVal, half, 1.0);
    m_parts.SetArraySizes(this->m_rows, this->m_cols, half);
  }

  OvLinSparseTriangles<T, I> m_parts;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
