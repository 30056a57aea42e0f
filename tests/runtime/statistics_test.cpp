// Statistics recorder: disabled by default, step accounting on an injected clock and memory
// probe, the exact summary file and console table, and the report directory rule.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "ovruntime/ovstatistics.h"
#include "platform/ovprocess.h"
#include "runtime/runtime_support.h"

using ORVANE::Matrix::OvProcessMemory;
using ORVANE::Matrix::OvStatistics;

namespace {

// Columns of the summary: each left-adjusted in 20 characters and followed by a blank.
std::string Row(std::initializer_list<std::string> columns) {
  std::string line;
  // The size is tested first because it is unsigned: 20 - c.size() would wrap for a longer column.
  // "solve" gets 15 blanks plus the separator, 21 characters in all, while a long path is written
  // whole with one blank behind it.
  for (const std::string& c : columns) line += c + std::string(c.size() < 20 ? 20 - c.size() : 0, ' ') + " ";
  return line + "\n";
}

// Equals Row() of the six column names, 21 characters each, so the header lines up with the data
// rows. It is spelled out so that a mistake in Row() cannot hide in both.
const std::string kHeader =
    "processID            processName          FunctCallNums        elapseTime           "
    "workMemory           peakMemory           \n";

// Runs the recorder on a clock and memory probe that read now_ and memory_, so elapsed times and
// memory values are exact numbers the tests can compare.
class EnabledRecorderTest : public testing::Test {
 protected:
  void SetUp() override {
    stats_.SetEnabled(true);
    stats_.SetOutputDir(tmp_.dir());
    // The lambdas capture the fixture, not a value, so a change to now_ or memory_ is seen at the
    // recorder's next reading.
    stats_.SetClock([this] { return now_; });
    stats_.SetMemoryProbe([this] { return memory_; });
  }

  // Sets the time before the call, because Start() takes its reading from the clock during the
  // call.
  void StartAt(OvInt64 ns, int id, const std::string& label) {
    now_ = ns;
    stats_.Start(id, label);
  }
  // The braces in the tests give the working set first and the peak second, in bytes. Tests that
  // don't look at memory omit them and get zeros in the table.
  void StopAt(OvInt64 ns, int id, OvProcessMemory memory = OvProcessMemory()) {
    now_ = ns;
    memory_ = memory;
    stats_.Stop(id);
  }
  std::string ReportText(const std::string& caseName, double threshold) {
    ovtest::CoutCapture capture;
    stats_.Report(caseName, threshold);
    // Report() leaves left adjustment set on std::cout. This is checked while the capture is
    // alive, since the capture restores the stream at its end.
    EXPECT_TRUE(std::cout.flags() & std::ios::left);
    return capture.str();
  }
  std::string SummaryPath() const { return tmp_.dir() + "OvTest.time"; }

  // Declared before the recorder, so it is destroyed after it and the directory exists for the
  // recorder's whole life.
  ovtest::TempDir tmp_;
  OvStatistics stats_;
  OvInt64 now_ = 0;
  OvProcessMemory memory_;
};

}  // namespace

TEST(OvStatisticsTest, DisabledRecorderRecordsAndWritesNothing) {
  ovtest::TempDir tmp;
  OvStatistics stats;
  EXPECT_FALSE(stats.IsEnabled());
  EXPECT_TRUE(stats.GetOutputDir().empty());
  // A valid directory is set so that the missing file below shows that Report() wrote nothing, not
  // that it had nowhere to write.
  stats.SetOutputDir(tmp.dir());
  ovtest::CoutCapture capture;
  stats.Start(1, "step");
  stats.Stop(1);
  stats.Stop(2);
  stats.Report("case", 0.0);
  EXPECT_TRUE(stats.Records().empty());
  EXPECT_EQ(capture.str(), "");
  EXPECT_FALSE(ovtest::FileExists(tmp.dir() + "OvTest.time"));
}

