// Recorded steps: one id and one label per step, and a timer that stops its step on every way
// out of a scope.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "ovruntime/ovstatistics.h"

namespace {

using ORVANE::Matrix::OvStatistics;
using ORVANE::Matrix::OvStep;
using ORVANE::Matrix::OvStepLabel;
using ORVANE::Matrix::OvStepTimer;

// Kept by hand: a step added to the enumeration must be added here too, or the uniqueness test
// does not cover it.
const OvStep kAllSteps[] = {
    OvStep::SolverInit,      OvStep::SolverIterate,   OvStep::SolverPrecondInit, OvStep::SolverNormalize,
    OvStep::SolverProduct,   OvStep::SolverPrecondSolve, OvStep::SolverPrint,    OvStep::PrecondFactorize,
    OvStep::PrecondSolve,    OvStep::DiagonalPositions, OvStep::ForwardTriangle, OvStep::ForwardInPlace,
    OvStep::ForwardDiagonal, OvStep::SorForward,      OvStep::SsorForward,       OvStep::BackTriangle,
    OvStep::BackInPlace,     OvStep::BackDiagonal,    OvStep::SorBack,           OvStep::SsorBack,
    OvStep::IlutTotal,       OvStep::IlutRowNorm,     OvStep::IlutEliminate,     OvStep::IlutGrow,
    OvStep::IlutDiagonal,
};

TEST(RecordedSteps, EveryStepHasItsOwnIdAndLabel) {
  std::set<int> ids;
  std::set<std::string> labels;
  for (OvStep s : kAllSteps) {
    // insert() returns false in second when the value is already present, so a duplicate fails at
    // the step that repeats it.
    EXPECT_TRUE(ids.insert(static_cast<int>(s)).second) << static_cast<int>(s);
    EXPECT_TRUE(labels.insert(OvStepLabel(s)).second) << OvStepLabel(s);
    EXPECT_STRNE(OvStepLabel(s), "");
  }
  // Fixed spellings: these labels are compared character by character, so even a corrected
  // spelling fails here.
  EXPECT_STREQ(OvStepLabel(OvStep::SolverNormalize), "ViZuzaro-EquNormlize");
  EXPECT_STREQ(OvStepLabel(OvStep::SorForward), "SORForward-AdiagIdxVec");
  EXPECT_STREQ(OvStepLabel(OvStep::ForwardTriangle), "ForwardSub-triangleInput");
}

class StepTimer : public testing::Test {
 protected:
  void SetUp() override {
    stats_.SetEnabled(true);
    // Each reading moves the clock on by 10 ns, so a start and a later stop never see the same
    // time and the elapsed time is above zero.
    stats_.SetClock([this] { return now_ += 10; });
  }
  // at() throws for a step that was never recorded, so a missing record fails the test instead of
  // yielding an empty one.
  const ORVANE::Matrix::OvStatisticsRecord& Record(OvStep s) { return stats_.Records().at(static_cast<int>(s)); }

  OvStatistics stats_;
  OvInt64 now_ = 0;
};

TEST_F(StepTimer, StopsOnEarlyReturnAndOnException) {
  auto earlyReturn = [this](bool leave) {
    // The destructor runs as the lambda returns, so the record is already stopped when the caller
    // looks at it.
    const OvStepTimer timer(stats_, OvStep::SolverInit);
    if (leave) return 1;
    return 2;
  };
  EXPECT_EQ(earlyReturn(true), 1);
  EXPECT_FALSE(Record(OvStep::SolverInit).running);
  EXPECT_EQ(Record(OvStep::SolverInit).name, "ViZuzaro-init");
  try {
    // Stack unwinding destroys the timer before the handler runs, so the interval is closed and
    // counted like a normal one.
    const OvStepTimer timer(stats_, OvStep::PrecondSolve);
    throw std::runtime_error("failed check");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(Record(OvStep::PrecondSolve).running);
  EXPECT_EQ(Record(OvStep::PrecondSolve).FunctCallNums, 1);
  EXPECT_GT(Record(OvStep::PrecondSolve).elapseTime, 0.0);
}

TEST_F(StepTimer, DisabledRecorderStaysEmpty) {
  // Created without SetEnabled(true), unlike the fixture's recorder, so the timer must pass
  // through without adding a record.
  OvStatistics off;
  { const OvStepTimer timer(off, OvStep::SolverProduct); }
  EXPECT_TRUE(off.Records().empty());
}

}  // namespace
