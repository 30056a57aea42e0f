#ifndef OV_PLATFORM_OVMKL_PARDISO_H
#define OV_PLATFORM_OVMKL_PARDISO_H

// The library's own replacement for MKL's PARDISO, with MKL's name and argument list inside the
// namespace ovmkl. The state lives behind pt (pt[0]; all 64 entries null before the first call).
//
// Subset (any other combination fails a check before anything is touched; phase -1 reads only
// pt, phase and error): maxfct 1, mnum 1,
// nrhs 1, msglvl 0, iparm[0] 1, iparm[1] 2 (nested dissection: METIS), iparm[4] 0 (no user
// permutation), iparm[34] 0 (one-based arrays), iparm[5] 0 or 1; phases 11 (analysis), 22
// (numerical factorisation), 33 (solve with iterative refinement) and -1 (release); real matrix
// types 2 (CHOLMOD supernodal LL^T), 1 and 11 (UMFPACK) and -2 (UMFPACK on the expanded matrix, so
// that zero diagonals pivot). A complex type fails the check; an unknown type is error -1.
//
// Input: one-based CSR (ia: n + 1 row starts from 1, non-decreasing; ja: columns in 1..n,
// strictly increasing within a row); types 2 and -2 hold the upper triangle only, diagonal
// included. A matrix that breaks these rules is error -1 and changes nothing.
//
// iparm read: [7] refinement steps at most (the sign is ignored), [10] scaling (UMFPACK's row
// scaling when 1). iparm written: [6] refinement steps taken (phase 33), [17] nonzeros in the
// factors and [18] MFLOP of the factorisation (phase 22).
//
// error: 0 success, -1 inconsistent input (also a phase out of order: the state and b stay as
// they were), -2 not enough memory, -3 reordering problem, -4 zero pivot (a singular matrix, or one
// that is not positive definite for type 2), -5 internal error, -6 preordering failed, -7 a
// symmetric matrix without a stored diagonal entry. A failed phase leaves no allocation behind;
// a second phase 11 on a live handle releases the old state first; phase -1 releases everything
// and is harmless on an empty handle.
//
// Threads: every call runs the BLAS with OvDirectSolverThreads(iparm[2]).

#include "OvTypes.h"

namespace ovmkl {

typedef int MKL_INT;
typedef void* _MKL_DSS_HANDLE_t;

OV_API void pardiso(_MKL_DSS_HANDLE_t pt, const MKL_INT* maxfct, const MKL_INT* mnum,
                    const MKL_INT* mtype, const MKL_INT* phase, const MKL_INT* n, const void* a,
                    const MKL_INT* ia, const MKL_INT* ja, MKL_INT* perm, const MKL_INT* nrhs,
                    MKL_INT* iparm, const MKL_INT* msglvl, void* b, void* x, MKL_INT* error);

}  // namespace ovmkl

#endif
