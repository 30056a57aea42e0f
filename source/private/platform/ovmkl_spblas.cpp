// The sparse BLAS subset of the MKL layer: general CSR times vector and symmetric (upper
// triangle) CSR times vector, in double and float.

#include "platform/ovmkl_spblas.h"

#include "platform/ovcheck.h"

namespace ovmkl {
namespace {

// The test ignores case: for 'N' both "N" and "n" match. A null pointer gives false, so a missing
// option fails the caller's check without being read.
bool IsLetter(const char* text, char upper) {
  return text && (text[0] == upper || text[0] == upper - 'A' + 'a');
}

// Products with fewer stored entries than this stay on the calling thread.
constexpr MKL_INT kParallelEntries = 20000;

// Computes y = A x, one row at a time. The entries of row i are val[pntrb[i]] up to, but not
// including, val[pntre[i]], so a row with equal bounds yields 0. *k is checked for its sign only;
// column indices are not compared with it.
template <class T>
void CsrMv(const char* transa, const MKL_INT* m, const MKL_INT* k, const T* alpha,
           const char* matdescra, const T* val, const MKL_INT* indx, const MKL_INT* pntrb,
           const MKL_INT* pntre, const T* x, const T* beta, T* y) {
  OV_CHECK(m && k && alpha && beta, "csrmv: null argument");
  OV_CHECK(IsLetter(transa, 'N'), "csrmv: only transa 'N' is supported");
  OV_CHECK(*alpha == T(1) && *beta == T(0), "csrmv: only alpha = 1 and beta = 0 are supported");
  // The order of the two tests matters: the first rejects a null matdescra before matdescra + 3 is
  // used. A descriptor starting with G must have four readable characters.
  OV_CHECK(
      IsLetter(matdescra, 'G') && IsLetter(matdescra + 3, 'C'),
      "csrmv: only a general matrix with zero-based indexing (matdescra \"G??C\") is supported");
  OV_CHECK(*m >= 0 && *k >= 0, "csrmv: invalid size");
  const MKL_INT rows = *m;
  if (rows == 0) return;
  OV_CHECK(val && indx && pntrb && pntre && x && y, "csrmv: null argument");

  // This span only decides whether threads are used. Every iteration writes just its own y[i], so
  // the rows need no locking as long as y does not overlap x.
  const MKL_INT entries = pntre[rows - 1] - pntrb[0];
#pragma omp parallel for schedule(static) if (entries >= kParallelEntries)
  for (MKL_INT i = 0; i < rows; ++i) {
    T sum = T(0);
    for (MKL_INT p = pntrb[i]; p < pntre[i]; ++p) sum += val[p] * x[indx[p]];
    y[i] = sum;
  }
}

template <class T>
void CsrSymv(const char* uplo, const MKL_INT* m, const T* a, const MKL_INT* ia, const MKL_INT* ja,
             const T* x, T* y) {
  OV_CHECK(m, "csrsymv: null argument");
  OV_CHECK(IsLetter(uplo, 'U'), "csrsymv: only uplo 'U' is supported");
  OV_CHECK(*m >= 0, "csrsymv: invalid size");
  const MKL_INT n = *m;
  if (n == 0) return;
  OV_CHECK(a && ia && ja && x && y, "csrsymv: null argument");

  // Clearing must finish before the main loop, because row i adds into y[j] of later rows.
  for (MKL_INT i = 0; i < n; ++i) y[i] = T(0);
  // One-based arrays: entry p of row i is a[p - 1] in column ja[p - 1] - 1.
  for (MKL_INT i = 0; i < n; ++i) {
    const T xi = x[i];
    T sum = T(0);
    for (MKL_INT p = ia[i] - 1; p < ia[i + 1] - 1; ++p) {
      const MKL_INT j = ja[p] - 1;
      if (j < i) continue;  // the lower triangle is not part of the "U" view
      sum += a[p] * x[j];
      // An entry off the diagonal stands for two, so it also contributes to row j. For rows (2, 1)
      // and (1, 3) with x = (1, 2), row 0 gives y[0] = 4 and adds 1 to y[1]; row 1 adds 6, so y =
      // (4, 7).
      if (j != i) y[j] += a[p] * xi;
    }
    y[i] += sum;
  }
}

}  // namespace

void mkl_dcsrmv(const char* transa, const MKL_INT* m, const MKL_INT* k, const double* alpha,
                const char* matdescra, const double* val, const MKL_INT* indx, const MKL_INT* pntrb,
                const MKL_INT* pntre, const double* x, const double* beta, double* y) {
  CsrMv(transa, m, k, alpha, matdescra, val, indx, pntrb, pntre, x, beta, y);
}

void mkl_scsrmv(const char* transa, const MKL_INT* m, const MKL_INT* k, const float* alpha,
                const char* matdescra, const float* val, const MKL_INT* indx, const MKL_INT* pntrb,
                const MKL_INT* pntre, const float* x, const float* beta, float* y) {
  CsrMv(transa, m, k, alpha, matdescra, val, indx, pntrb, pntre, x, beta, y);
}

void mkl_dcsrsymv(const char* uplo, const MKL_INT* m, const double* a, const MKL_INT* ia,
                  const MKL_INT* ja, const double* x, double* y) {
  CsrSymv(uplo, m, a, ia, ja, x, y);
}

void mkl_scsrsymv(const char* uplo, const MKL_INT* m, const float* a, const MKL_INT* ia,
                  const MKL_INT* ja, const float* x, float* y) {
  CsrSymv(uplo, m, a, ia, ja, x, y);
}

}  // namespace ovmkl
