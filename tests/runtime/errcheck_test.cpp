// Error log: the single instance, the console line and the exact log line on a fixed clock.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <climits>
#include <ctime>
#include <string>

#include "ovruntime/overrcheck.h"
#include "runtime/runtime_support.h"

using ORVANE::Matrix::OvErrCheck;

namespace {

// 5 March 2024, 09:07:03 UTC.
std::time_t FixedTime() {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so month 2 is March.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 3;
  // timegm reads the fields as UTC whatever TZ says; mktime would shift the instant with the local
  // zone.
  return timegm(&t);
}

// Runs each test in UTC on the fixed clock, with an empty message, and restores all three.
class ErrLogTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    hadTz_ = tz != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv. hadTz_ tells an unset
    // variable from an empty one.
    if (hadTz_) savedTz_ = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
    ORVANE::Matrix::OvSetLogClock(&FixedTime);
  }
  void TearDown() override {
    ORVANE::Matrix::OvSetLogClock(nullptr);
    // The instance is shared by the whole process, so a message left behind would reach later
    // tests, including the one that expects it empty.
    OvErrCheck::GetInstance().SetMessage("");
    if (hadTz_) {
      setenv("TZ", savedTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // Makes the C library take up the restored zone.
    tzset();
  }

  // Returns only the console output; callers read the log file themselves.
  std::string Write(const std::string& dir, const std::string& file, const std::string& tag) {
    ovtest::CoutCapture capture;
    OvErrCheck::GetInstance().WriteLog(dir, file, tag);
    return capture.str();
  }

  ovtest::TempDir tmp_;
  bool hadTz_ = false;
  std::string savedTz_;
};

// Numbers are not zero-padded: the month prints as 3, and minute 7 as " 7" after the colon's
// space.
const std::string kDate = "Date: 2024-3-5  Time : 9: 7: 3";  // exactly 30 characters

}  // namespace

TEST(OvErrCheckTest, OneInstanceWithAnEmptyMessage) {
  OvErrCheck& first = OvErrCheck::GetInstance();
  EXPECT_EQ(&first, &OvErrCheck::GetInstance());
  EXPECT_EQ(first.GetMessage(), "");
}

TEST_F(ErrLogTest, WritesTheConsoleLineAndAppendsOneDatedLine) {
  const std::string path = tmp_.dir() + "run.log";
  // The tag goes directly before the text, hence "TThe".
  EXPECT_EQ(Write(tmp_.dir(), "run.log", "T"), "TThe ViZuzaro log file is output to: " + path + "\n");
  // The message is padded with spaces to 150 characters, so an empty one gives 150 spaces.
  const std::string line = kDate + "  T  " + std::string(150, ' ') + "\n";
  EXPECT_EQ(ovtest::ReadFile(path), line);

  OvErrCheck::GetInstance().SetMessage("solver diverged");
  Write(tmp_.dir(), "run.log", "T");
  // "solver diverged" has 15 characters, leaving 135 spaces. The first line must still be there,
  // which shows that the file is appended to.
  EXPECT_EQ(ovtest::ReadFile(path),
            line + kDate + "  T  solver diverged" + std::string(150 - 15, ' ') + "\n");
}

TEST_F(ErrLogTest, DirectoryWithoutTrailingSlashRunsIntoTheFileName) {
  const std::string console = Write(tmp_.dir() + "logs", "run.log", "");
  EXPECT_EQ(console, "The ViZuzaro log file is output to: " + tmp_.dir() + "logsrun.log\n");
  EXPECT_TRUE(ovtest::FileExists(tmp_.dir() + "logsrun.log"));
}

TEST_F(ErrLogTest, UnopenableFileIsSkippedAfterTheConsoleLine) {
  const std::string console = Write(tmp_.dir() + "missing/", "run.log", "E");
  EXPECT_EQ(console, "EThe ViZuzaro log file is output to: " + tmp_.dir() + "missing/run.log\n");
  // The missing directory must not be created either.
  EXPECT_FALSE(ovtest::FileExists(tmp_.dir() + "missing"));
}

TEST_F(ErrLogTest, EmptyPathIsReportedOnStandardError) {
  ovtest::CerrCapture err;
  EXPECT_EQ(Write("", "", "T"), "");
  EXPECT_EQ(err.str(), "Input File path is not existed or invalid!\n");
}

TEST(OvLogDateTest, WidestFieldsAreNotTruncated) {
  std::tm t{};
  // The largest year that survives adding 1900 without overflow; it prints as 2147483647.
  t.tm_year = INT_MAX - 1900;
  t.tm_mon = 11;
  t.tm_mday = INT_MIN;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 60;
  EXPECT_EQ(ORVANE::Matrix::OvFormatLogDate(t), "Date: 2147483647-12--2147483648  Time : 23: 59: 60");
  std::tm december{};
  december.tm_year = 1999 - 1900;
  december.tm_mon = 11;
  december.tm_mday = 31;
  EXPECT_EQ(ORVANE::Matrix::OvFormatLogDate(december), "Date: 1999-12-31  Time : 0: 0: 0");
}

TEST_F(ErrLogTest, DateIsLocalTime) {
  // POSIX zone strings count west as positive, so -2 lies east and 09:07:03 UTC becomes 11:07:03.
  setenv("TZ", "XST-2", 1);  // two hours east of UTC
  tzset();
  Write(tmp_.dir(), "run.log", "T");
  // The two-digit hour makes the date 31 characters long; the 32nd is the space after it.
  EXPECT_EQ(ovtest::ReadFile(tmp_.dir() + "run.log").substr(0, 32), "Date: 2024-3-5  Time : 11: 7: 3 ");
}
