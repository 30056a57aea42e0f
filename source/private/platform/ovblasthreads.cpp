// OpenBLAS's thread control, looked up in the process (the BLAS that the system's alternatives
// put behind libblas.so.3 may or may not be OpenBLAS).

#include "platform/ovblasthreads.h"

#include <dlfcn.h>

#include <algorithm>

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

int OvDirectSolverThreads(int limit) {
  int n = GetNumThreads();
  if (limit > 0) n = std::min(n, limit);
  return std::max(n, 1);
}

OvBlasThreadScope::OvBlasThreadScope(int n) : m_previous(OvBlasGetNumThreads()) {
  OvBlasSetNumThreads(n);
}

OvBlasThreadScope::~OvBlasThreadScope() {
  if (m_previous > 0) OvBlasSetNumThreads(m_previous);
}

}  // namespace Matrix
}  // namespace ORVANE
