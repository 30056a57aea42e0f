#ifndef OV_PLATFORM_OVBLASTHREADS_H
#define OV_PLATFORM_OVBLASTHREADS_H

// The thread count of the BLAS under the direct solvers (OpenBLAS under CHOLMOD, UMFPACK and
// MUMPS). OpenBLAS is found at run time, so any BLAS the system's alternatives select works;
// without OpenBLAS the setters do nothing and the getter reports -1.

#include <string>

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// OpenBLAS's thread count, or -1 when the BLAS in the process is not OpenBLAS.
OV_API int OvBlasGetNumThreads();
// Sets OpenBLAS's thread count (at least 1).
OV_API void OvBlasSetNumThreads(int n);

// The BLAS thread count of a direct-solver call: the library's process-wide count, bounded by
// `limit` when the caller gives one (limit > 0) and by the processors that no other runnable
// task holds, at least 1. BLAS threads that must wait for a processor stall every supernode
// (a factorisation at 8 threads ran ten times slower than at 1 on a machine whose processors
// were all taken), so a busy machine gets fewer threads.
OV_API int OvDirectSolverThreads(int limit);

// The rule on its own: min(requested, limit when > 0, processors - (runnable - 1)), at least 1;
// `runnable` (this thread included) below 1 counts as unknown and bounds nothing.
OV_API int OvBlasThreadCount(int requested, int limit, int processors, int runnable);

// The runnable-task count of a /proc/loadavg text ("0.50 0.40 0.30 3/412 6302" gives 3); 0 when
// the text cannot be read.
OV_API int OvParseRunnableTasks(const std::string& loadavg);

// For the lifetime of the scope the BLAS runs with the given count and every OpenMP region runs
// on the calling thread alone; the previous settings return afterwards. CHOLMOD opens small
// OpenMP regions of a fixed team size of its own; their waiting threads, beside the BLAS's own
// threads, made a factorisation many times slower than one thread does.
class OV_API OvBlasThreadScope {
 public:
  explicit OvBlasThreadScope(int n);
  ~OvBlasThreadScope();
  OvBlasThreadScope(const OvBlasThreadScope&) = delete;
  OvBlasThreadScope& operator=(const OvBlasThreadScope&) = delete;

 private:
  int m_previous;
  int m_previousLevels;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
