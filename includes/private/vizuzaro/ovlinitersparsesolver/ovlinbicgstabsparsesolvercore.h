#ifndef OV_VIZUZARO_OVLINBICGSTABSPARSESOLVERCORE_H
#define OV_VIZUZARO_OVLINBICGSTABSPARSESOLVERCORE_H

// Stabilised bi-conjugate gradients with restarts (solver type 2) for general square systems,
// without a preconditioner or with right preconditioning. When the shadow inner product
// collapses, the shadow residual and the direction restart from the current residual; a limit
// on such restarts ends hopeless runs with 21.
//
// A run only ends as converged on the true residual b - A x: the early half-step is taken only
// when its true residual meets the threshold, and a recurrence residual that meets it is
// confirmed by b - A x (otherwise the recurrences restart from that residual).

#include "vizuzaro/ovlinitersparsesolver/ovlinitersparsesolvercore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinBICGSTABSparseSolverCore : public OvLinIterSparseSolverCore<T, I> {
 public:
  using Core = OvLinIterSparseSolverCore<T, I>;
  using typename Core::Csr;
  using typename Core::Precond;
  using typename Core::Vec;

  static constexpr OvUInt64 kRestartDefault = 30;

  explicit OvLinBICGSTABSparseSolverCore(Precond* precond = nullptr) : Core(precond) {}
  OvLinBICGSTABSparseSolverCore(Precond* precond, OvUInt64 restart) : Core(precond) {
    OV_CHECK(restart > 0, "restartNumber > 0 && \"Invalid Negative Input!\"");
    m_restartNumber = restart;
  }
  OvLinBICGSTABSparseSolverCore(Precond* precond, int maxIter, int numThreads, int restart)
      : Core(precond, maxIter, numThreads) {
    OV_CHECK(restart > 0, "restartNumber > 0 && \"Invalid Negative Input!\"");
    m_restartNumber = static_cast<OvUInt64>(static_cast<OvInt64>(restart));
  }

  OvLinSolverType GetSolverType() const override { return OvLinSolverType::BICGSTAB; }

  // The restart limit, unchecked (0 ends a run at its first restart).
  void SetRestartNumber(OvUInt64 n) { m_restartNumber = n; }
  OvUInt64 GetRestartNumber() const { return m_restartNumber; }

  int Iterate(const Csr& A, const Vec& b, Vec& x, OvUInt64& iterations, T& error) override {
    return Run(A, b, x, nullptr, iterations, error);
  }
  int IteratePrecond(const Csr& A, const Vec& b, Vec& x, Precond* precond, OvUInt64& iterations,
                     T& error) override {
    return Run(A, b, x, precond, iterations, error);
  }

 private:
  // One body for both loops: without a preconditioner pHat is p and sHat is s, and the counter
  // starts at 1; with one, pHat = M^-1 p and sHat = M^-1 s and the counter starts at 0.
  int Run(const Csr& A, const Vec& b, Vec& x, Precond* M, OvUInt64& iterations, T& error) {
    const bool plain = (M == nullptr);
    const T bNorm = b.vec().norm();
    if (this->IsZeroRhs(bNorm)) return Core::ZeroRhs(x, plain ? 1 : 0, iterations, error);
    const OvUInt64 budget = iterations;
    const T threshold = error;
    const size_t n = Core::SizeOf(x);
    if (this->RowsMismatch(A, n)) return Core::Flag(OvStatus::SizeMismatch);
    const auto op = this->MakeOperator(A, n);
    std::optional<typename Core::PrecondInverse> inverse;
    if (!plain) inverse.emplace(this->MakePrecondInverse(M, n));

    Vec r(n), r0(n), p(n), s(n), v(n), t(n), xt(n);
    Vec pHatStore(plain ? 0 : n), sHatStore(plain ? 0 : n);
    Vec& pHat = plain ? p : pHatStore;
    Vec& sHat = plain ? s : sHatStore;

    T rho = 1, rhoOld = 1, alpha = 1, omega = 1, beta = 1;
    this->Residual(op.get(), b, x, r);
    T f = r.vec().squaredNorm();
    if (f < threshold) {
      const T rNorm = std::sqrt(f);
      if (plain) this->PrintLine(1, Entries(rNorm, rNorm / bNorm, 1, 1, 1, 1, 1));
      return Core::Finish(OvStatus::Success, plain ? 1 : 0, rNorm, iterations, error);
    }
    auto restartFrom = [&]() {
      r0.vec() = r.vec();
      p.vec() = r.vec();
      rho = r.vec().dot(r0.vec());
    };
    restartFrom();

    OvUInt64 i = plain ? 1 : 0;
    OvUInt64 restarts = 0;
    int status = OvStatus::Success;
    const T divSquared = this->m_divTol * this->m_divTol;
    // Accepts a recurrence residual at or below the threshold only when b - A x meets it too;
    // otherwise the recurrences go on from the true residual.
    auto confirmed = [&]() {
      this->Residual(op.get(), b, x, xt);
      const T trueF = xt.vec().squaredNorm();
      if (!(trueF > threshold)) {
        f = trueF;
        return true;
      }
      r.vec() = xt.vec();
      f = trueF;
      restartFrom();
      return false;
    };

    bool done = (f == threshold) && confirmed();
    while (!done && i < budget) {
      if (!plain) {
        const int code = this->ApplyPrecond(*inverse, p, pHat);
        if (code >= OvStatus::FirstError) return Core::Abort(code, i, std::sqrt(f), iterations, error);
      }
      this->Product(op.get(), pHat, v);
      T g = v.vec().dot(r0.vec());
      if (std::abs(g) < this->m_tiny) {
        status = Core::Flag(OvStatus::Breakdown);
        g = 1;
      }
      alpha = rho / g;
      s.vec() = r.vec() - alpha * v.vec();

      // Early half-step: taken only when x + alpha pHat truly meets the threshold.
      if (s.vec().squaredNorm() < T(0.01) * threshold) {
        Vec& trial = t;  // t is rewritten below before it is read
        trial.vec() = x.vec() + alpha * pHat.vec();
        this->Residual(op.get(), b, trial, xt);
        const T trialF = xt.vec().squaredNorm();
        if (trialF < threshold) {
          x.vec() = trial.vec();
          r.vec() = xt.vec();
          f = trialF;
          ++i;
          break;
        }
      }

      if (!plain) {
        const int code = this->ApplyPrecond(*inverse, s, sHat);
        if (code >= OvStatus::FirstError) return Core::Abort(code, i, std::sqrt(f), iterations, error);
      }
      this->Product(op.get(), sHat, t);
      const T tt = t.vec().squaredNorm();
      omega = tt > 0 ? t.vec().dot(s.vec()) / tt : T(0);
      // A vanishing omega would put inf or NaN into the next beta: take 1 instead, which keeps
      // x and r consistent since t = A sHat.
      if (std::abs(omega) < this->m_tiny) {
        status = Core::Flag(OvStatus::Breakdown);
        omega = 1;
      }
      x.vec() += alpha * pHat.vec() + omega * sHat.vec();
      r.vec() = s.vec() - omega * t.vec();
      f = r.vec().squaredNorm();
      if (f < threshold) {
        ++i;
        if (confirmed()) break;
        continue;
      }
      if (f > divSquared) {
        status = Core::Flag(OvStatus::Diverged);
        ++i;
        break;
      }
      rhoOld = rho;
      rho = r.vec().dot(r0.vec());
      if (std::abs(rho) < this->m_tiny) {
        ++i;
        const T rNorm = std::sqrt(f);
        this->PrintLine(i, Entries(rNorm, rNorm / bNorm, rhoOld, rho, alpha, beta, omega));
        ++restarts;
        OvPrint() << "restartNumber =   " << restarts << std::endl;
        restartFrom();
        if (restarts > m_restartNumber) {
          status = Core::Flag(OvStatus::NotConverged);
          break;
        }
      } else {
        beta = (alpha * rho) / (omega * rhoOld);
        p.vec() = beta * p.vec() + r.vec() - beta * omega * v.vec();
        ++i;
        const T rNorm = std::sqrt(f);
        this->PrintLine(i, Entries(rNorm, rNorm / bNorm, rhoOld, rho, alpha, beta, omega));
      }
      if (!(f > threshold) && confirmed()) break;
    }
    const T rNorm = std::sqrt(f);
    this->PrintLine(i, Entries(rNorm, rNorm / bNorm, rhoOld, rho, alpha, beta, omega));
    return Core::Finish(status, i, rNorm, iterations, error);
  }

  static OvIterationEntries<T> Entries(T absErr, T relErr, T rhoOld, T rho, T alpha, T beta, T omega) {
    return {{"Absolute Error", absErr}, {"Relative Error", relErr}, {"rhoOld", rhoOld}, {"rho", rho},
            {"alpha", alpha},           {"beta", beta},             {"omega", omega}};
  }

  OvUInt64 m_restartNumber = kRestartDefault;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
