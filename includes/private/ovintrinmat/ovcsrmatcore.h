#ifndef OV_OVINTRINMAT_OVCSRMATCORE_H
#define OV_OVINTRINMAT_OVCSRMATCORE_H

// Row products of the CSR matrix-vector kernels, one function per instruction set.
//
// Every variant fixes its own summation order (blocks, lanes, horizontal reduction), so a row's
// result is independent of the thread count. The library is built with -ffp-contract=off, so the
// compiler never fuses a multiply and an add on its own: only the FMA variants fuse, and only in
// their accumulator updates. Each SIMD function carries its own target attribute; the library is
// never compiled for a wider instruction set, and a caller takes a variant only after checking
// that the processor and the operating system support it (OvCsrChooseVariant).

#include <immintrin.h>

#include "OvTypes.h"

// Row products are forced inline into their variant's row-range function (same target), so the
// per-row call disappears from the loop.
#define OV_SIMD_INLINE inline __attribute__((always_inline))

namespace ORVANE {
namespace Matrix {
namespace ovintrin {

// The row-product variants of OvCsrSpmv.
enum class OvCsrVariant : int { Scalar = 0, SSE2 = 1, SSE2FMA = 2, AVX = 3, AVXFMA = 4 };
constexpr int OvCsrVariantCount = 5;

// The two variants of OvCsrSymUpperSpmv.
enum class OvCsrSymVariant : int { Scalar = 0, SSE2 = 1 };

// The variant OvCsrSpmv takes for a feature record. AVX and FMA instructions are VEX-encoded and
// fault unless the operating system has enabled the AVX register state, so those variants also
// need osAVX; without it the choice falls back to SSE2.
inline OvCsrVariant OvCsrChooseVariant(bool hasSSE2, bool hasAVX, bool hasFMA3, bool osAVX) {
  if (hasAVX && hasSSE2 && hasFMA3 && osAVX) return OvCsrVariant::AVXFMA;
  if (hasAVX && hasSSE2 && osAVX) return OvCsrVariant::AVX;
  if (!hasSSE2) return OvCsrVariant::Scalar;
  if (hasFMA3 && osAVX) return OvCsrVariant::SSE2FMA;
  return OvCsrVariant::SSE2;
}

inline OvCsrSymVariant OvCsrSymChooseVariant(bool hasSSE2) {
  return hasSSE2 ? OvCsrSymVariant::SSE2 : OvCsrSymVariant::Scalar;
}

// ---------------------------------------------------------------------------------------------
// Row products: y_i = sum over k < len of v[k] * x[c[k] - b], in the variant's order.

// Blocks of 4, then 2, then 1, all into one sum.
OV_SIMD_INLINE double OvCsrRowScalar(const double* v, const int* c, int len, const double* x,
                                     int b) {
  double s = 0.0;
  int k = 0;
  for (; k + 4 <= len; k += 4) {
    s += ((v[k] * x[c[k] - b] + v[k + 1] * x[c[k + 1] - b]) + v[k + 2] * x[c[k + 2] - b]) +
         v[k + 3] * x[c[k + 3] - b];
  }
  if (k + 2 <= len) {
    s += v[k] * x[c[k] - b] + v[k + 1] * x[c[k + 1] - b];
    k += 2;
  }
  if (k < len) s += v[k] * x[c[k] - b];
  return s;
}

// x gathered element by element: lane 0 takes c[0], lane 1 c[1].
__attribute__((target("sse2"))) OV_SIMD_INLINE __m128d OvGather2(const int* c, const double* x,
                                                                 int b) {
  return _mm_set_pd(x[c[1] - b], x[c[0] - b]);
}

__attribute__((target("avx"))) OV_SIMD_INLINE __m256d OvGather4(const int* c, const double* x,
                                                                int b) {
  return _mm256_set_pd(x[c[3] - b], x[c[2] - b], x[c[1] - b], x[c[0] - b]);
}

// Four 2-lane accumulators over blocks of 8; a0 += a2, a1 += a3; a 4-block into a0, a1;
// a0 += a1; a 2-block into a0; then (lane 1 + lane 0) + the leftover product.
__attribute__((target("sse2"))) OV_SIMD_INLINE double OvCsrRowSse2(const double* v, const int* c,
                                                                   int len, const double* x,
                                                                   int b) {
  __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd();
  __m128d a2 = _mm_setzero_pd(), a3 = _mm_setzero_pd();
  int k = 0;
  for (; k + 8 <= len; k += 8) {
    a0 = _mm_add_pd(a0, _mm_mul_pd(_mm_loadu_pd(v + k), OvGather2(c + k, x, b)));
    a1 = _mm_add_pd(a1, _mm_mul_pd(_mm_loadu_pd(v + k + 2), OvGather2(c + k + 2, x, b)));
    a2 = _mm_add_pd(a2, _mm_mul_pd(_mm_loadu_pd(v + k + 4), OvGather2(c + k + 4, x, b)));
    a3 = _mm_add_pd(a3, _mm_mul_pd(_mm_loadu_pd(v + k + 6), OvGather2(c + k + 6, x, b)));
  }
  a0 = _mm_add_pd(a0, a2);
  a1 = _mm_add_pd(a1, a3);
  for (; k + 4 <= len; k += 4) {
    a0 = _mm_add_pd(a0, _mm_mul_pd(_mm_loadu_pd(v + k), OvGather2(c + k, x, b)));
    a1 = _mm_add_pd(a1, _mm_mul_pd(_mm_loadu_pd(v + k + 2), OvGather2(c + k + 2, x, b)));
  }
  a0 = _mm_add_pd(a0, a1);
  if (k + 2 <= len) {
    a0 = _mm_add_pd(a0, _mm_mul_pd(_mm_loadu_pd(v + k), OvGather2(c + k, x, b)));
    k += 2;
  }
  double t = 0.0;
  if (k < len) t += v[k] * x[c[k] - b];
  return (_mm_cvtsd_f64(_mm_unpackhi_pd(a0, a0)) + _mm_cvtsd_f64(a0)) + t;
}

// The SSE2 order with every accumulator update fused (one rounding). FMA3 is VEX-encoded, so
// this function is compiled for the FMA (and thereby AVX) instruction set on 128-bit registers.
__attribute__((target("fma"))) OV_SIMD_INLINE double OvCsrRowSse2Fma(const double* v, const int* c,
                                                                     int len, const double* x,
                                                                     int b) {
  __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd();
  __m128d a2 = _mm_setzero_pd(), a3 = _mm_setzero_pd();
  int k = 0;
  for (; k + 8 <= len; k += 8) {
    a0 = _mm_fmadd_pd(_mm_loadu_pd(v + k), OvGather2(c + k, x, b), a0);
    a1 = _mm_fmadd_pd(_mm_loadu_pd(v + k + 2), OvGather2(c + k + 2, x, b), a1);
    a2 = _mm_fmadd_pd(_mm_loadu_pd(v + k + 4), OvGather2(c + k + 4, x, b), a2);
    a3 = _mm_fmadd_pd(_mm_loadu_pd(v + k + 6), OvGather2(c + k + 6, x, b), a3);
  }
  a0 = _mm_add_pd(a0, a2);
  a1 = _mm_add_pd(a1, a3);
  for (; k + 4 <= len; k += 4) {
    a0 = _mm_fmadd_pd(_mm_loadu_pd(v + k), OvGather2(c + k, x, b), a0);
    a1 = _mm_fmadd_pd(_mm_loadu_pd(v + k + 2), OvGather2(c + k + 2, x, b), a1);
  }
  a0 = _mm_add_pd(a0, a1);
  if (k + 2 <= len) {
    a0 = _mm_fmadd_pd(_mm_loadu_pd(v + k), OvGather2(c + k, x, b), a0);
    k += 2;
  }
  double t = 0.0;
  if (k < len) t += v[k] * x[c[k] - b];  // a separate multiply and add (no contraction)
  return (_mm_cvtsd_f64(_mm_unpackhi_pd(a0, a0)) + _mm_cvtsd_f64(a0)) + t;
}

// (lane 0 + lane 2) + (lane 1 + lane 3) of a 4-lane accumulator.
__attribute__((target("avx"))) OV_SIMD_INLINE double OvHorizontalSum4(__m256d a) {
  __m128d pair = _mm_add_pd(_mm256_castpd256_pd128(a), _mm256_extractf128_pd(a, 1));
  return _mm_cvtsd_f64(pair) + _mm_cvtsd_f64(_mm_unpackhi_pd(pair, pair));
}

// Four 4-lane accumulators over blocks of 16; a0 += a2, a1 += a3; an 8-block into a0, a1;
// a0 += a1; a 4-block into a0; then the horizontal sum + the at most three leftover products.
__attribute__((target("avx"))) OV_SIMD_INLINE double OvCsrRowAvx(const double* v, const int* c,
                                                                 int len, const double* x, int b) {
  __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd();
  __m256d a2 = _mm256_setzero_pd(), a3 = _mm256_setzero_pd();
  int k = 0;
  for (; k + 16 <= len; k += 16) {
    a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_loadu_pd(v + k), OvGather4(c + k, x, b)));
    a1 = _mm256_add_pd(a1, _mm256_mul_pd(_mm256_loadu_pd(v + k + 4), OvGather4(c + k + 4, x, b)));
    a2 = _mm256_add_pd(a2, _mm256_mul_pd(_mm256_loadu_pd(v + k + 8), OvGather4(c + k + 8, x, b)));
    a3 = _mm256_add_pd(a3, _mm256_mul_pd(_mm256_loadu_pd(v + k + 12), OvGather4(c + k + 12, x, b)));
  }
  a0 = _mm256_add_pd(a0, a2);
  a1 = _mm256_add_pd(a1, a3);
  for (; k + 8 <= len; k += 8) {
    a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_loadu_pd(v + k), OvGather4(c + k, x, b)));
    a1 = _mm256_add_pd(a1, _mm256_mul_pd(_mm256_loadu_pd(v + k + 4), OvGather4(c + k + 4, x, b)));
  }
  a0 = _mm256_add_pd(a0, a1);
  if (k + 4 <= len) {
    a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_loadu_pd(v + k), OvGather4(c + k, x, b)));
    k += 4;
  }
  double t = 0.0;
  for (; k < len; ++k) t += v[k] * x[c[k] - b];
  return OvHorizontalSum4(a0) + t;
}

