// OvCsrSpmv and OvCsrSymUpperSpmv: variant choice from the feature record, the parallel row loop
// and the serial symmetric sweep. The row products themselves are in ovintrinmat/ovcsrmatcore.h.

#include <omp.h>

#include <algorithm>
#include <atomic>

#include "OvCsrSpmv.h"
#include "ovintrinmat/ovcsrmatcore.h"
#include "ovruntime/ovthreadpolicy.h"
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {
namespace {

// -1: choose from the feature record; otherwise the forced variant's number.
std::atomic<int> g_forcedVariant{-1};
std::atomic<int> g_forcedSymVariant{-1};

ovintrin::OvCsrVariant SpmvVariant(const CPUINFO& f) {
  const int forced = g_forcedVariant.load(std::memory_order_relaxed);
  if (forced >= 0) return static_cast<ovintrin::OvCsrVariant>(forced);
  return ovintrin::OvCsrChooseVariant(f.hasSSE2, f.hasAVX, f.hasFMA3, f.osAVX);
}

ovintrin::OvCsrSymVariant SymVariant(const CPUINFO& f) {
  const int forced = g_forcedSymVariant.load(std::memory_order_relaxed);
  if (forced >= 0) return static_cast<ovintrin::OvCsrSymVariant>(forced);
  return ovintrin::OvCsrSymChooseVariant(f.hasSSE2);
}

}  // namespace

bool OvCsrVariantSupported(ovintrin::OvCsrVariant variant) {
  __builtin_cpu_init();
  // libgcc reports AVX and FMA only when the operating system has enabled the AVX state.
  const bool sse2 = __builtin_cpu_supports("sse2");
  const bool avx = __builtin_cpu_supports("avx");
  const bool fma = avx && __builtin_cpu_supports("fma");
  switch (variant) {
    case ovintrin::OvCsrVariant::Scalar:
      return true;
    case ovintrin::OvCsrVariant::SSE2:
      return sse2;
    case ovintrin::OvCsrVariant::SSE2FMA:
      return sse2 && fma;
    case ovintrin::OvCsrVariant::AVX:
      return sse2 && avx;
    case ovintrin::OvCsrVariant::AVXFMA:
      return sse2 && avx && fma;
  }
  return false;
}

void OvCsrForceVariant(int variant) {
  OV_CHECK(variant >= -1 && variant < ovintrin::OvCsrVariantCount, "Invalid kernel variant");
  OV_CHECK(variant < 0 || OvCsrVariantSupported(static_cast<ovintrin::OvCsrVariant>(variant)),
           "The processor does not support this kernel variant");
  g_forcedVariant.store(variant, std::memory_order_relaxed);
}

void OvCsrSymForceVariant(int variant) {
  OV_CHECK(variant >= -1 && variant <= 1, "Invalid kernel variant");
  g_forcedSymVariant.store(variant, std::memory_order_relaxed);
}

}  // namespace Matrix
}  // namespace ORVANE

using ORVANE::Matrix::CPUINFO;

void OvCsrSpmv(const double* values, const int* rowStart, const int* colIndex, int n, int, int,
               const double* x, int b, double* y, const CPUINFO& features, int threads) {
  namespace ov = ORVANE::Matrix::ovintrin;
  const ov::OvCsrRowsFn rows = ov::OvCsrRowsFor(ORVANE::Matrix::SpmvVariant(features));
  // The team size stays in force after the call. It goes through the thread policy's one setter,
  // which first notes the OpenMP maximum the process started with, so a later policy fallback
  // is judged against that maximum and not against this call's count.
  ORVANE::Matrix::OvSetOmpNumThreads(threads);
  if (n < 1) return;
#pragma omp parallel
  {
    // A static schedule by hand: each thread one contiguous block of rows, the first n % team
    // threads one row more, so every thread gets the same number of rows (give or take one).
    const int team = omp_get_num_threads();
    const int t = omp_get_thread_num();
    const int chunk = n / team;
    const int extra = n % team;
    const int r0 = t * chunk + std::min(t, extra);
    const int r1 = r0 + chunk + (t < extra ? 1 : 0);
    rows(values, rowStart, colIndex, r0, r1, x, b, y);
  }
}

void OvCsrSymUpperSpmv(const double* values, const int* rowStart, const int* colIndex, int n, int,
                       int, const double* x, int inSize, int outSize, int b,
                       const CPUINFO& features, double* y) {
  namespace ov = ORVANE::Matrix::ovintrin;
  OV_CHECK(n == inSize && inSize == outSize, "Invalid input size");
  std::fill(y, y + std::max(outSize, 0), 0.0);
  if (ORVANE::Matrix::SymVariant(features) == ov::OvCsrSymVariant::SSE2) {
    for (int i = 0; i < n; ++i) ov::OvCsrSymUpperRowSse2(values, rowStart, colIndex, i, x, b, y);
  } else {
    for (int i = 0; i < n; ++i) ov::OvCsrSymUpperRowScalar(values, rowStart, colIndex, i, x, b, y);
  }
}
