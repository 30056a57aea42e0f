#ifndef OV_VIZUZARO_OVLINGMRESSPARSESOLVERCORE_H
#define OV_VIZUZARO_OVLINGMRESSPARSESOLVERCORE_H

// Restarted GMRES(m) (solver type 3) with a Householder Krylov basis: each basis vector is the
// product of the reflectors applied to a unit vector, the Hessenberg matrix is reduced by Givens
// rotations as it grows, and |g[j]| estimates the residual after step j. Left preconditioning;
// the preconditioned loop confirms convergence with the true residual. GMRES always multiplies
// with the CSR matrix and never uses the host operator. Each solve runs restart cycles of up to
// m steps; between cycles the basis restarts from the true residual.

#include <limits>

#include "vizuzaro/ovlinitersparsesolver/ovlinitersparsesolvercore.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvLinGMRESSparseSolverCore : public OvLinIterSparseSolverCore<T, I> {
 public:
  using Core = OvLinIterSparseSolverCore<T, I>;
  using typename Core::Csr;
  using typename Core::Precond;
  using typename Core::Vec;
  using Dense = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>;
  using Column = Eigen::Matrix<T, Eigen::Dynamic, 1>;

  static constexpr int kRestartDefault = 30;
  static constexpr T kEpsilon = std::numeric_limits<T>::epsilon();

  explicit OvLinGMRESSparseSolverCore(Precond* precond = nullptr) : Core(precond) {}
  // The length is used as a 32-bit int and must be at least 1 as such.
  OvLinGMRESSparseSolverCore(Precond* precond, OvUInt64 restart) : Core(precond) {
    OV_CHECK(static_cast<int>(restart) > 0, "restartNumber > 0 && \"Invalid Negative Input!\"");
    m_restartNumber = static_cast<int>(restart);
  }
  OvLinGMRESSparseSolverCore(Precond* precond, int maxIter, int numThreads, int restart)
      : Core(precond, maxIter, numThreads) {
    OV_CHECK(restart > 0, "restartNumber > 0 && \"Invalid Negative Input!\"");
    m_restartNumber = restart;
  }

  OvLinSolverType GetSolverType() const override { return OvLinSolverType::GMRES; }

  // A length below 1 as a 32-bit int is ignored: it could not size the work arrays.
  void SetRestartNumber(OvUInt64 n) {
    const int m = static_cast<int>(n);
    if (m > 0) m_restartNumber = m;
  }
  int GetRestartNumber() const { return m_restartNumber; }
  T GetEstimateThreshold() const { return m_estimateThreshold; }
  T GetTrueThreshold() const { return m_trueThreshold; }

  // A matrix whose row count differs from the vector size is refused with 38 (iterations and
  // error unchanged), as the other kinds refuse it.
  int Iterate(const Csr& A, const Vec& b, Vec& x, OvUInt64& iterations, T& error) override {
    if (static_cast<size_t>(A.rows()) != Core::SizeOf(b)) return Core::Flag(OvStatus::SizeMismatch);
    Work w(*this, A);
    const OvUInt64 budget = iterations;
    const OvCsrOperator<T, I> op(A, Core::SizeOf(b));
    OV_CHECK(x.size() == b.size(), "The Matrix size does not match the vector size!");
    Vec r(Core::SizeOf(b));
    this->Residual(op, b, x, r);
    const T rNorm = OvNorm(r.vec());
    m_estimateThreshold = this->m_relTol * rNorm;
    const T divBound = this->m_divTol * rNorm;
    if (m_estimateThreshold >= rNorm || w.m < 1) return Core::Finish(OvStatus::Success, 0, rNorm, iterations, error);
    w.g(0) = -w.Reflect(r.vec(), 0);

    Run run{0, rNorm};
    Vec z(w.N), y(w.N);
    for (;;) {
      const CycleEnd end = PlainCycle(w, op, x, z, y, divBound, budget, run);
      if (end == CycleEnd::Diverged) return Core::Finish(Core::Flag(OvStatus::Diverged), run.count, run.est, iterations, error);
      if (end == CycleEnd::Done) break;
      // restart from the true residual of the updated x
      w.Clear();
      this->Residual(op, b, x, r);
      w.g(0) = -w.Reflect(r.vec(), 0);
      Step(run);
    }
    return Core::Finish(OvStatus::Success, run.count, run.est, iterations, error);
  }

  int IteratePrecond(const Csr& A, const Vec& b, Vec& x, Precond* M, OvUInt64& iterations, T& error) override {
    if (static_cast<size_t>(A.rows()) != Core::SizeOf(b)) return Core::Flag(OvStatus::SizeMismatch);
    Work w(*this, A);
    const OvUInt64 budget = iterations;
    if (error < kEpsilon) {
      OvPrint() << "Warning, input tolerance is way to small. New [tol] = " << kEpsilon << std::endl;
      error = kEpsilon;
    }
    const size_t n = Core::SizeOf(b);
    const OvCsrOperator<T, I> op(A, n);
    OV_CHECK(x.size() == b.size(), "The Matrix size does not match the vector size!");
    const OvPrecondInverseOperator<T, I> inverse(M, n);
    Vec r(n), z0(n);
    this->Residual(op, b, x, r);
    const T bNorm = b.vec().norm();
    const T rNorm = OvNorm(r.vec());
    int code = inverse.Solve(r, z0);
    if (code >= OvStatus::FirstError) return Core::Abort(code, 0, rNorm, iterations, error);
    const T zNorm = OvNorm(z0.vec());
    const T divBound = this->m_divTol * zNorm;
    m_estimateThreshold = m_trueThreshold = std::sqrt(this->StopThreshold(bNorm * bNorm, this->m_tolCriteria));
    if (m_estimateThreshold >= rNorm) return Core::Finish(OvStatus::Success, 0, rNorm, iterations, error);
    w.g(0) = -w.Reflect(z0.vec(), 0);
    if (w.m < 1) return Core::Finish(OvStatus::Success, 0, zNorm, iterations, error);

    Run run{0, zNorm};
    Vec z(w.N), y(w.N), xt(n), rt(n);
    for (;;) {
      const CycleEnd end = PrecondCycle(w, op, inverse, b, x, z, y, xt, rt, divBound, budget, run);
      if (end == CycleEnd::PrecondFailed) return Core::Abort(inverse.status(), run.count, run.est, iterations, error);
      if (end == CycleEnd::Diverged) return Core::Finish(Core::Flag(OvStatus::Diverged), run.count, run.est, iterations, error);
      if (end == CycleEnd::Done) break;
      // restart from the preconditioned true residual of the updated x
      w.Clear();
      this->Residual(op, b, x, r);
      code = inverse.Solve(r, z0);
      if (code >= OvStatus::FirstError) return Core::Abort(code, run.count, run.est, iterations, error);
      w.g(0) = -w.Reflect(z0.vec(), 0);
      Step(run);
    }
    return Core::Finish(OvStatus::Success, run.count, run.est, iterations, error);
  }

 private:
  // Work storage of one call: W holds the reflector tails below the diagonal and R on and above
  // it, d the reflectors' leading entries, g the rotated right-hand side, c and s the rotations.
  struct Work {
    int N;
    int m;
    T tiny;
    Dense W;
    Column d, g, c, s;
    OvBlockKernel kernel = OvBestBlockKernel<T>();  // the fused passes' code (the same bits in every kind)

    Work(const OvLinGMRESSparseSolverCore& core, const Csr& A) : N(A.rows()), tiny(core.m_tiny) {
      m = core.m_restartNumber;
      if (m > N) {
        OvPrint() << "Restart Number is bigger than Matrix Dimension!" << std::endl;
        m = N;
      }
      const int width = std::max(m, 0) + 1;
      W = Dense::Zero(N, width);
      d = Column::Zero(width);
      g = Column::Zero(width);
      c = Column::Zero(std::max(N, 1));
      s = Column::Zero(std::max(N, 1));
    }

    // A cycle writes every entry of W it reads before it reads it (a reflector's tail when the
    // reflector is built, d marking the reflectors built; R's column at its step), so W keeps
    // the previous cycle's values.
    void Clear() {
      d.setZero();
      g.setZero();
    }

    // Builds the reflector P_k that maps v[k..] onto -beta e_k and returns beta. Without a
    // reflector (last row, or v[k..] = 0) P_k is the identity and beta = -v[k].
    T Reflect(const Column& v, int k) { return Reflect(v, k, OvNorm(v.data() + k, N - k), nullptr); }
    // The same with |v[k..]| known (only whether it is 0 matters), and |v[k + 1..]|^2 where
    // sigma2Known gives it as OvSquaredNorm takes it; with tailDot, also the dot product of the
    // new reflector's tail with v's (the one P_k applied to v takes), in the pass that writes it.
    T Reflect(const Column& v, int k, T tailNorm, T* tailDot, const T* sigma2Known = nullptr) {
      if (k == N - 1 || tailNorm == 0) {
        d(k) = 0;
        return -v(k);
      }
      const T a = v(k);
      const T sigma2 = sigma2Known ? *sigma2Known : OvSquaredNorm(v.data() + k + 1, N - k - 1);
      T beta = std::sqrt(a * a + sigma2);
      if (a < 0) beta = -beta;
      const T h = std::sqrt(2 * (a * a + sigma2 + beta * a));
      const T* vt = v.data() + k + 1;
      T* wt = W.col(k).data() + k + 1;
      if (tailDot)
        *tailDot = OvBlockedSum<T>(N - k - 1, [&](Eigen::Index b0, Eigen::Index l) {
          OvSegment(wt, b0, l) = OvSegment(vt, b0, l) / h;
          return OvSegment(static_cast<const T*>(wt), b0, l).dot(OvSegment(vt, b0, l));
        });
      else
        OvForBlocks(N - k - 1,
                    [&](Eigen::Index b0, Eigen::Index l) { OvSegment(wt, b0, l) = OvSegment(vt, b0, l) / h; });
      d(k) = (a + beta) / h;
      return beta;
    }

    // z = P_k z for k = first, first + step, ..., last (step 1 or -1). Each reflector's update
    // of z shares one pass over z with the next reflector's dot product, block by block (the
    // dot's blocks, each updated before its partial is taken); the values are those of one
    // reflector at a time, bit for bit. With `unit`, z is e_first on entry, of which only
    // z[0..first] is stored: the first pass writes the tail instead of updating it (the values
    // of a zero tail updated). Where the last reflector's tail starts at `squaresAt`, its pass
    // also takes |z[squaresAt + 1..]|^2 (in the blocks of that range, as OvSquaredNorm takes it)
    // into *squares, and the call returns true.
    bool ApplyReflectors(int first, int last, int step, Column& z, bool unit = false, int squaresAt = -1,
                         T* squares = nullptr) const {
      const int end = last + step;
      const auto nextOf = [&](int i) {
        while (i != end && d(i) == 0) i += step;
        return i;
      };
      int k = nextOf(first);
      if (unit && k != first) {  // P_first is the identity: z = e_first in full
        T* tail = z.data() + first + 1;
        OvForBlocks(N - first - 1, [&](Eigen::Index b0, Eigen::Index l) { OvSegment(tail, b0, l).setZero(); });
        unit = false;
      }
      if (k == end) return false;
      int next = nextOf(k + step);
      T t;
      bool assign = unit;  // this pass writes z[k + 1..] rather than updating it
      if (unit) {
        t = Coefficient(k, z, 0);  // z's tail is zero, and so is its dot with the reflector's
      } else {
        const T* wk = W.col(k).data() + k + 1;
        T* zt = z.data() + k + 1;
        const T* wa = next == end ? nullptr : W.col(next).data() + k + 1;  // the next pass's new reflector
        t = Coefficient(k, z, OvBlockedSum<T>(N - k - 1, [&](Eigen::Index b0, Eigen::Index l) {
                          return OvUpdateDot<false, false>(kernel, zt + b0, static_cast<const T*>(nullptr), T(0),
                                                           wk + b0, l, l, wa == nullptr ? wa : wa + b0);
                        }));
      }
      // z[p] - t w[p], or 0 - t w[p] where the pass writes the tail
      const auto updated = [&](T zp, T tw) { return (assign ? T(0) : zp) - tw; };
      for (;;) {
        z(k) -= d(k) * t;
        const T* wk = W.col(k).data() + k + 1;  // reflector k's tail, from position k + 1
        T* zt = z.data() + k + 1;
        if (next == end) {
          if (k + 1 == squaresAt) {
            *squares = 0;
            if (k + 1 < N) {
              zt[0] = updated(zt[0], t * wk[0]);
              *squares = OvBlockedSum<T>(N - k - 2, [&](Eigen::Index b0, Eigen::Index l) {
                return PassBlock<true>(assign, zt + 1 + b0, wk + 1 + b0, t, nullptr, l, 0, nullptr);
              });
            }
            return true;
          }
          OvForBlocks(N - k - 1, [&](Eigen::Index b0, Eigen::Index l) {
            if (assign) OvSegment(zt, b0, l).setZero();
            OvSegment(zt, b0, l) -= t * OvSegment(wk, b0, l);
          });
          return false;
        }
        // Positions up to the next reflector's leading one first (in ascending order), then the
        // rest of k's update inside the passes over the next one's tail.
        const int from = std::max(k + 1, next + 1);
        for (int p = k + 1; p < from; ++p) z(p) = updated(z(p), t * wk[p - k - 1]);
        const T* wn = W.col(next).data() + next + 1;
        T* zn = z.data() + next + 1;
        const Eigen::Index shift = next - k;         // zn[i] is zt[i + shift]
        const Eigen::Index start = from - next - 1;  // k updates zn from zn[start] on
        const int after = nextOf(next + step);
        const T* wa = after == end ? nullptr : W.col(after).data() + next + 1;  // the next pass's new reflector
        const T dot = OvBlockedSum<T>(N - next - 1, [&](Eigen::Index b0, Eigen::Index l) {
          return PassBlock<false>(assign, zn + b0, wk + shift + b0, t, wn + b0, l, std::max<Eigen::Index>(start - b0, 0),
                                  wa == nullptr ? wa : wa + b0);
        });
        assign = false;
        k = next;
        next = after;
        t = Coefficient(k, z, dot);
      }
    }
    // One block of an updating pass (OvUpdateDot), in its writing form where `assign`.
    template <bool Squares>
    T PassBlock(bool assign, T* z, const T* w, T t, const T* q, Eigen::Index n, Eigen::Index from,
                const T* ahead) const {
      return assign ? OvUpdateDot<true, Squares, T, true>(kernel, z, w, t, q, n, from, ahead)
                    : OvUpdateDot<true, Squares, T, false>(kernel, z, w, t, q, n, from, ahead);
    }
    // 2 (d_k z_k + w_k . z_tail), the multiple of reflector k's vector that P_k takes off z.
    T Coefficient(int k, const Column& z, T tailDot) const { return 2 * (d(k) * z(k) + tailDot); }

    // z = P_0 P_1 ... P_k e_k, the k-th basis vector (the first reflector's pass writes z[k + 1..]).
    void BasisVector(int k, Column& z) const {
      std::fill(z.data(), z.data() + k, T(0));
      z(k) = 1;
      ApplyReflectors(k, 0, -1, z, true);
    }

    // Turns w = A v_(j-1) (or M^-1 A v_(j-1)) into column j-1 of R and rotates g; returns the
    // residual estimate |g[j]|.
    T NewColumn(int j, Column& z) {
      T squares = 0;  // |z[j + 1..]|^2, from the last reflector's pass when its tail starts at j
      const bool taken = j > 0 && ApplyReflectors(0, j - 1, 1, z, false, j, &squares);
      if (j < N) {
        using std::sqrt;
        const T tailNorm = taken ? sqrt(z(j) * z(j) + squares) : OvNorm(z.data() + j, N - j);
        if (tailNorm > tiny) {
          T tailDot = 0;
          (void)Reflect(z, j, tailNorm, &tailDot, taken ? &squares : nullptr);
          // z = P_j z, of which only z[0..j] is read from here on: the tail's update is left out
          if (d(j) != 0) z(j) -= d(j) * Coefficient(j, z, tailDot);
        }
      }
      for (int i = 0; i < j - 1; ++i) Rotate(i, z(i), z(i + 1));
      if (j < N) {
        // A vanishing subdiagonal needs no rotation: the identity keeps later columns intact.
        if (std::abs(z(j)) > tiny)
          MakeRotation(j - 1, z(j - 1), z(j));
        else
          c(j - 1) = 1, s(j - 1) = 0;
        Rotate(j - 1, z(j - 1), z(j));
        Rotate(j - 1, g(j - 1), g(j));
      }
      W.col(j - 1).head(j) = z.head(j);
      return std::abs(g(j));
    }

    void MakeRotation(int i, T a, T b) {
      if (std::abs(b) < tiny) {
        c(i) = 1;
        s(i) = 0;
      } else if (std::abs(a) < tiny) {
        c(i) = 0;
        s(i) = 1;
      } else if (std::abs(b) >= std::abs(a)) {
        const T t = a / b;
        s(i) = 1 / std::sqrt(1 + t * t);
        c(i) = t * s(i);
      } else {
        const T t = b / a;
        c(i) = 1 / std::sqrt(1 + t * t);
        s(i) = t * c(i);
      }
    }

    void Rotate(int i, T& a, T& b) const {
      const T ai = a, bi = b;
      a = c(i) * ai + s(i) * bi;
      b = c(i) * bi - s(i) * ai;
    }

    // x = x + sum of y_i v_i, y from the triangular system R y = g over the first k steps. A
    // diagonal of R below the guard leaves its y_i as g gives it.
    void UpdateSolution(int k, Column& x) const {
      Column y = g.head(k);
      for (int i = k - 1; i >= 0; --i) {
        const T rii = W(i, i);
        if (std::abs(rii) < tiny) {
          (void)OvErrCheck::GetInstance();
          continue;
        }
        T sum = y(i);
        for (int l = i + 1; l < k; ++l) sum -= W(i, l) * y(l);
        y(i) = sum / rii;
      }
      // z = P_0 (y_0 e_0 + P_1 (y_1 e_1 + ... P_(k-1) y_(k-1) e_(k-1))): P_i changes only z[i..],
      // so every y_i can go in first, and the reflectors then share passes.
      Column z = Column::Zero(N);
      for (int i = k - 1; i >= 0; --i) z(i) += y(i);
      if (k > 0) ApplyReflectors(k - 1, 0, -1, z);
      const T* zp = z.data();
      T* xp = x.data();
      OvForBlocks(N, [&](Eigen::Index b0, Eigen::Index l) { OvSegment(xp, b0, l) += OvSegment(zp, b0, l); });
    }
  };


  // The running figures of one solve: the steps taken and the latest residual estimate.
  struct Run {
    OvUInt64 count;
    T est;
  };
  // How a restart cycle ends: at its full length (restart), converged or out of budget (done),
  // above the divergence bound, or on a failed preconditioner solve.
  enum class CycleEnd { Restart, Done, Diverged, PrecondFailed };

  // One step counted, and its line when printing.
  void Step(Run& run) const {
    ++run.count;
    PrintStep(run.count, run.est);
  }

  // Up to m steps of the unpreconditioned cycle: stops on the estimate reaching the threshold or
  // on the budget, updating x at the end of the cycle either way.
  CycleEnd PlainCycle(Work& w, const OvCsrOperator<T, I>& op, Vec& x, Vec& z, Vec& y, T divBound, OvUInt64 budget,
                      Run& run) {
    for (int j = 1; j <= w.m; ++j) {
      w.BasisVector(j - 1, z.vec());
      const T zNorm = OvNorm(z.vec());
      T* zp = z.data();
      OvForBlocks(z.vec().size(), [&](Eigen::Index b0, Eigen::Index l) { OvSegment(zp, b0, l) /= zNorm; });
      this->Product(op, z, y);
      run.est = w.NewColumn(j, y.vec());
      if (OvConvergenceMonitor<T>::Diverged(run.est, divBound)) return CycleEnd::Diverged;
      const bool done = run.est <= m_estimateThreshold || run.count >= budget;
      if (j == w.m || done) {
        w.UpdateSolution(j, x.vec());
        if (done) return CycleEnd::Done;
        return CycleEnd::Restart;
      }
      Step(run);
    }
    return CycleEnd::Restart;
  }

  // Up to m steps of the left-preconditioned cycle. An estimate at the threshold is confirmed by
  // the true residual of a trial solution (otherwise the estimate's threshold is lowered); the
  // first step of a solve never ends it; a spent budget ends it with the true residual.
  CycleEnd PrecondCycle(Work& w, const OvCsrOperator<T, I>& op, const OvPrecondInverseOperator<T, I>& inverse,
                        const Vec& b, Vec& x, Vec& z, Vec& y, Vec& xt, Vec& rt, T divBound, OvUInt64 budget,
                        Run& run) {
    for (int j = 1; j <= w.m; ++j) {
      w.BasisVector(j - 1, z.vec());
      this->Product(op, z, y);
      if (inverse.Solve(y, z) >= OvStatus::FirstError) return CycleEnd::PrecondFailed;
      run.est = w.NewColumn(j, z.vec());
      if (OvConvergenceMonitor<T>::Diverged(run.est, divBound)) return CycleEnd::Diverged;
      bool done = false;
      if (run.est <= m_estimateThreshold && run.count >= 1 && run.count <= budget) {
        OvCopy(static_cast<const T*>(x.data()), xt.data(), static_cast<Eigen::Index>(x.size()));
        w.UpdateSolution(j, xt.vec());
        this->Residual(op, b, xt, rt);
        const T tr = OvNorm(rt.vec());
        if (tr < m_trueThreshold) {
          run.est = tr;
          done = true;
        } else {
          m_estimateThreshold *= T(0.125);
        }
      } else if (run.est <= m_estimateThreshold && run.count == 0) {
        // the first step of a solve never ends it
      } else if (run.count > budget || (run.est > m_estimateThreshold && run.count >= budget)) {
        this->Residual(op, b, x, rt);
        run.est = OvNorm(rt.vec());
        done = true;
      }
      if (j == w.m || done) {
        w.UpdateSolution(j, x.vec());
        if (!done) return CycleEnd::Restart;
        this->Residual(op, b, x, rt);
        run.est = OvNorm(rt.vec());
        return CycleEnd::Done;
      }
      Step(run);
    }
    return CycleEnd::Restart;
  }

  void PrintStep(OvUInt64 count, T est) const {
    if (this->m_print) OvPrint() << "iteration=   " << count << "   error=  " << est << std::endl;
  }

  int m_restartNumber = kRestartDefault;
  T m_estimateThreshold = 0;
  T m_trueThreshold = 0;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
