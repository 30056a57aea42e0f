#ifndef OV_VIZUZARO_OVLINRELAXATIONSPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINRELAXATIONSPARSEPRECONDCORE_H

// The relaxation family: SOR (M = D + w L) and SSOR (M = (D + w L) D^-1 (D + w U)), with
// Gauss-Seidel and symmetric Gauss-Seidel as the same kinds with w fixed at 1. One body builds
// the relaxed triangles (from a matrix core or from the SetPreCond arrays), scales the lower one
// to I + w L D^-1 for the symmetric kinds, and solves; the kinds give their type code, their
// factor and, through the macros below, the checks that name their own headers.

#include <vector>

#include "vizuzaro/ovlinpreconditioner/ovcsrkernels.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparsetriangles.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinRelaxationSparsePrecondCore : public OvLinSparsePrecondCore<T, I> {
  using Base = OvLinSparsePrecondCore<T, I>;

 public:
  using typename Base::MatrixCore;
  using typename Base::VectorCore;
  using typename Base::View;

  OvLinRelaxationSparsePrecondCore& analyzePattern(const MatrixCore& /*A*/) override { return *this; }
  OvLinRelaxationSparsePrecondCore& compute() override {
    this->ComputeFromArrays();
    return *this;
  }
  OvLinRelaxationSparsePrecondCore& compute(const MatrixCore& A) override {
    this->ComputeFromMatrix(A);
    return *this;
  }

 protected:
  // The factor on the entries off the diagonal, read when the triangles are built: 1 for the
  // Gauss-Seidel kinds.
  virtual double RelaxFactor() const { return 1.0; }
  // The tests of the SetPreCond arrays before the split (in the header of GS or SOR).
  virtual void CheckSplitArrays() const = 0;
  bool Symmetric() const { return OvIsSymmetricPrecond(this->GetPrecondType()); }

  // The relaxed triangles of A; the caller has tested that A has rows.
  void FactorizeMatrix(const MatrixCore& A) {
    this->RunFactorization([&] {
      m_parts.FromMatrix(A);
      if (RelaxFactor() != 1.0) m_parts.Relax(static_cast<T>(RelaxFactor()));
      ScaleLowerIfSymmetric();
      m_parts.BuildPlans();
    });
  }
  // The relaxed triangles of the SetPreCond arrays, in one pass each.
  void FactorizeArrays() {
    this->RunFactorization([&] {
      CheckSplitArrays();
      m_parts.FromArrays(this->ArrayView(), this->m_cols, this->HalfCount(), static_cast<T>(RelaxFactor()));
      ScaleLowerIfSymmetric();
      m_parts.BuildPlans();
    });
  }

  // res = M^-1 rhs: one lower solve, or for the symmetric kinds a unit lower solve followed by
  // an upper one. The diagonal is taken as 1 when the equations are normalised.
  int Apply(const T* rhs, T* res, int size) {
    if (!this->IsFactorized()) return this->NotComputed();
    if (Symmetric())
      return this->LowerUpperSolve(m_parts.m_lowerPlan, m_parts.Lower(), m_parts.m_upperPlan, m_parts.Upper(),
                                   this->m_equNormalized, rhs, res, size);
    const View L = m_parts.Lower();
    Base::CheckSolveOrder(size, L.rows);
    return this->SetErrFlag(
        this->PlannedSolve(m_parts.m_lowerPlan, L, OvTriangle::Lower, rhs, res, this->m_equNormalized));
  }
  // res = (D + w U)^-1 rhs with the upper triangle as built (unscaled for the symmetric kinds).
  int ApplyBackward(const VectorCore& rhs, VectorCore& res) {
    if (!this->IsFactorized()) return this->NotComputed();
    const View U = m_parts.Upper();
    Base::CheckSolveOrder(static_cast<int>(rhs.size()), U.rows);
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    return this->SetErrFlag(
        this->PlannedSolve(m_parts.m_upperPlan, U, OvTriangle::Upper, rhs.data(), res.data(), this->m_equNormalized));
  }

  OvLinSparseTriangles<T, I> m_parts;

 private:
  // Lower triangle to I + w L D^-1 (D unrelaxed); a diagonal entry below the guard (or missing)
  // leaves its column unscaled and raises warning 3. Not with the equations normalised.
  void ScaleLowerIfSymmetric() {
    if (!Symmetric() || this->m_equNormalized) return;
    this->RaiseIfSmall(m_parts.ScaleLowerByUpperDiagonal(static_cast<T>(this->m_tiny)));
  }
};

}  // namespace Matrix
}  // namespace ORVANE

// The operations every relaxation kind declares in its own header, so that their checks name
// it: factorize, both solves and the type code. Expanded inside the kind's class body.
#define OV_RELAXATION_KIND(Kind, typeCode, sizeMessage)                                   \
  Kind& factorize(const MatrixCore& A) override {                                         \
    OV_CHECK(A.rows() > 0, "Invalid input matrix A!");                                    \
    this->FactorizeMatrix(A);                                                             \
    return *this;                                                                         \
  }                                                                                       \
  Kind& FactorizeFromArrays() override {                                                  \
    this->FactorizeArrays();                                                              \
    return *this;                                                                         \
  }                                                                                       \
  int solve(const T* rhs, T* res, int size) override {                                    \
    OV_CHECK(rhs && res && size > 0, "input invalid nullptr or size");                    \
    return this->Apply(rhs, res, size);                                                   \
  }                                                                                       \
  int solve(const VectorCore& rhs, VectorCore& res) override {                            \
    OV_CHECK(rhs.size() == res.size(), sizeMessage);                                      \
    return this->SetErrFlag(solve(rhs.data(), res.data(), static_cast<int>(rhs.size()))); \
  }                                                                                       \
  OvPreCondType GetPrecondType() const override { return OvPreCondType::typeCode; }

// The tests of the SetPreCond arrays before the split, in the header of GS (for GS and SGS) and
// of SOR (for SOR and SSOR).
#define OV_RELAXATION_SPLIT_CHECKS()                                                                    \
  void CheckSplitArrays() const override {                                                             \
    OV_CHECK(this->m_rowPtr && this->m_colPtr && this->m_valPtr, "Invalid nullptr of input matrix!");  \
    OV_CHECK(this->m_rows > 0 && this->m_cols > 0 && this->m_nnz > 0, "Invalid params of input matrix!"); \
    this->CheckArrays();                                                                               \
    OV_CHECK(this->TrianglesFillHalf(), "Calculate lower and upper matrix failed!");                   \
  }

#endif
