#ifndef OV_PLATFORM_OVMKL_SPBLAS_H
#define OV_PLATFORM_OVMKL_SPBLAS_H

// The library's own replacement for the MKL sparse BLAS routines it calls, with MKL's names and
// argument lists inside the namespace ovmkl (so they never clash with a real MKL).
//
// Each routine implements exactly the argument combinations the library uses and rejects every
// other combination with a check failure, before it writes anything:
//   mkl_?csrmv:   transa "N", alpha 1, beta 0, matdescra "G??C" (general, zero-based; the two
//                 middle characters are not read for a general matrix, as in MKL), separate
//                 pointer-begin and pointer-end arrays.
//   mkl_?csrsymv: uplo "U", one-based three-array CSR. Only entries on or above the diagonal are
//                 used, wherever they stand in their row; entries below the diagonal are ignored.
// Letters are accepted in either case, as MKL does.

#include "OvTypes.h"

namespace ovmkl {

typedef int MKL_INT;

OV_API void mkl_dcsrmv(const char* transa, const MKL_INT* m, const MKL_INT* k, const double* alpha,
                       const char* matdescra, const double* val, const MKL_INT* indx,
                       const MKL_INT* pntrb, const MKL_INT* pntre, const double* x,
                       const double* beta, double* y);
OV_API void mkl_scsrmv(const char* transa, const MKL_INT* m, const MKL_INT* k, const float* alpha,
                       const char* matdescra, const float* val, const MKL_INT* indx,
                       const MKL_INT* pntrb, const MKL_INT* pntre, const float* x,
                       const float* beta, float* y);

OV_API void mkl_dcsrsymv(const char* uplo, const MKL_INT* m, const double* a, const MKL_INT* ia,
                         const MKL_INT* ja, const double* x, double* y);
OV_API void mkl_scsrsymv(const char* uplo, const MKL_INT* m, const float* a, const MKL_INT* ia,
                         const MKL_INT* ja, const float* x, float* y);

}  // namespace ovmkl

#endif
