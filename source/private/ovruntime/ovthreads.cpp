#include <omp.h>

#include <algorithm>

#include "ovruntime/ovthreadpolicy.h"
#include "platform/oveigen.h"

namespace ORVANE {
namespace Matrix {

// The process-wide count is Eigen's own setting; the library keeps no copy of it.
void SetNumThreads(int n) { Eigen::setNbThreads(n); }

int GetNumThreads() { return Eigen::nbThreads(); }

int GetMaxNumThreads() { return omp_get_max_threads(); }

void InitMatSolverParallel(int n) { OvApplyThreadPolicy(n); }

int OvThreadPolicyCount(int requested, int ompMax) {
  if (requested >= 1 && requested <= ompMax) return requested;
  return std::max(ompMax / 2, 1);
}

int OvOmpBaselineMaxThreads() {
  // After the policy has run, omp_get_max_threads() reports the count it set; judging the next
  // request against that would halve the count again on every solve.
  static const int baseline = std::max(omp_get_max_threads(), 1);
  return baseline;
}

void OvSetOmpNumThreads(int n) {
  OvOmpBaselineMaxThreads();
  omp_set_num_threads(std::max(n, 1));
}

int OvApplyThreadPolicy(int requested) {
  const int n = OvThreadPolicyCount(requested, OvOmpBaselineMaxThreads());
  Eigen::initParallel();
  OvSetOmpNumThreads(n);
  SetNumThreads(n);
  return n;
}

}  // namespace Matrix
}  // namespace ORVANE