// The AVX order with every accumulator update fused.
__attribute__((target("avx,fma"))) OV_SIMD_INLINE double OvCsrRowAvxFma(const double* v,
                                                                        const int* c, int len,
                                                                        const double* x, int b) {
  __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd();
  __m256d a2 = _mm256_setzero_pd(), a3 = _mm256_setzero_pd();
  int k = 0;
  for (; k + 16 <= len; k += 16) {
    a0 = _mm256_fmadd_pd(_mm256_loadu_pd(v + k), OvGather4(c + k, x, b), a0);
    a1 = _mm256_fmadd_pd(_mm256_loadu_pd(v + k + 4), OvGather4(c + k + 4, x, b), a1);
    a2 = _mm256_fmadd_pd(_mm256_loadu_pd(v + k + 8), OvGather4(c + k + 8, x, b), a2);
    a3 = _mm256_fmadd_pd(_mm256_loadu_pd(v + k + 12), OvGather4(c + k + 12, x, b), a3);
  }
  a0 = _mm256_add_pd(a0, a2);
  a1 = _mm256_add_pd(a1, a3);
  for (; k + 8 <= len; k += 8) {
    a0 = _mm256_fmadd_pd(_mm256_loadu_pd(v + k), OvGather4(c + k, x, b), a0);
    a1 = _mm256_fmadd_pd(_mm256_loadu_pd(v + k + 4), OvGather4(c + k + 4, x, b), a1);
  }
  a0 = _mm256_add_pd(a0, a1);
  if (k + 4 <= len) {
    a0 = _mm256_fmadd_pd(_mm256_loadu_pd(v + k), OvGather4(c + k, x, b), a0);
    k += 4;
  }
  double t = 0.0;
  for (; k < len; ++k) t += v[k] * x[c[k] - b];  // separate multiplies and adds
  return OvHorizontalSum4(a0) + t;
}

