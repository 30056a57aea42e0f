#ifndef OV_PLATFORM_OVBLASTHREADS_H
#define OV_PLATFORM_OVBLASTHREADS_H

// The thread count of the BLAS under the direct solvers (OpenBLAS under CHOLMOD, UMFPACK and
// MUMPS). OpenBLAS is found at run time, so any BLAS the system's alternatives select works;
// without OpenBLAS the setters do nothing and the getter reports -1.

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// OpenBLAS's thread count, or -1 when the BLAS in the process is not OpenBLAS.
OV_API int OvBlasGetNumThreads();
// Sets OpenBLAS's thread count (at least 1).
OV_API void OvBlasSetNumThreads(int n);

// The thread count a direct-solver call runs with: the library's process-wide count, bounded by
// `limit` when the caller gives one (limit > 0), and at least 1.
OV_API int OvDirectSolverThreads(int limit);

// For the lifetime of the scope the BLAS runs with the given count; the previous count returns
// afterwards.
class OV_API OvBlasThreadScope {
 public:
  explicit OvBlasThreadScope(int n);
  ~OvBlasThreadScope();
  OvBlasThreadScope(const OvBlasThreadScope&) = delete;
  OvBlasThreadScope& operator=(const OvBlasThreadScope&) = delete;

 private:
  int m_previous;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
