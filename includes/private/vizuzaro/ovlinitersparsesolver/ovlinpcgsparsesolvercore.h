#ifndef OV_VIZUZARO_OVLINPCGSPARSESOLVERCORE_H
#define OV_VIZUZARO_OVLINPCGSPARSESOLVERCORE_H

// Conjugate gradients (solver type 1) for symmetric positive definite systems, without a
// preconditioner or with a symmetric one. One loop serves both: without a preconditioner the
// preconditioned residual z is r itself, so rho = r . r (the f of the step) and p = beta p + r.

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
    const Eigen::Index len = static_cast<Eigen::Index>(n);
    T* xp = x.data();
    T* rp = r.data();
    T* pp = p.data();
    const T* qp = q.data();
    const T* zp = z.data();
    this->Residual(op.get(), b, x, r);
    T f = OvSquaredNorm(rp, len);
    if (f < threshold) return Core::Finish(OvStatus::Success, 0, std::sqrt(f), iterations, error);

    OvUInt64 i = 0;
    if (plain) {
      OvCopy(static_cast<const T*>(rp), pp, len);
    } else {
      const int code = this->ApplyPrecond(*inverse, r, p);
      if (code >= OvStatus::FirstError) return Core::Abort(code, i, std::sqrt(f), iterations, error);
    }
    // p . r; without a preconditioner p = r, whose r . r is f bit for bit
    T rho = plain ? f : OvDot(static_cast<const T*>(pp), static_cast<const T*>(rp), len), rhoOld = 1, alpha = 1,
      beta = 1;
    int status = OvStatus::Success;
    const T divSquared = this->m_divTol * this->m_divTol;
    while (f > threshold && i < budget) {
      alpha = rho / this->ProductDot(op, p, q, p);  // q = A p, then q . p
      // x += alpha p, r -= alpha q and f = r . r in one pass
      f = OvBlockedSum<T>(len, [&](Eigen::Index s, Eigen::Index l) {
        OvSegment(xp, s, l) += alpha * OvSegment(static_cast<const T*>(pp), s, l);
        auto rs = OvSegment(rp, s, l);
        rs -= alpha * OvSegment(qp, s, l);
        return rs.squaredNorm();
      });
      if (f < threshold) {
        ++i;
        break;
      }
      if (OvConvergenceMonitor<T>::Diverged(f, divSquared)) {
        status = Core::Flag(OvStatus::Diverged);
        ++i;
        break;
      }
      if (!plain) {
        const int code = this->ApplyPrecond(*inverse, r, z);
        if (code >= OvStatus::FirstError) return Core::Abort(code, i + 1, std::sqrt(f), iterations, error);
      }
      rhoOld = rho;
      rho = plain ? f : OvDot(zp, static_cast<const T*>(rp), len);  // z . r (r . r is f)
      beta = rho / rhoOld;
      OvForBlocks(len, [&](Eigen::Index s, Eigen::Index l) {
        auto ps = OvSegment(pp, s, l);
        ps = beta * ps + OvSegment(zp, s, l);
      });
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