// ---------------------------------------------------------------------------------------------
// Row ranges [r0, r1) of y = A x. Each variant has its own range function with the same target
// as its row product, so the row product is inlined into the loop.

#define OV_CSR_ROWS_BODY(ROWFN)                                \
  for (int i = r0; i < r1; ++i) {                              \
    const int start = rowStart[i] - b;                         \
    const int len = rowStart[i + 1] - rowStart[i];             \
    y[i] = ROWFN(values + start, colIndex + start, len, x, b); \
  }

inline void OvCsrRowsScalar(const double* values, const int* rowStart, const int* colIndex, int r0,
                            int r1, const double* x, int b, double* y) {
  OV_CSR_ROWS_BODY(OvCsrRowScalar)
}
__attribute__((target("sse2"))) inline void OvCsrRowsSse2(const double* values, const int* rowStart,
                                                          const int* colIndex, int r0, int r1,
                                                          const double* x, int b, double* y) {
  OV_CSR_ROWS_BODY(OvCsrRowSse2)
}
__attribute__((target("fma"))) inline void OvCsrRowsSse2Fma(const double* values,
                                                            const int* rowStart,
                                                            const int* colIndex, int r0, int r1,
                                                            const double* x, int b, double* y) {
  OV_CSR_ROWS_BODY(OvCsrRowSse2Fma)
}
__attribute__((target("avx"))) inline void OvCsrRowsAvx(const double* values, const int* rowStart,
                                                        const int* colIndex, int r0, int r1,
                                                        const double* x, int b, double* y) {
  OV_CSR_ROWS_BODY(OvCsrRowAvx)
}
__attribute__((target("avx,fma"))) inline void OvCsrRowsAvxFma(const double* values,
                                                               const int* rowStart,
                                                               const int* colIndex, int r0, int r1,
                                                               const double* x, int b, double* y) {
  OV_CSR_ROWS_BODY(OvCsrRowAvxFma)
}

