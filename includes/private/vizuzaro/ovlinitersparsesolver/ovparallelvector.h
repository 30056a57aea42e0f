#ifndef OV_VIZUZARO_OVPARALLELVECTOR_H
#define OV_VIZUZARO_OVPARALLELVECTOR_H

// Deterministic parallel vector kernels of the Krylov loops. A vector of n values is cut into
// blocks of kOvVectorBlock values counted from its first value, whatever the thread count. A
// reduction computes each block's partial with Eigen's own reduction on that segment, shares the
// blocks among the threads and adds the partials one after the other in block order; so the
// result depends on n only, never on the thread count or on whether the blocks ran in parallel,
// and for n <= kOvVectorBlock it is exactly Eigen's result on the whole vector. Elementwise
// updates run on the same blocks (each value is computed alone, so any split gives the same
// bits); a fused kernel updates a block and takes its partial while the block is in cache.
//
// The team is OpenMP's current team size (a solve sets it from the solver's thread count before
// it runs). Small vectors, one thread, and calls from inside a parallel region run serially.
// The block functions must not throw: they run inside the parallel region.

#include <omp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "ovruntime/ovdeviceinfo.h"
#include "platform/oveigen.h"

namespace ORVANE {
namespace Matrix {

// The block length of every reduction (fixed: the summation order must not depend on threads).
constexpr Eigen::Index kOvVectorBlock = 4096;
// Vectors of fewer blocks than this run serially: a parallel region would cost more than it saves.
constexpr Eigen::Index kOvVectorParallelBlocks = 4;
// The same under a passive wait policy (OMP_WAIT_POLICY=passive): the team's threads sleep
// between regions and each region wakes them, which costs tens of microseconds or more on a
// busy machine, as much as a serial pass over a vector of some 100 000 values.
constexpr Eigen::Index kOvVectorParallelBlocksPassive = 64;

// Whether the OpenMP runtime was told to let idle threads sleep at once.
inline bool OvPassiveWaitPolicy() {
  static const bool passive = [] {
    const char* v = std::getenv("OMP_WAIT_POLICY");
    if (v == nullptr) return false;
    std::string s(v);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s == "passive";
  }();
  return passive;
}

// The team size the kernels use for a vector of n values: 1 when it is not worth a region.
inline int OvVectorThreads(Eigen::Index n) {
  if (omp_in_parallel()) return 1;
  const Eigen::Index blocks = (n + kOvVectorBlock - 1) / kOvVectorBlock;
  if (blocks < (OvPassiveWaitPolicy() ? kOvVectorParallelBlocksPassive : kOvVectorParallelBlocks)) return 1;
  const int t = omp_get_max_threads();
  return t > 1 ? t : 1;
}

// How blocks go to the threads: in equal contiguous shares (the same thread keeps the same part
// of every vector from one kernel to the next), or one at a time to whichever thread is free
// (for work whose cost varies, or on a machine shared with other work). Results are the same.
enum class OvBlockSchedule { Static, Dynamic };

// Calls f(begin, length) once for every block of [0, n), in parallel when worthwhile (or on
// `team` threads where team > 0: for work per block well above a vector pass).
template <OvBlockSchedule Schedule = OvBlockSchedule::Static, class F>
void OvForBlocks(Eigen::Index n, F&& f, int team = 0) {
  if (n <= 0) return;
  const Eigen::Index blocks = (n + kOvVectorBlock - 1) / kOvVectorBlock;
  const int threads = team > 0 ? team : OvVectorThreads(n);
  if (threads <= 1) {
    for (Eigen::Index k = 0; k < blocks; ++k) {
      const Eigen::Index begin = k * kOvVectorBlock;
      f(begin, std::min(kOvVectorBlock, n - begin));
    }
    return;
  }
  if (Schedule == OvBlockSchedule::Dynamic) {
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (Eigen::Index k = 0; k < blocks; ++k) {
      const Eigen::Index begin = k * kOvVectorBlock;
      f(begin, std::min(kOvVectorBlock, n - begin));
    }
    return;
  }
#pragma omp parallel for schedule(static) num_threads(threads)
  for (Eigen::Index k = 0; k < blocks; ++k) {
    const Eigen::Index begin = k * kOvVectorBlock;
    f(begin, std::min(kOvVectorBlock, n - begin));
  }
}

// K sums at once: partial(begin, length) returns the K partials of one block; the result is, per
// component, partial of block 0 + partial of block 1 + ... in that order (0 for n = 0).
template <class T, int K, OvBlockSchedule Schedule = OvBlockSchedule::Static, class F>
std::array<T, K> OvBlockedSums(Eigen::Index n, F&& partial, int team = 0) {
  std::array<T, K> sum{};
  if (n <= 0) return sum;
  if (n <= kOvVectorBlock) return partial(Eigen::Index(0), n);
  const Eigen::Index blocks = (n + kOvVectorBlock - 1) / kOvVectorBlock;
  std::vector<std::array<T, K>> partials(static_cast<size_t>(blocks));
  OvForBlocks<Schedule>(
      n, [&](Eigen::Index begin, Eigen::Index length) { partials[static_cast<size_t>(begin / kOvVectorBlock)] = partial(begin, length); },
      team);
  sum = partials[0];
  for (size_t k = 1; k < partials.size(); ++k)
    for (int c = 0; c < K; ++c) sum[c] += partials[k][c];
  return sum;
}

// One sum: partial(begin, length) returns the block's partial.
template <class T, OvBlockSchedule Schedule = OvBlockSchedule::Static, class F>
T OvBlockedSum(Eigen::Index n, F&& partial, int team = 0) {
  return OvBlockedSums<T, 1, Schedule>(
      n, [&](Eigen::Index begin, Eigen::Index length) { return std::array<T, 1>{partial(begin, length)}; }, team)[0];
}

// The segment [begin, begin + length) of a raw array as an Eigen vector.
template <class T>
Eigen::Map<const Eigen::Matrix<T, Eigen::Dynamic, 1>> OvSegment(const T* v, Eigen::Index begin, Eigen::Index length) {
  return Eigen::Map<const Eigen::Matrix<T, Eigen::Dynamic, 1>>(v + begin, length);
}
template <class T>
Eigen::Map<Eigen::Matrix<T, Eigen::Dynamic, 1>> OvSegment(T* v, Eigen::Index begin, Eigen::Index length) {
  return Eigen::Map<Eigen::Matrix<T, Eigen::Dynamic, 1>>(v + begin, length);
}

// Fused block kernels: z[i] -= t w[i] for from <= i < n (with Update), then the block's partial,
// the sum over [0, n) of q[i] z[i] (or of z[i]^2 with Squares). With Assign, z[from..n) is taken
// as zero and not read: z[i] = 0 - t w[i], the bits that a zeroed z and the update give.
// `Eigen` computes them as Eigen's expressions do, an update and then a sum. Where Eigen sums
// doubles in two-value packets (SSE2, NEON), the lane kernels take every product in its order
// in one loop over the block: four running lanes from the block's first value (in two
// two-value registers, or in one AVX register), lanes 0 + 2 and 1 + 3, a last pair, the two
// halves, a last odd value. So every kind gives the same bits.
enum class OvBlockKernel { Eigen, Lanes, Avx };

#if defined(__GNUC__) && !defined(EIGEN_DONT_VECTORIZE) && EIGEN_UNALIGNED_VECTORIZE
#define OV_LANE_KERNELS 1
#if defined(__x86_64__) || defined(__i386__)
#define OV_LANE_KERNELS_AVX 1
#endif
#endif

namespace detail {

#ifdef OV_LANE_KERNELS
template <int W>
struct OvLanes;
template <>
struct OvLanes<2> {
  typedef double type __attribute__((vector_size(16)));
};
template <>
struct OvLanes<4> {
  typedef double type __attribute__((vector_size(32)));
};

// W values to a register: 2 (the four lanes in two registers) or 4 (in one). The summed vector
// is asked for kReadAhead values ahead of the loop (it mostly comes from memory, the updated one
// from the cache), and `ahead`, where given, at the loop's place: the vector a later pass reads.
constexpr Eigen::Index kReadAhead = 512;
template <int W, bool Update, bool Squares, bool Assign>
__attribute__((always_inline)) inline double OvUpdateDotLanes(double* z, const double* w, double t, const double* q,
                                                              Eigen::Index n, Eigen::Index from, const double* ahead) {
  using V = typename OvLanes<W>::type;
  constexpr int K = 4 / W;
  const auto product = [&](Eigen::Index i) -> double {
    double zi;
    if (Update && i >= from) {
      zi = (Assign ? 0.0 : z[i]) - t * w[i];
      z[i] = zi;
    } else {
      zi = z[i];
    }
    return (Squares ? zi : q[i]) * zi;
  };
  if (n < 4) {  // Eigen: one packet and a last value, or a single value
    if (n == 1) return product(0);
    double r = product(0);
    r += product(1);
    if (n == 3) r += product(2);
    return r;
  }
  V tv;
  for (int i = 0; i < W; ++i) tv[i] = t;
  // the products of the four values from c, in K registers
  const auto group = [&](Eigen::Index c, V* p) {
    if (Update && c < from) {  // the values before `from` are not updated: one at a time
      for (int i = 0; i < 4; ++i) p[i / W][i % W] = product(c + i);
      return;
    }
    for (int h = 0; h < K; ++h) {
      V zv = {};
      if (!(Update && Assign)) std::memcpy(&zv, z + c + h * W, sizeof zv);
      if (Update) {
        V wv;
        std::memcpy(&wv, w + c + h * W, sizeof wv);
        zv = zv - tv * wv;
        std::memcpy(z + c + h * W, &zv, sizeof zv);
      }
      if (Squares) {
        p[h] = zv * zv;
      } else {
        V qv;
        std::memcpy(&qv, q + c + h * W, sizeof qv);
        p[h] = qv * zv;
      }
    }
  };
  const Eigen::Index e2 = n / 4 * 4;
  V acc[K] = {}, p[K] = {};
  group(0, acc);
  for (Eigen::Index c = 4; c < e2; c += 4) {
    if ((c & 7) == 0) {  // once a cache line
      if (c + kReadAhead < n) __builtin_prefetch((Squares ? z : q) + c + kReadAhead);
      if (ahead != nullptr) __builtin_prefetch(ahead + c);
    }
    group(c, p);
    for (int h = 0; h < K; ++h) acc[h] += p[h];
  }
  double r0 = acc[0][0] + acc[K - 1][W - 2], r1 = acc[0][1] + acc[K - 1][W - 1];
  if (n - e2 >= 2) {
    r0 += product(e2);
    r1 += product(e2 + 1);
  }
  double r = r0 + r1;
  if (n & 1) r += product(n - 1);
  return r;
}

template <bool Update, bool Squares, bool Assign>
__attribute__((flatten)) inline double OvUpdateDotLanes2(double* z, const double* w, double t, const double* q,
                                                         Eigen::Index n, Eigen::Index from, const double* ahead) {
  return OvUpdateDotLanes<2, Update, Squares, Assign>(z, w, t, q, n, from, ahead);
}
#ifdef OV_LANE_KERNELS_AVX
template <bool Update, bool Squares, bool Assign>
__attribute__((target("avx"), flatten)) inline double OvUpdateDotLanes4(double* z, const double* w, double t,
                                                                        const double* q, Eigen::Index n,
                                                                        Eigen::Index from, const double* ahead) {
  return OvUpdateDotLanes<4, Update, Squares, Assign>(z, w, t, q, n, from, ahead);
}
#endif
#endif

}  // namespace detail

// Whether the lane kernels reproduce Eigen's sums of T in this build.
template <class T>
constexpr bool OvLaneKernelsMatchEigen() {
#ifdef OV_LANE_KERNELS
  return std::is_same_v<T, double> && Eigen::internal::packet_traits<double>::Vectorizable &&
         Eigen::internal::packet_traits<double>::size == 2;
#else
  return false;
#endif
}

// The kinds this build and processor offer for T.
template <class T>
bool OvBlockKernelOffered(OvBlockKernel kind) {
  if (kind == OvBlockKernel::Eigen) return true;
  if (!OvLaneKernelsMatchEigen<T>()) return false;
  if (kind == OvBlockKernel::Lanes) return true;
#ifdef OV_LANE_KERNELS_AVX
  return OvHostRunsAvx();
#else
  return false;
#endif
}

// The fastest kind offered for T.
template <class T>
OvBlockKernel OvBestBlockKernel() {
  if (OvBlockKernelOffered<T>(OvBlockKernel::Avx)) return OvBlockKernel::Avx;
  if (OvBlockKernelOffered<T>(OvBlockKernel::Lanes)) return OvBlockKernel::Lanes;
  return OvBlockKernel::Eigen;
}

// One block of a fused pass (see OvBlockKernel); `kind` must be offered for T. `ahead` (n values,
// or null) is read ahead for a later pass where the lane kernels run.
template <bool Update, bool Squares, class T, bool Assign = false>
T OvUpdateDot(OvBlockKernel kind, T* z, const T* w, T t, const T* q, Eigen::Index n, Eigen::Index from,
              const T* ahead = nullptr) {
  static_assert(Update || !Assign, "Assign is a form of the update");
  if constexpr (OvLaneKernelsMatchEigen<T>()) {
#ifdef OV_LANE_KERNELS_AVX
    if (kind == OvBlockKernel::Avx) return detail::OvUpdateDotLanes4<Update, Squares, Assign>(z, w, t, q, n, from, ahead);
#endif
#ifdef OV_LANE_KERNELS
    if (kind == OvBlockKernel::Lanes) return detail::OvUpdateDotLanes2<Update, Squares, Assign>(z, w, t, q, n, from, ahead);
#endif
  }
  (void)kind;
  (void)ahead;
  if constexpr (Update) {
    if (from < n) {
      if constexpr (Assign) OvSegment(z, from, n - from).setZero();
      OvSegment(z, from, n - from) -= t * OvSegment(w, from, n - from);
    }
  }
  const auto zs = OvSegment(static_cast<const T*>(z), 0, n);
  if constexpr (Squares)
    return zs.squaredNorm();
  else
    return OvSegment(q, 0, n).dot(zs);
}

// a . b over n values.
template <class T>
T OvDot(const T* a, const T* b, Eigen::Index n) {
  return OvBlockedSum<T>(n, [&](Eigen::Index s, Eigen::Index l) { return OvSegment(a, s, l).dot(OvSegment(b, s, l)); });
}

// a . a over n values.
template <class T>
T OvSquaredNorm(const T* a, Eigen::Index n) {
  return OvBlockedSum<T>(n, [&](Eigen::Index s, Eigen::Index l) { return OvSegment(a, s, l).squaredNorm(); });
}

// sqrt(a . a), as Eigen's norm takes it.
template <class T>
T OvNorm(const T* a, Eigen::Index n) {
  using std::sqrt;
  return sqrt(OvSquaredNorm(a, n));
}

// The same on Eigen vectors (and segments or columns of them: any expression with data()).
template <class A, class B>
typename A::Scalar OvDot(const A& a, const B& b) {
  return OvDot(a.data(), b.data(), a.size());
}
template <class A>
typename A::Scalar OvSquaredNorm(const A& a) {
  return OvSquaredNorm(a.data(), a.size());
}
template <class A>
typename A::Scalar OvNorm(const A& a) {
  return OvNorm(a.data(), a.size());
}

// y = a x + y.
template <class T>
void OvAxpy(T a, const T* x, T* y, Eigen::Index n) {
  OvForBlocks(n, [&](Eigen::Index s, Eigen::Index l) { OvSegment(y, s, l) += a * OvSegment(x, s, l); });
}

// y = x.
template <class T>
void OvCopy(const T* x, T* y, Eigen::Index n) {
  OvForBlocks(n, [&](Eigen::Index s, Eigen::Index l) { OvSegment(y, s, l) = OvSegment(x, s, l); });
}

// y = a y.
template <class T>
void OvScale(T a, T* y, Eigen::Index n) {
  OvForBlocks(n, [&](Eigen::Index s, Eigen::Index l) { OvSegment(y, s, l) *= a; });
}

}  // namespace Matrix
}  // namespace ORVANE

#endif