// The intervals are 1.0 to 2.5 s and 4.0 to 4.25 s, so the sum is 1.5 + 0.25 = 1.75 s; the pause
// between them is not counted. Label "b" is dropped because id 3 already has a name.
TEST_F(EnabledRecorderTest, RepeatedStepKeepsFirstLabelCountsStartsAndSumsIntervals) {
  StartAt(1'000'000'000, 3, "a");
  StopAt(2'500'000'000, 3, {30'000'000, 50'000'000});
  StartAt(4'000'000'000, 3, "b");
  StopAt(4'250'000'000, 3, {12'345'678, 60'000'000});
  ASSERT_EQ(stats_.Records().size(), 1u);
  const auto& r = stats_.Records().at(3);
  EXPECT_EQ(r.name, "a");
  EXPECT_EQ(r.FunctCallNums, 2);
  EXPECT_DOUBLE_EQ(r.elapseTime, 1.75);
  // Memory is overwritten at each stop, in units of 10^6 bytes.
  EXPECT_DOUBLE_EQ(r.workMemory, 12.345678);
  EXPECT_DOUBLE_EQ(r.peakMemory, 60.0);
}

// An unmatched stop neither creates a record nor changes one. After the stop at 2 s, the one at 7
// s leaves the elapsed time at 1.0 and the memory at 3 and 4.
TEST_F(EnabledRecorderTest, StopWithoutPendingStartIsIgnored) {
  StopAt(9'000'000'000, 5, {1'000'000, 1'000'000});
  EXPECT_TRUE(stats_.Records().empty());

  StartAt(1'000'000'000, 1, "once");
  StopAt(2'000'000'000, 1, {3'000'000, 4'000'000});
  StopAt(7'000'000'000, 1, {8'000'000, 9'000'000});
  const auto& r = stats_.Records().at(1);
  EXPECT_EQ(r.FunctCallNums, 1);
  EXPECT_DOUBLE_EQ(r.elapseTime, 1.0);
  EXPECT_DOUBLE_EQ(r.workMemory, 3.0);
  EXPECT_DOUBLE_EQ(r.peakMemory, 4.0);
}

// With threshold 0.1, "assemble" (1.5 s) and "solve" (0.125 + 0.125 = 0.25 s) are listed and
// "tiny" (0.05 s) is left out. 12.345678 prints as 12.3457, the stream's six significant digits,
// and "solve" shows the memory of its last stop.
TEST_F(EnabledRecorderTest, ReportWritesTheSummaryFileAndTheConsoleTable) {
  StartAt(1'000'000'000, 2, "assemble");
  StopAt(2'500'000'000, 2, {12'345'678, 20'000'000});
  StartAt(3'000'000'000, 7, "solve");
  StopAt(3'125'000'000, 7, {30'000'000, 40'500'000});
  StartAt(4'000'000'000, 7, "ignored");
  StopAt(4'125'000'000, 7, {31'000'000, 41'000'000});
  StartAt(5'000'000'000, 9, "tiny");
  StopAt(5'050'000'000, 9, {1'000'000, 2'000'000});

  const std::string console = ReportText("caseA", 0.1);
  // The first column is a running row number, 1 and 2, not the step ids 2 and 7.
  EXPECT_EQ(console, "the SummaryInfo of test case is output in: " + SummaryPath() + "\n" + "\n" +
                         "*********the elapse time of caseA is followed*********\n" + kHeader +
                         Row({"1", "assemble", "1", "1.5", "12.3457", "20"}) +
                         Row({"2", "solve", "2", "0.25", "31", "41"}));

  // The file numbers every row 1.
  const std::string block = "\n" + std::string(65, '*') + "\n" + Row({"Problem :   ", "caseA"}) +
                            kHeader + Row({"1", "assemble", "1", "1.5", "12.3457", "20"}) +
                            Row({"1", "solve", "2", "0.25", "31", "41"});
  EXPECT_EQ(ovtest::ReadFile(SummaryPath()), block);

  // A second report appends a second block with the same steps.
  ReportText("caseA", 0.1);
  // Equal blocks also show that reporting does not clear or change the records.
  EXPECT_EQ(ovtest::ReadFile(SummaryPath()), block + block);
}

TEST_F(EnabledRecorderTest, OnlyStepsStrictlySlowerThanTheThresholdAreListed) {
  // A start at clock value 0 is a real start, so zero must not serve as a mark for "not started".
  StartAt(0, 1, "half");
  StopAt(500'000'000, 1);
  StartAt(600'000'000, 2, "instant");
  StopAt(600'000'000, 2);

  const std::string atHalf = ReportText("t", 0.5);
  EXPECT_EQ(atHalf.find("half"), std::string::npos) << atHalf;

  const std::string atZero = ReportText("t", 0.0);
  EXPECT_NE(atZero.find(Row({"1", "half", "1", "0.5", "0", "0"})), std::string::npos) << atZero;
  // An interval of 0 s is not greater than a threshold of 0, so such a step stays out even of the
  // widest report.
  EXPECT_EQ(atZero.find("instant"), std::string::npos) << atZero;
}

TEST_F(EnabledRecorderTest, UnopenableSummaryStillPrintsAndLaterReportsWrite) {
  StartAt(0, 1, "step");
  StopAt(2'000'000'000, 1);
  // The directory is never created, so the summary file cannot be opened there.
  stats_.SetOutputDir(tmp_.dir() + "missing/");
  const std::string console = ReportText("c", 0.0);
  // rfind with position 0 matches at the start of the text alone, which makes this a prefix test.
  EXPECT_EQ(console.rfind("the SummaryInfo of test case is output in: " + tmp_.dir() + "missing/OvTest.time\n", 0), 0u);
  EXPECT_NE(console.find(Row({"1", "step", "1", "2", "0", "0"})), std::string::npos);

  stats_.SetOutputDir(tmp_.dir());
  ReportText("c", 0.0);
  const std::string file = ovtest::ReadFile(SummaryPath());
  // rfind without a position returns the last match. A result of 0 therefore means one block in
  // the file, with nothing carried over from the failed report.
  EXPECT_EQ(file.rfind("\n" + std::string(65, '*') + "\n"), 0u);
  EXPECT_NE(file.find(Row({"1", "step", "1", "2", "0", "0"})), std::string::npos);
}

TEST_F(EnabledRecorderTest, DefaultClockAndProbeReadTheProcess) {
  stats_.SetClock(nullptr);
  stats_.SetMemoryProbe(nullptr);
  stats_.Start(4, "real");
  stats_.Stop(4);
  const auto& r = stats_.Records().at(4);
  // Two readings of a real clock may coincide, so zero is accepted here.
  EXPECT_GE(r.elapseTime, 0.0);
  EXPECT_GT(r.workMemory, 0.0);
  EXPECT_GE(r.peakMemory, r.workMemory);
}

TEST(OvProcessTest, StatusFieldsAreReadInKibibytes) {
  const OvProcessMemory m = ORVANE::Matrix::OvParseProcessStatus(
      "Name:\ttest\nVmPeak:\t  999999 kB\nVmHWM:\t    2048 kB\nVmRSS:\t    1024 kB\nThreads:\t1\n");
  // VmRSS gives the working set and VmHWM its peak, each times 1024. VmPeak, the virtual size,
  // must not be taken for the peak.
  EXPECT_EQ(m.workingSetBytes, 1024u * 1024u);
  EXPECT_EQ(m.peakWorkingSetBytes, 2048u * 1024u);
  const OvProcessMemory none = ORVANE::Matrix::OvParseProcessStatus("Name:\tx\n");
  EXPECT_EQ(none.workingSetBytes, 0u);
  EXPECT_EQ(none.peakWorkingSetBytes, 0u);

  const OvProcessMemory live = ORVANE::Matrix::OvQueryProcessMemory();
  EXPECT_GT(live.workingSetBytes, 0u);
  EXPECT_GE(live.peakWorkingSetBytes, live.workingSetBytes);
}

TEST(GetModuleDirTest, WholeComponentsAndFallbackToTheExecutableDirectory) {
  struct Case {
    const char* path;
    const char* folder;
    const char* dir;
  };
  // The result is the path up to and including the matched component, with its slash: "a" cuts
  // "/a/b/host" to "/a/". An empty folder gives the executable's directory, and a path without a
  // slash gives an empty string.
  const Case cases[] = {
      {"/a/b/host", "", "/a/b/"},
      {"/a/b/host", "b", "/a/b/"},
      {"/a/b/host", "a", "/a/"},
      {"/a/b/host", "x", "/a/b/"},          // not found: the executable's directory
      {"/xbx/b/host", "b", "/xbx/b/"},      // a part of a component is no match
      {"/a/bb/host", "b", "/a/bb/"},
      {"/a/b/c/b/host", "b", "/a/b/"},      // the first match wins
      {"/a/b/host", "host", "/a/b/"},       // the file name is not a directory
      {"/host", "", "/"},
      {"host", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " / " << c.folder);
    EXPECT_EQ(ORVANE::Matrix::OvModuleDirOf(c.path, c.folder), c.dir);
  }
}

TEST(OvProcessTest, LinksOfAnyLengthAreReadWhole) {
  ovtest::TempDir tmp;
  for (size_t length : {1u, 255u, 256u, 257u, 1000u, 4000u}) {
    SCOPED_TRACE(length);
    // Parts of at most 200 characters keep each name under the usual 255-byte limit. For 256: 1
    // grows to 202, then 54 letters and a slash make 257, and resize drops the extra one.
    std::string target = "/";
    while (target.size() < length) target += std::string(std::min<size_t>(200, length - target.size()), 'd') + "/";
    target.resize(length);
    const std::string link = tmp.dir() + "link" + std::to_string(length);
    // symlink() does not need its target to exist, so the long paths are never created.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(ORVANE::Matrix::OvReadSymlink(link), target);
  }
  EXPECT_EQ(ORVANE::Matrix::OvReadSymlink(tmp.dir() + "absent"), "");
}

TEST(GetModuleDirTest, UsesThisExecutable) {
  const std::string exe = ORVANE::Matrix::OvExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_runtime");
  const std::string dir = ORVANE::Matrix::GetModuleDir("");
  EXPECT_EQ(dir, exe.substr(0, exe.rfind('/') + 1));
  // Holds as long as no directory above the executable's own is called "tests", since the first
  // match would cut the path there.
  EXPECT_EQ(ORVANE::Matrix::GetModuleDir("tests"), dir);
}