#undef OV_CSR_ROWS_BODY

using OvCsrRowsFn = void (*)(const double*, const int*, const int*, int, int, const double*, int,
                             double*);

inline OvCsrRowsFn OvCsrRowsFor(OvCsrVariant variant) {
  switch (variant) {
    case OvCsrVariant::SSE2:
      return &OvCsrRowsSse2;
    case OvCsrVariant::SSE2FMA:
      return &OvCsrRowsSse2Fma;
    case OvCsrVariant::AVX:
      return &OvCsrRowsAvx;
    case OvCsrVariant::AVXFMA:
      return &OvCsrRowsAvxFma;
    case OvCsrVariant::Scalar:
      break;
  }
  return &OvCsrRowsScalar;
}

// ---------------------------------------------------------------------------------------------
// Symmetric product from the upper triangle, y += A x row by row (y zeroed by the caller).
//
// A stored entry (i, j) with j != i stands for both (i, j) and (j, i): it adds v * x[j] to y[i]
// and v * x[i] to y[j]. The diagonal is recognised by its column index, wherever it stands in the
// row; a row may be empty. The usual layout (diagonal first) keeps the order: diagonal, then the
// off-diagonal entries in storage order.

OV_SIMD_INLINE void OvCsrSymUpperRowScalar(const double* values, const int* rowStart,
                                           const int* colIndex, int i, const double* x, int b,
                                           double* y) {
  const int s = rowStart[i] - b;
  const int e = rowStart[i + 1] - b;
  const double xi = x[i];
  for (int k = s; k < e; ++k) {
    const int j = colIndex[k] - b;
    y[i] += values[k] * x[j];
    if (j != i) y[j] += values[k] * xi;
  }
}

