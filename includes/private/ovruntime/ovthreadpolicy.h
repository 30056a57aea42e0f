#ifndef OV_OVRUNTIME_OVTHREADPOLICY_H
#define OV_OVRUNTIME_OVTHREADPOLICY_H

// The thread policy as the library's solvers apply it, and the one place where the library
// changes OpenMP's default team size.

#include "OvThreads.h"

namespace ORVANE {
namespace Matrix {

// The policy's rule on its own: `requested` when 1 <= requested <= ompMax, otherwise ompMax / 2,
// and never below 1 (so 0 is never handed to OpenMP).
OV_API int OvThreadPolicyCount(int requested, int ompMax);

// omp_get_max_threads() as it stood before the library first changed OpenMP's team size
// (read on first use, then kept).
OV_API int OvOmpBaselineMaxThreads();

// omp_set_num_threads(max(n, 1)), after noting the baseline above. Every library site that
// changes OpenMP's team size goes through here.
OV_API void OvSetOmpNumThreads(int n);

// The whole policy (InitMatSolverParallel): picks the count against the baseline, initialises
// Eigen's parallel mode, sets OpenMP's team size and the process-wide count; returns the count.
OV_API int OvApplyThreadPolicy(int requested);

}  // namespace Matrix
}  // namespace ORVANE

#endif
