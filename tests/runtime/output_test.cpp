// The output sink: every printed line reaches the installed sink with the format of the stream it
// is meant for, flag changes stay on that stream, and the default sink writes to the stream.

#include <gtest/gtest.h>

#include <iomanip>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "OvOutput.h"
#include "ovruntime/ovoutput.h"
#include "ovruntime/ovstatistics.h"
#include "runtime/runtime_support.h"

namespace {

using ORVANE::Matrix::OvOutputChannel;
using ORVANE::Matrix::OvOutputSink;
using ORVANE::Matrix::OvPrint;
using ORVANE::Matrix::OvSetOutputSink;

// Installs a recording sink for its lifetime and puts the previous one back.
class RecordingSink {
 public:
  RecordingSink()
      : m_previous(OvSetOutputSink([this](OvOutputChannel c, const std::string& text) { pieces.emplace_back(c, text); })) {}
  ~RecordingSink() { OvSetOutputSink(std::move(m_previous)); }
  std::string Text(OvOutputChannel channel) const {
    std::string all;
    for (const auto& p : pieces)
      if (p.first == channel) all += p.second;
    return all;
  }
  std::vector<std::pair<OvOutputChannel, std::string>> pieces;

 private:
  OvOutputSink m_previous;
};

TEST(OutputSink, DefaultSinkWritesToTheStreams) {
  ovtest::CoutCapture out;
  ovtest::CerrCapture err;
  OvPrint() << "to out " << 1 << std::endl;
  OvPrint(OvOutputChannel::Err) << "to err" << std::endl;
  EXPECT_EQ(out.str(), "to out 1\n");
  EXPECT_EQ(err.str(), "to err\n");
}

TEST(OutputSink, InstalledSinkReceivesEveryPieceAndTheStreamsNothing) {
  ovtest::CoutCapture out;
  ovtest::CerrCapture err;
  {
    RecordingSink sink;
    OvPrint() << "a" << std::endl;
    OvPrint(OvOutputChannel::Err) << "b" << std::endl;
    ASSERT_EQ(sink.pieces.size(), 2u);
    EXPECT_EQ(sink.Text(OvOutputChannel::Out), "a\n");
    EXPECT_EQ(sink.Text(OvOutputChannel::Err), "b\n");
  }
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
  // The previous (default) sink is back.
  OvPrint() << "c";
  EXPECT_EQ(out.str(), "c");
}

TEST(OutputSink, SilencingSinkDropsTheText) {
  ovtest::CoutCapture out;
  const OvOutputSink previous = OvSetOutputSink([](OvOutputChannel, const std::string&) {});
  OvPrint() << "dropped" << std::endl;
  OvSetOutputSink(previous);
  EXPECT_EQ(out.str(), "");
}

// Numbers are formatted as std::cout would format them, and flags set while printing stay on
// std::cout, whichever sink receives the text.
TEST(OutputSink, FormatStateComesFromAndGoesBackToTheStream) {
  ovtest::CoutCapture out;
  RecordingSink sink;
  std::cout.precision(3);
  std::cout.setf(std::ios::scientific, std::ios::floatfield);
  OvPrint() << 1.0 << " " << std::left << std::setw(6) << 2 << "|";
  EXPECT_EQ(sink.Text(OvOutputChannel::Out), "1.000e+00 2     |");
  EXPECT_TRUE(std::cout.flags() & std::ios::left);
  EXPECT_TRUE(std::cout.flags() & std::ios::scientific);
  EXPECT_EQ(std::cout.precision(), 3);
  EXPECT_EQ(out.str(), "");
}

// What was written before a failure is still delivered.
TEST(OutputSink, TextBeforeAnExceptionIsDelivered) {
  RecordingSink sink;
  try {
    OvPrint print;
    print << "partial";
    throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(sink.Text(OvOutputChannel::Out), "partial");
}

// A library print (the statistics summary) goes through the sink as well.
TEST(OutputSink, LibraryPrintsGoThroughTheSink) {
  ovtest::TempDir tmp;
  ORVANE::Matrix::OvStatistics stats;
  stats.SetEnabled(true);
  stats.SetOutputDir(tmp.dir());
  ovtest::CoutCapture out;
  RecordingSink sink;
  stats.Report("case", 0.0);
  EXPECT_NE(sink.Text(OvOutputChannel::Out).find("the SummaryInfo of test case is output in: "), std::string::npos);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
