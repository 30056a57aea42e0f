#ifndef OV_PUBLIC_OVCSRSPMV_H
#define OV_PUBLIC_OVCSRSPMV_H

// Matrix-vector products y = A x on raw compressed-row arrays held by the caller.
//
// OvCsrSpmv and OvCsrSymUpperSpmv choose a SIMD row product from a processor feature record
// (OvDeviceInfo::getCPUInfo); MKLCsrSpmv and MKLCsrSymUpperSpmv go through the library's sparse
// BLAS layer. None of them allocates or reports a status; y must not overlap x or the matrix.

#include "OvDeviceInfo.h"
#include "OvTypes.h"

// y[i] = row i of A times x for i = 0 .. n - 1, rows shared among `threads` OpenMP threads (the
// call sets OpenMP's default team size to `threads`, and that setting stays in force). rowStart
// holds n + 1 entries; b is the index base (0 or 1) of rowStart and colIndex. The two int
// arguments after n are not read.
OV_API void OvCsrSpmv(const double* values, const int* rowStart, const int* colIndex, int n, int,
                      int, const double* x, int b, double* y,
                      const ORVANE::Matrix::CPUINFO& features, int threads);

// y = A x for the symmetric n x n matrix A of which each row stores its entries of columns >= the
// row (diagonal first as a rule; an empty row or a row without its diagonal is accepted). Needs
// n == inSize == outSize ("Invalid input size"). Serial. The two int arguments after n are not
// read.
OV_API void OvCsrSymUpperSpmv(const double* values, const int* rowStart, const int* colIndex, int n,
                              int, int, const double* x, int inSize, int outSize, int b,
                              const ORVANE::Matrix::CPUINFO& features, double* y);

namespace ORVANE {
namespace Matrix {

// y = A x for the general m x k matrix A in zero-based CSR arrays (ia holds m + 1 row starts).
OV_API void MKLCsrSpmv(const double* a, const int* ia, const int* ja, int m, int k, const double* x,
                       double* y);
OV_API void MKLCsrSpmv(const float* a, const int* ia, const int* ja, int m, int k, const float* x,
                       float* y);

// y = A x for the symmetric m x m matrix A whose upper triangle is stored in one-based CSR arrays.
OV_API void MKLCsrSymUpperSpmv(const double* a, const int* ia, const int* ja, int m,
                               const double* x, double* y);
OV_API void MKLCsrSymUpperSpmv(const float* a, const int* ia, const int* ja, int m, const float* x,
                               float* y);

}  // namespace Matrix
}  // namespace ORVANE

#endif
