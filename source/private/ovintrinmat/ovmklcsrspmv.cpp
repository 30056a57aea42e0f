// MKLCsrSpmv and MKLCsrSymUpperSpmv: the products through the library's sparse BLAS layer.

#include "OvCsrSpmv.h"
#include "platform/ovmkl_spblas.h"

namespace ORVANE {
namespace Matrix {
namespace {

// General matrix, zero-based indexing; the middle two characters are not read for "G".
const char kGeneralZeroBased[6] = {'G', ' ', ' ', 'C', ' ', ' '};
const char kNoTranspose = 'N';
const char kUpper = 'U';

}  // namespace

void MKLCsrSpmv(const double* a, const int* ia, const int* ja, int m, int k, const double* x,
                double* y) {
  const double one = 1.0, zero = 0.0;
  ovmkl::mkl_dcsrmv(&kNoTranspose, &m, &k, &one, kGeneralZeroBased, a, ja, ia, ia + 1, x, &zero, y);
}

void MKLCsrSpmv(const float* a, const int* ia, const int* ja, int m, int k, const float* x,
                float* y) {
  const float one = 1.0f, zero = 0.0f;
  ovmkl::mkl_scsrmv(&kNoTranspose, &m, &k, &one, kGeneralZeroBased, a, ja, ia, ia + 1, x, &zero, y);
}

void MKLCsrSymUpperSpmv(const double* a, const int* ia, const int* ja, int m, const double* x,
                        double* y) {
  ovmkl::mkl_dcsrsymv(&kUpper, &m, a, ia, ja, x, y);
}

void MKLCsrSymUpperSpmv(const float* a, const int* ia, const int* ja, int m, const float* x,
                        float* y) {
  ovmkl::mkl_scsrsymv(&kUpper, &m, a, ia, ja, x, y);
}

}  // namespace Matrix
}  // namespace ORVANE
