// Thread-count settings: the stored count, the policy rule, and the policy applied to this
// machine's OpenMP maximum (judged against the maximum the process had before the library
// changed it, so repeated application is stable).

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>

#include "OvThreads.h"
#include "ovruntime/ovthreadpolicy.h"

namespace ovm = ORVANE::Matrix;

namespace {

// Restores OpenMP's team size and the process-wide count of this thread after each test.
class ThreadCountTest : public testing::Test {
 protected:
  void SetUp() override {
    baseline_ = ovm::OvOmpBaselineMaxThreads();
    savedOmp_ = omp_get_max_threads();
    savedCount_ = ovm::GetNumThreads();
  }
  void TearDown() override {
    omp_set_num_threads(savedOmp_);
    // A count equal to the OpenMP maximum reads the same as the load-time -1.
    ovm::SetNumThreads(savedCount_ == savedOmp_ ? -1 : savedCount_);
  }

  int Fallback() const { return std::max(baseline_ / 2, 1); }

  int baseline_ = 0;
  int savedOmp_ = 0;
  int savedCount_ = 0;
};

}  // namespace

TEST_F(ThreadCountTest, UnsetCountReadsAsTheOpenMpMaximum) {
  EXPECT_EQ(ovm::GetNumThreads(), omp_get_max_threads());
  EXPECT_EQ(ovm::GetMaxNumThreads(), omp_get_max_threads());
  EXPECT_EQ(baseline_, omp_get_max_threads());
}

TEST_F(ThreadCountTest, SetNumThreadsStoresUncheckedAndLeavesOpenMpAlone) {
  const int ompMax = omp_get_max_threads();
  struct Case {
    int stored;
    int read;
  };
  const Case cases[] = {{0, ompMax}, {-3, ompMax}, {100, 100}, {1, 1}, {-1, ompMax}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ovm::SetNumThreads(c.stored);
    EXPECT_EQ(ovm::GetNumThreads(), c.read);
    EXPECT_EQ(omp_get_max_threads(), ompMax);
  }
}

TEST(ThreadPolicyRuleTest, ValidRequestsStayOthersFallBackToHalfAndNeverZero) {
  struct Case {
    int requested;
    int ompMax;
    int used;
  };
  const Case cases[] = {
      {8, 8, 8}, {1, 8, 1}, {9, 8, 4},  {0, 8, 4},  {-1, 8, 4}, {7, 7, 7},
      {8, 7, 3}, {0, 7, 3}, {0, 1, 1},  {2, 1, 1},  {1, 1, 1},  {3, 2, 1},
      {0, 3, 1}, {0, 0, 1}, {-5, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.requested << " of " << c.ompMax);
    EXPECT_EQ(ovm::OvThreadPolicyCount(c.requested, c.ompMax), c.used);
  }
}

TEST_F(ThreadCountTest, PolicySetsTheCountAndTheOpenMpTeamSize) {
  struct Case {
    int requested;
    int used;
  };
  const Case cases[] = {{baseline_, baseline_}, {1, 1},  {baseline_ + 1, Fallback()},
                        {0, Fallback()},        {-1, Fallback()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    ovm::InitMatSolverParallel(c.requested);
    EXPECT_EQ(ovm::GetNumThreads(), c.used);
    EXPECT_EQ(ovm::GetMaxNumThreads(), c.used);
    EXPECT_EQ(omp_get_max_threads(), c.used);
  }
}

// The policy lowers omp_get_max_threads(); later applications still judge against the
// process's original maximum, so the fallback does not halve again and a full request after a
// lowered one is honoured.
TEST_F(ThreadCountTest, RepeatedPolicyDoesNotKeepHalving) {
  for (int round = 0; round < 3; ++round) {
    ovm::InitMatSolverParallel(-1);
    EXPECT_EQ(ovm::GetNumThreads(), Fallback()) << round;
    EXPECT_EQ(omp_get_max_threads(), Fallback()) << round;
  }
  ovm::InitMatSolverParallel(1);
  EXPECT_EQ(ovm::GetMaxNumThreads(), 1);
  ovm::InitMatSolverParallel(baseline_);
  EXPECT_EQ(ovm::GetNumThreads(), baseline_);
  ovm::InitMatSolverParallel(1);
  ovm::InitMatSolverParallel(0);
  EXPECT_EQ(ovm::GetNumThreads(), Fallback());
  EXPECT_EQ(ovm::OvOmpBaselineMaxThreads(), baseline_);
}

TEST_F(ThreadCountTest, OpenMpIsNeverAskedForZeroThreads) {
  ovm::OvSetOmpNumThreads(0);
  EXPECT_EQ(omp_get_max_threads(), 1);
  ovm::OvSetOmpNumThreads(-4);
  EXPECT_EQ(omp_get_max_threads(), 1);
  EXPECT_EQ(ovm::OvApplyThreadPolicy(0), Fallback());
  EXPECT_GE(omp_get_max_threads(), 1);
}
