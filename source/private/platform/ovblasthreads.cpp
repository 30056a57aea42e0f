// OpenBLAS's thread control, looked up in the process (the BLAS that the system's alternatives
// put behind libblas.so.3 may or may not be OpenBLAS).

#include "platform/ovblasthreads.h"

#include <dlfcn.h>
#include <omp.h>

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "OvThreads.h"

namespace ORVANE {
namespace Matrix {
namespace {

using SetThreads = void (*)(int);
using GetThreads = int (*)();

template <class F>
F Lookup(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

SetThreads OpenBlasSet() {
  // Looked up once, at the first call; null when no loaded library exports the symbol, which turns
  // OvBlasSetNumThreads into a no-op.
  static const SetThreads set = Lookup<SetThreads>("openblas_set_num_threads");
  return set;
}

GetThreads OpenBlasGet() {
  static const GetThreads get = Lookup<GetThreads>("openblas_get_num_threads");
  return get;
}

}  // namespace

int OvBlasGetNumThreads() {
  GetThreads get = OpenBlasGet();
  return get ? get() : -1;
}

void OvBlasSetNumThreads(int n) {
  if (SetThreads set = OpenBlasSet()) set(std::max(n, 1));
}

int OvBlasThreadCount(int requested, int limit, int processors, int runnable) {
  int n = requested;
  if (limit > 0) n = std::min(n, limit);
  // The caller is itself one of the runnable tasks, hence the minus 1: 8 requested on 8 processors
  // with 3 runnable gives 8 - 2 = 6. An unknown figure (0) skips this cut.
  if (runnable >= 1 && processors >= 1) n = std::min(n, processors - (runnable - 1));
  return std::max(n, 1);
}

int OvParseRunnableTasks(const std::string& loadavg) {
  std::istringstream in(loadavg);
  double one, five, fifteen;
  int running = 0;
  char slash = 0;
  // The text "0.50 0.40 0.30 3/512 1234" yields 3; text of another form yields 0, meaning unknown.
  if (!(in >> one >> five >> fifteen >> running >> slash) || slash != '/') return 0;
  return std::max(running, 0);
}

int OvDirectSolverThreads(int limit) {
  const int requested = GetNumThreads();
  if (requested <= 1 || limit == 1) return 1;
  cpu_set_t set;
  const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  std::ifstream file("/proc/loadavg");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return OvBlasThreadCount(requested, limit, processors, OvParseRunnableTasks(text));
}

OvBlasThreadScope::OvBlasThreadScope(int n)
    : m_previous(OvBlasGetNumThreads()), m_previousLevels(omp_get_max_active_levels()) {
  // The initialisers have already saved the old settings, so the destructor can put them back.
  OvBlasSetNumThreads(n);
  // With no active level allowed, OpenMP regions entered in this scope run on one thread.
  omp_set_max_active_levels(0);
}

OvBlasThreadScope::~OvBlasThreadScope() {
  omp_set_max_active_levels(m_previousLevels);
  // m_previous is -1 without OpenBLAS, and then there is nothing to restore.
  if (m_previous > 0) OvBlasSetNumThreads(m_previous);
}

}  // namespace Matrix
}  // namespace ORVANE