// The row's own sum over the entries after a leading diagonal runs in 2-lane accumulators (blocks
// of 8, 4, 2, as OvCsrRowSse2); the scatter into y[j] runs one entry at a time in storage order;
// the at most one entry left is applied last with both updates.
__attribute__((target("sse2"))) OV_SIMD_INLINE void OvCsrSymUpperRowSse2(const double* values,
                                                                         const int* rowStart,
                                                                         const int* colIndex, int i,
                                                                         const double* x, int b,
                                                                         double* y) {
  int s = rowStart[i] - b;
  const int e = rowStart[i + 1] - b;
  const double xi = x[i];
  if (s < e && colIndex[s] - b == i) {
    y[i] += values[s] * xi;
    ++s;
  }
  const double* v = values + s;
  const int* c = colIndex + s;
  const int len = e - s;
  __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd();
  __m128d a2 = _mm_setzero_pd(), a3 = _mm_setzero_pd();
  int k = 0;
  for (; k + 8 <= len; k += 8) {
    a0 = _mm_add_pd(a0, _mm_mul_pd(_mm_loadu_pd(v + k), OvGather2(c + k, x, b)));
    a1 = _mm_add_pd(a1, _mm_mul_pd(_mm_loadu_pd(v + k + 2), OvGather2(c + k + 2, x, b)));
    a2 = _mm_add_pd(a2, _mm_mul_pd(_mm_loadu_pd(v + k + 4), OvGather2(c + k + 4, x, b)));
    a3 = _mm_add_pd(a3, _mm_mul_pd(_mm_loadu_pd(v + k + 6), OvGather2(c + k + 6, x, b)));
  }
  a0 = _mm_add_pd(a0, a2);
  a1 = _mm_add_pd(a1, a3);
  for (; k + 4 <= len; k += 4) {
    a0 = _mm_add_pd(a0, _mm_mul_pd(_mm_loadu_pd(v + k), OvGather2(c + k, x, b)));
    a1 = _mm_add_pd(a1, _mm_mul_pd(_mm_loadu_pd(v + k + 2), OvGather2(c + k + 2, x, b)));
  }
  a0 = _mm_add_pd(a0, a1);
  if (k + 2 <= len) {
    a0 = _mm_add_pd(a0, _mm_mul_pd(_mm_loadu_pd(v + k), OvGather2(c + k, x, b)));
    k += 2;
  }
  // Scatter of every entry the accumulators took (a later diagonal, if any, scatters nothing).
  for (int m = 0; m < k; ++m) {
    const int j = c[m] - b;
    if (j != i) y[j] += v[m] * xi;
  }
  y[i] += _mm_cvtsd_f64(_mm_unpackhi_pd(a0, a0)) + _mm_cvtsd_f64(a0);
  if (k < len) {
    const int j = c[k] - b;
    y[i] += v[k] * x[j];
    if (j != i) y[j] += v[k] * xi;
  }
}

}  // namespace ovintrin

// Test hooks: force one variant of OvCsrSpmv / OvCsrSymUpperSpmv whatever the feature record says
// (-1 restores the choice from the record). A forced variant must be one the running processor
// supports (OvCsrVariantSupported); the hooks are process-wide and not meant for concurrent use.
OV_API void OvCsrForceVariant(int variant);
OV_API void OvCsrSymForceVariant(int variant);
OV_API bool OvCsrVariantSupported(ovintrin::OvCsrVariant variant);

}  // namespace Matrix
}  // namespace ORVANE

#endif
