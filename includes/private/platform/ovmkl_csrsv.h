#ifndef OV_PLATFORM_OVMKL_CSRSV_H
#define OV_PLATFORM_OVMKL_CSRSV_H

// The library's own replacement for MKL's sparse triangular solve, with MKL's name and argument
// list inside the namespace ovmkl (so it never clashes with a real MKL).
//
// mkl_dcsrsv solves T y = x for the triangle T of a CSR matrix given by separate row-begin and
// row-end arrays. Supported, and nothing else (any other combination fails a check before
// anything is written):
//   transa     "N" (no transpose);
//   alpha      1;
//   matdescra  "T" (triangular), then "L" or "U" (the triangle used: entries of the other
//              triangle are ignored), then "U" (unit diagonal: stored diagonal entries are
//              ignored and taken as 1) or "N" (non-unit: the stored diagonal entries of a row are
//              its pivot; a row without one has the pivot 0), then "C" (zero-based indices).
// Letters are accepted in either case, as MKL does. Entries may stand in any column order within
// a row. No pivot is tested: a zero pivot under "N" yields infinities or NaNs, as in MKL. x is
// only read; y may be the same array as x (each row reads its own x entry before it writes y).
// Column indices and row extents are checked to lie inside the m x m matrix before solving.

#include "OvTypes.h"

namespace ovmkl {

typedef int MKL_INT;

OV_API void mkl_dcsrsv(const char* transa, const MKL_INT* m, const double* alpha,
                       const char* matdescra, const double* val, const MKL_INT* indx,
                       const MKL_INT* pntrb, const MKL_INT* pntre, const double* x, double* y);

}  // namespace ovmkl

#endif
