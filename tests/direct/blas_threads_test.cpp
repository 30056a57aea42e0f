// The BLAS thread count of the direct solvers: the rule, the /proc/loadavg reading, and the
// scope that sets and restores the counts.

#include <omp.h>

#include <gtest/gtest.h>

#include "OvThreads.h"
#include "platform/ovblasthreads.h"

namespace {

using namespace ORVANE::Matrix;

// In `limit`, 0 means no cap, and in `runnable`, 0 means the load is unknown. The first and fifth
// cases both expect the full request of 8.
struct CountCase {
  const char* name;
  int requested, limit, processors, runnable, expected;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class BlasThreadCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(BlasThreadCount, FollowsTheRule) {
  const CountCase& c = GetParam();
  // The expected values leave room for the calling thread among the runnable tasks: 15 processors
  // with 11 runnable give 15 - 11 + 1 = 5. With 60 runnable the difference is negative and the
  // result is held at 1.
  EXPECT_EQ(OvBlasThreadCount(c.requested, c.limit, c.processors, c.runnable), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlasThreadCount,
    ::testing::Values(CountCase{"IdleMachineGetsTheRequest", 8, 0, 15, 1, 8},
                      CountCase{"LimitBounds", 8, 4, 15, 1, 4},
                      CountCase{"OtherTasksTakeProcessors", 8, 0, 15, 11, 5},
                      CountCase{"BusyMachineGetsOne", 8, 0, 15, 60, 1},
                      CountCase{"UnknownLoadBoundsNothing", 8, 0, 15, 0, 8},
                      CountCase{"NeverBelowOne", 0, 0, 0, 0, 1}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// The wanted figure stands before the slash in the fourth field, so "33/411" gives 33. Text
// without that field gives 0, which the counting rule takes as an unknown load.
TEST(BlasThreads, ReadsTheRunnableTasksOfLoadavg) {
  EXPECT_EQ(OvParseRunnableTasks("43.90 47.87 45.01 33/411 5985\n"), 33);
  EXPECT_EQ(OvParseRunnableTasks("0.00 0.01 0.05 1/90 7"), 1);
  EXPECT_EQ(OvParseRunnableTasks(""), 0);
  EXPECT_EQ(OvParseRunnableTasks("0.1 0.2 0.3 garbage"), 0);
}

TEST(BlasThreads, OneLibraryThreadGivesOneBlasThread) {
  const int saved = GetNumThreads();
  SetNumThreads(1);
  EXPECT_EQ(OvDirectSolverThreads(0), 1);
  // The setting outlives the test, so the earlier count goes back for the tests that follow.
  SetNumThreads(saved);
}

TEST(BlasThreads, ScopeSerialisesOpenMpAndRestoresTheCounts) {
  const int levels = omp_get_max_active_levels();
  const int blas = OvBlasGetNumThreads();
  {
    OvBlasThreadScope scope(1);
    EXPECT_EQ(omp_get_max_active_levels(), 0);
    // Zero is no possible team size, so a region that failed to store its size would fail the
    // check below. One thread of the team writes it, which avoids a race.
    int team = 0;
#pragma omp parallel num_threads(4)
    {
#pragma omp single
      team = omp_get_num_threads();
    }
    EXPECT_EQ(team, 1);
    // A count of 0 or less gives nothing to compare inside the scope; the restored value is still
    // checked after it.
    if (blas > 0) EXPECT_EQ(OvBlasGetNumThreads(), 1);
  }
  EXPECT_EQ(omp_get_max_active_levels(), levels);
  EXPECT_EQ(OvBlasGetNumThreads(), blas);
}

}  // namespace
