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

#include <array>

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

    const Eigen::Index len = static_cast<Eigen::Index>(n);
    const auto cr = [](const Vec& v) { return v.data(); };  // read-only views of the work vectors
    T rho = 1, rhoOld = 1, alpha = 1, omega = 1, beta = 1;
    this->Residual(op.get(), b, x, r);
    T f = OvSquaredNorm(cr(r), len);
    if (f < threshold) {
      const T rNorm = std::sqrt(f);
      if (plain) this->PrintLine(1, Entries(rNorm, rNorm / bNorm, 1, 1, 1, 1, 1));
      return Core::Finish(OvStatus::Success, plain ? 1 : 0, rNorm, iterations, error);
    }
    auto restartFrom = [&]() {
      OvForBlocks(len, [&](Eigen::Index s, Eigen::Index l) {
        OvSegment(r0.data(), s, l) = OvSegment(cr(r), s, l);
        OvSegment(p.data(), s, l) = OvSegment(cr(r), s, l);
      });
      rho = OvDot(cr(r), cr(r0), len);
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
      const T trueF = OvSquaredNorm(cr(xt), len);
      if (!(trueF > threshold)) {
        f = trueF;
        return true;
      }
      OvCopy(cr(xt), r.data(), len);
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
      T g = this->ProductDot(op, pHat, v, r0);  // v = A pHat, then v . r0
      if (std::abs(g) < this->m_tiny) {
        status = Core::Flag(OvStatus::Breakdown);
        g = 1;
      }
      alpha = rho / g;
      // s = r - alpha v and s . s in one pass
      const T ss = OvBlockedSum<T>(len, [&](Eigen::Index b0, Eigen::Index l) {
        auto sb = OvSegment(s.data(), b0, l);
        sb = OvSegment(cr(r), b0, l) - alpha * OvSegment(cr(v), b0, l);
        return sb.squaredNorm();
      });

      // Early half-step: taken only when x + alpha pHat truly meets the threshold.
      if (ss < T(0.01) * threshold) {
        Vec& trial = t;  // t is rewritten below before it is read
        OvForBlocks(len, [&](Eigen::Index b0, Eigen::Index l) {
          OvSegment(trial.data(), b0, l) = OvSegment(cr(x), b0, l) + alpha * OvSegment(cr(pHat), b0, l);
        });
        this->Residual(op.get(), b, trial, xt);
        const T trialF = OvSquaredNorm(cr(xt), len);
        if (trialF < threshold) {
          OvCopy(cr(trial), x.data(), len);
          OvCopy(cr(xt), r.data(), len);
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
      // t . t and t . s in one pass
      const std::array<T, 2> ts = OvBlockedSums<T, 2>(len, [&](Eigen::Index b0, Eigen::Index l) {
        const auto tb = OvSegment(cr(t), b0, l);
        return std::array<T, 2>{tb.squaredNorm(), tb.dot(OvSegment(cr(s), b0, l))};
      });
      const T tt = ts[0];
      omega = tt > 0 ? ts[1] / tt : T(0);
      // A vanishing omega would put inf or NaN into the next beta: take 1 instead, which keeps
      // x and r consistent since t = A sHat.
      if (std::abs(omega) < this->m_tiny) {
        status = Core::Flag(OvStatus::Breakdown);
        omega = 1;
      }
      // x += alpha pHat + omega sHat, r = s - omega t, f = r . r and r . r0 in one pass
      const std::array<T, 2> rr = OvBlockedSums<T, 2>(len, [&](Eigen::Index b0, Eigen::Index l) {
        OvSegment(x.data(), b0, l) += alpha * OvSegment(cr(pHat), b0, l) + omega * OvSegment(cr(sHat), b0, l);
        auto rb = OvSegment(r.data(), b0, l);
        rb = OvSegment(cr(s), b0, l) - omega * OvSegment(cr(t), b0, l);
        return std::array<T, 2>{rb.squaredNorm(), OvSegment(cr(r), b0, l).dot(OvSegment(cr(r0), b0, l))};
      });
      f = rr[0];
      if (f < threshold) {
        ++i;
        if (confirmed()) break;
        continue;
      }
      if (OvConvergenceMonitor<T>::Diverged(f, divSquared)) {
        status = Core::Flag(OvStatus::Diverged);
        ++i;
        break;
      }
      rhoOld = rho;
      rho = rr[1];  // r . r0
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
        OvForBlocks(len, [&](Eigen::Index b0, Eigen::Index l) {
          auto pb = OvSegment(p.data(), b0, l);
          pb = beta * pb + OvSegment(cr(r), b0, l) - beta * omega * OvSegment(cr(v), b0, l);
        });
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
