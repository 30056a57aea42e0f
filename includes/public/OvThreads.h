#ifndef OV_PUBLIC_OVTHREADS_H
#define OV_PUBLIC_OVTHREADS_H

// The process-wide thread count shared by the library and Eigen's parallel products.
// A stored value below 1 means the OpenMP maximum. Not synchronised: set it from one thread.

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// Stores n unchanged (0, negative values and values above the OpenMP maximum included);
// OpenMP's default team size is not touched.
OV_API void SetNumThreads(int n);

// The count in force: the stored count when above 0, otherwise omp_get_max_threads().
OV_API int GetNumThreads();

// omp_get_max_threads() of the calling thread.
OV_API int GetMaxNumThreads();

// Applies the thread policy to n: n is used when 1 <= n <= the OpenMP maximum, otherwise half of
// that maximum (at least 1). The maximum is the one the process had before the library first
// changed OpenMP's team size, so repeated application never keeps halving. The result becomes
// both OpenMP's default team size and the process-wide count.
OV_API void InitMatSolverParallel(int n);

}  // namespace Matrix
}  // namespace ORVANE

#endif
