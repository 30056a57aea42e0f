#ifndef OV_VIZUZARO_OVLINJACOBISPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINJACOBISPARSEPRECONDCORE_H

// The Jacobi preconditioner (type code 3): its solve divides by the diagonal of the matrix.

#include <algorithm>
#include <cmath>
#include <vector>

#include "vizuzaro/ovlinitersparsesolver/ovparallelvector.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinJacobiSparsePrecondCore : public OvLinSparsePrecondCore<T, I> {
  using Base = OvLinSparsePrecondCore<T, I>;

 public:
  using typename Base::MatrixCore;
  using typename Base::VectorCore;
  using typename Base::View;

  OvLinJacobiSparsePrecondCore& analyzePattern(const MatrixCore& /*A*/) override { return *this; }

  OvLinJacobiSparsePrecondCore& factorize(const MatrixCore& A) override {
    OV_CHECK(A.rows() > 0, "Invalid input matrix A!");
    const OvCompressedCsr<T, I> a(A);
    BuildDiagonal(a.view());
    return *this;
  }
  OvLinJacobiSparsePrecondCore& FactorizeFromArrays() override {
    OV_CHECK(this->m_rowPtr && this->m_colPtr && this->m_valPtr, "Invalid nullptr of input matrix!");
    OV_CHECK(this->m_rows > 0 && this->m_cols > 0 && this->m_nnz > 0, "Invalid params of input matrix!");
    this->CheckArrays();
    BuildDiagonal(this->ArrayView());
    return *this;
  }
  OvLinJacobiSparsePrecondCore& compute() override {
    this->ComputeFromArrays();
    return *this;
  }
  OvLinJacobiSparsePrecondCore& compute(const MatrixCore& A) override {
    this->ComputeFromMatrix(A);
    return *this;
  }

  // res_i = rhs_i / a_ii; a diagonal below the guard gives res_i = rhs_i and warning 3.
  int solve(const T* rhs, T* res, int size) override {
    OV_CHECK(rhs && res && size > 0, "input invalid nullptr or size");
    if (!this->IsFactorized()) return this->NotComputed();
    const OvStepTimer timer(this->m_statistics, OvStep::PrecondSolve);
    if (this->m_equNormalized) {
      std::copy(rhs, rhs + size, res);
    } else {
      // Every component is checked before any is written.
      OV_CHECK(static_cast<size_t>(size) <= m_diag.size(), "Invalid input index");
      // Elementwise on the solve's team (the vector kernels' blocks); a small pivot anywhere
      // raises warning 3 once, after the region (the flag is not written from inside it).
      const T* diag = m_diag.data();
      const double tiny = this->GetTiny();  // compared as PivotOk compares
      // each block's count of small pivots
      const auto divide = [&](Eigen::Index begin, Eigen::Index length) {
        int smallHere = 0;
        for (Eigen::Index i = begin; i < begin + length; ++i) {
          const T d = diag[i];
          const bool ok = !(tiny > std::abs(d));
          smallHere += ok ? 0 : 1;
          res[i] = ok ? rhs[i] / d : rhs[i];
        }
        return smallHere;
      };
      const bool small = OvBlockedSum<int>(static_cast<Eigen::Index>(size), divide) > 0;
      this->RaiseIfSmall(small ? I(1) : I(0));
    }
    return this->GetErrFlag();
  }
  int solve(const VectorCore& rhs, VectorCore& res) override {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    return this->SetErrFlag(solve(rhs.data(), res.data(), static_cast<int>(rhs.size())));
  }

  OvPreCondType GetPrecondType() const override { return OvPreCondType::Jacobi; }

  // The diagonal entries a_ii themselves (1 for a row that stores none).
  const VectorCore& GetDiagonal() const { return m_diag; }

 private:
  // With the equations normalised there is nothing to build: the solve copies.
  // A stored diagonal below the guard is kept and raises warning 3.
  void BuildDiagonal(const View& a) {
    const OvStepTimer timer(this->m_statistics, OvStep::PrecondFactorize);
    this->Factorize([&] {
      if (this->m_equNormalized) return;
      const std::vector<I> pos = OvCsrDiagonalPositions(a);
      m_diag.SetConstant(static_cast<size_t>(a.rows), T(1));
      for (size_t i = 0; i < pos.size(); ++i)
        if (pos[i] >= 0) {
          this->PivotOk(a.val[pos[i]]);
          m_diag.data()[i] = a.val[pos[i]];
        }
    });
  }

  VectorCore m_diag;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
