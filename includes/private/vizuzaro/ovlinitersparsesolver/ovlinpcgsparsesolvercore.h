#ifndef OV_VIZUZARO_OVLINPCGSPARSESOLVERCORE_H
#define OV_VIZUZARO_OVLINPCGSPARSESOLVERCORE_H

// Conjugate gradients (solver type 1) for symmetric positive definite systems, without a
// preconditioner or with a symmetric one. One loop serves both: without a preconditioner the
// preconditioned residual z is r itself, so rho = r . r and p = beta p + r.

#include "vizuzaro/ovlinitersparsesolver/ovlinitersparsesolvercore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinPCGSparseSolverCore : public OvLinIterSparseSolverCore<T, I> {
 public:
  using Core = OvLinIterSparseSolverCore<T, I>;
  using typename Core::Csr;
  using typename Core::Precond;
  using typename Core::Vec;

  explicit OvLinPCGSparseSolverCore(Precond* precond = nullptr) : Core(precond) {}
  OvLinPCGSparseSolverCore(Precond* precond, int maxIter, int numThreads) : Core(precond, maxIter, numThreads) {}

  OvLinSolverType GetSolverType() const override { return OvLinSolverType::PCG; }

  // On entry iterations = budget and error = squared threshold; on exit the iterations used and
  // the final residual norm (both unchanged for 38).
  int Iterate(const Csr& A, const Vec& b, Vec& x, OvUInt64& iterations, T& error) override {
    return Run(A, b, x, nullptr, iterations, error);
  }
  int IteratePrecond(const Csr& A, const Vec& b, Vec& x, Precond* precond, OvUInt64& iterations,
                     T& error) override {
    return Run(A, b, x, precond, iterations, error);
  }

 private:
  int Run(const Csr& A, const Vec& b, Vec& x, Precond* M, OvUInt64& iterations, T& error) {
    const T bNorm = b.vec().norm();
    if (this->IsZeroRhs(bNorm)) return Core::ZeroRhs(x, 0, iterations, error);
    const OvUInt64 budget = iterations;
    const T threshold = error;
    const size_t n = Core::SizeOf(x);
    if (this->RowsMismatch(A, n)) return Core::Flag(OvStatus::SizeMismatch);
    const auto op = this->MakeOperator(A, n);
    const bool plain = (M == nullptr);
    std::optional<typename Core::PrecondInverse> inverse;
    if (!plain) inverse.emplace(this->MakePrecondInverse(M, n));

    Vec r(n), p(n), q(n);
    Vec& z = plain ? r : q;  // the preconditioned residual; q is free again once x and r are updated
    this->Residual(op.get(), b, x, r);
    T f = r.vec().squaredNorm();
    if (f < threshold) return Core::Finish(OvStatus::Success, 0, std::sqrt(f), iterations, error);

    OvUInt64 i = 0;
    if (plain) {
      p.vec() = r.vec();
    } else {
      const int code = this->ApplyPrecond(*inverse, r, p);
      if (code >= OvStatus::FirstError) return Core::Abort(code, i, std::sqrt(f), iterations, error);
    }
    T rho = p.vec().dot(r.vec()), rhoOld = 1, alpha = 1, beta = 1;
    int status = OvStatus::Success;
    const T divSquared = this->m_divTol * this->m_divTol;
    while (f > threshold && i < budget) {
      this->Product(op.get(), p, q);
      alpha = rho / q.vec().dot(p.vec());
      x.vec() += alpha * p.vec();
      r.vec() -= alpha * q.vec();
      f = r.vec().squaredNorm();
      if (f < threshold) {
        ++i;
        break;
      }
      if (f > divSquared) {
        status = Core::Flag(OvStatus::Diverged);
        ++i;
        break;
      }
      if (!plain) {
        const int code = this->ApplyPrecond(*inverse, r, z);
        if (code >= OvStatus::FirstError) return Core::Abort(code, i + 1, std::sqrt(f), iterations, error);
      }
      rhoOld = rho;
      rho = z.vec().dot(r.vec());
      beta = rho / rhoOld;
      p.vec() = beta * p.vec() + z.vec();
      ++i;
      const T rNorm = std::sqrt(f);
      this->PrintLine(i, Entries(rNorm, rNorm / bNorm, rhoOld, rho, alpha, beta));
    }
    error = std::sqrt(f);
    this->PrintLine(i, Entries(error, error / bNorm, rhoOld, rho, alpha, beta));
    return Core::Finish(status, i, error, iterations, error);
  }

  static OvIterationEntries<T> Entries(T absErr, T relErr, T rhoOld, T rho, T alpha, T beta) {
    return {{"Absolute Error", absErr}, {"Relative Error", relErr}, {"rhoOld", rhoOld},
            {"rho", rho},               {"alpha", alpha},           {"beta", beta}};
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
