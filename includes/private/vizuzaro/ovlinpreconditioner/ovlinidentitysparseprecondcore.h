/*
 * Passes a right-hand side through unchanged: the factorising calls all run one empty step through
 * the base class and read no matrix entry, while the vector solve forwards to the raw-array solve,
 * which does the copy.
 */
#ifndef OV_VIZUZARO_OVLINIDENTITYSPARSEPRECONDCORE_H
#define OV_VIZUZARO_OVLINIDENTITYSPARSEPRECONDCORE_H

// The identity preconditioner (type code 1): its solve copies the right-hand side. It works
// without a compute.

#include <algorithm>

#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinIdentitySparsePrecondCore : public OvLinSparsePrecondCore<T, I> {
  using Base = OvLinSparsePrecondCore<T, I>;

 public:
  using typename Base::MatrixCore;
  using typename Base::VectorCore;

  // Leaves the object's state as it was; only factorize and the compute calls go through
  // MarkComputed.
  OvLinIdentitySparsePrecondCore& analyzePattern(const MatrixCore& A) override { return *this; }
  OvLinIdentitySparsePrecondCore& factorize(const MatrixCore& A) override { return MarkComputed(); }
  OvLinIdentitySparsePrecondCore& compute() override { return MarkComputed(); }
  // Whatever the matrix: there is nothing to build.
  OvLinIdentitySparsePrecondCore& compute(const MatrixCore& A) override { return MarkComputed(); }

  int solve(const T* rhs, T* res, int size) override {
    OV_CHECK(rhs && res && size > 0, "input invalid nullptr or size");
    // std::copy needs res to start outside [rhs, rhs + size).
    std::copy(rhs, rhs + size, res);
    return this->GetErrFlag();
  }
  int solve(const VectorCore& rhs, VectorCore& res) override {
    OV_CHECK(rhs.size() == res.size(), "the result vector size doesn't matches");
    // Two empty vectors pass the size comparison above, but then meet the size > 0 check of the
    // array overload.
    return solve(rhs.data(), res.data(), static_cast<int>(rhs.size()));
  }

  OvPreCondType GetPrecondType() const override { return OvPreCondType::Identity; }

 private:
  OvLinIdentitySparsePrecondCore& MarkComputed() {
    // The step is empty, so running it again changes no factors.
    this->Factorize([] {});
    return *this;
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
