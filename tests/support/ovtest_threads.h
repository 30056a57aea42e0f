#ifndef OV_TESTS_SUPPORT_THREADS_H
#define OV_TESTS_SUPPORT_THREADS_H

// Tests that change thread counts put them back: OpenMP's team size of this thread and the
// library's own count (GetNumThreads; every solve applies the thread policy). The library's
// count is set again only when it changed, so that a count never set stays unset.

#include <gtest/gtest.h>
#include <omp.h>

#include "OvThreads.h"

namespace ovtest {

class ThreadCountGuard {
 public:
  ThreadCountGuard() : m_omp(omp_get_max_threads()), m_count(ORVANE::Matrix::GetNumThreads()) {}
  ~ThreadCountGuard() {
    if (ORVANE::Matrix::GetNumThreads() != m_count) ORVANE::Matrix::SetNumThreads(m_count);
    omp_set_num_threads(m_omp);
  }
  ThreadCountGuard(const ThreadCountGuard&) = delete;
  ThreadCountGuard& operator=(const ThreadCountGuard&) = delete;

 private:
  int m_omp;
  int m_count;
};

// The same for a whole test, as a fixture.
class ThreadsRestoredTest : public ::testing::Test {
 private:
  ThreadCountGuard m_guard;
};

}  // namespace ovtest

#endif
