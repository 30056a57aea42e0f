/*
 * Times the steps of a run and writes a summary of them. Start opens an interval in the record of
 * an id, Stop adds its length to that record and samples the process memory, and Report writes the
 * records whose time lies above a threshold, first to a file opened for appending, then through
 * OvPrint. Clock and memory probe can be replaced, and while the enabled flag is off no interval
 * is recorded and no report written. The path helpers find the folder for the report file.
 */
#include "ovruntime/ovstatistics.h"
#include "ovruntime/ovoutput.h"

#include <chrono>
#include <iomanip>
#include <iostream>

namespace ORVANE {
namespace Matrix {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;
constexpr double kBytesPerMegabyte = 1e6;

// One column of the summary: left-adjusted in 20 characters, then a blank.
template <class Value>
void Column(std::ostream& out, const Value& value) {
  // setw holds for one insertion, so it is set again for each value. Longer text is not cut: the
  // 28 characters of BackSubstitute-triangleInput push the rest of their row to the right.
  out << std::left << std::setw(20) << value << " ";
}

void HeaderColumns(std::ostream& out) {
  Column(out, "processID");
  Column(out, "processName");
  Column(out, "FunctCallNums ");
  Column(out, "elapseTime");
  Column(out, "workMemory");
  Column(out, "peakMemory");
  out << std::endl;
}

void RecordColumns(std::ostream& out, int rowId, const OvStatisticsRecord& r) {
  Column(out, rowId);
  Column(out, r.name);
  Column(out, r.FunctCallNums);
  Column(out, r.elapseTime);
  Column(out, r.workMemory);
  Column(out, r.peakMemory);
  out << std::endl;
}

}  // namespace

const char* OvStepLabel(OvStep step) {
  switch (step) {
    case OvStep::SolverInit: return "ViZuzaro-init";
    case OvStep::SolverIterate: return "ViZuzaro-IterSolve";
    case OvStep::SolverPrecondInit: return "ViZuzaro-PrecondInit";
    case OvStep::SolverNormalize: return "ViZuzaro-EquNormlize";
    case OvStep::SolverProduct: return "IterSolve-spMV";
    case OvStep::SolverPrecondSolve: return "IterSolve-precondSolve";
    case OvStep::SolverPrint: return "IterSolve-Print";
    case OvStep::PrecondFactorize: return "factorize";
    case OvStep::PrecondSolve: return "solve";
    case OvStep::DiagonalPositions: return "GetDiagIdx";
    case OvStep::ForwardTriangle: return "ForwardSub-triangleInput";
    case OvStep::ForwardInPlace: return "ForwardSub-Inplace";
    case OvStep::ForwardDiagonal: return "Forwardsub-AdiagIdxVec";
    case OvStep::SorForward: return "SORForward-AdiagIdxVec";
    case OvStep::SsorForward: return "SSORForward-AdiagIdxVec";
    case OvStep::BackTriangle: return "BackSubstitute-triangleInput";
    case OvStep::BackInPlace: return "BackSubstitute-triInplace";
    case OvStep::BackDiagonal: return "BackSubstite-AdiagIdxVec";
    case OvStep::SorBack: return "SORBack-AdiagIdxVec";
    case OvStep::SsorBack: return "SSORBack-AdiagIdxVec";
    case OvStep::IlutTotal: return "OVTEST ILUT 0";
    case OvStep::IlutRowNorm: return "OVTEST ILUT 1";
    case OvStep::IlutEliminate: return "OVTEST ILUT 2";
    case OvStep::IlutGrow: return "OVTEST ILUT 3";
    case OvStep::IlutDiagonal: return "OVTEST ILUT 4";
  }
  // Reached only by a value that matches no case; callers then get an empty text, not a null
  // pointer.
  return "";
}

OvInt64 OvSteadyClockNanoseconds() {
  const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
}

OvStatistics::OvStatistics() : m_clock(&OvSteadyClockNanoseconds), m_memory(&OvQueryProcessMemory) {}

OvStatistics::~OvStatistics() = default;

void OvStatistics::SetClock(Clock clock) {
  // An empty function brings back the steady clock, so Start and Stop call m_clock without a test.
  // Changing the clock between a Start and its Stop would subtract readings with different
  // origins.
  m_clock = clock ? std::move(clock) : Clock(&OvSteadyClockNanoseconds);
}

void OvStatistics::SetMemoryProbe(MemoryProbe probe) {
  m_memory = probe ? std::move(probe) : MemoryProbe(&OvQueryProcessMemory);
}

void OvStatistics::Start(int id, const std::string& label) {
  if (!m_enabled) return;
  const OvInt64 now = m_clock();
  auto found = m_records.find(id);
  if (found == m_records.end()) {
    found = m_records.emplace(id, OvStatisticsRecord()).first;
    // The label counts only at the first start of an id; later ones are ignored.
    found->second.name = label;
  }
  OvStatisticsRecord& record = found->second;
  // A second Start without a Stop moves the start time forward: the open interval is dropped, yet
  // the call is counted.
  record.startTime = now;
  record.running = true;
  ++record.FunctCallNums;
}

void OvStatistics::Stop(int id) {
  if (!m_enabled) return;
  // Read before the lookup and the memory probe, so that their cost stays out of the interval.
  const OvInt64 now = m_clock();
  // Only a pending start is closed: a stop of an unknown id, or a second stop, would otherwise
  // add the whole clock reading or count one interval twice.
  auto found = m_records.find(id);
  if (found == m_records.end() || !found->second.running) return;
  OvStatisticsRecord& record = found->second;
  const OvProcessMemory memory = m_memory();
  // Intervals add up: a start at 2000000000 and a stop at 3500000000 add 1.5 seconds. The two
  // memory figures are overwritten instead and show the latest stop.
  record.elapseTime += static_cast<double>(now - record.startTime) / kNanosecondsPerSecond;
  record.workMemory = static_cast<double>(memory.workingSetBytes) / kBytesPerMegabyte;
  record.peakMemory = static_cast<double>(memory.peakWorkingSetBytes) / kBytesPerMegabyte;
  record.running = false;
}

void OvStatistics::Report(const std::string& caseName, double threshold) {
  const std::string dir = m_outputDir.empty() ? GetModuleDir("") : m_outputDir;
  if (!m_enabled) return;

  const std::string path = dir + "OvTest.time";
  OvPrint() << "the SummaryInfo of test case is output in: " << path << std::endl;

  // A file that cannot be opened leaves the stream failed, so the writes below do nothing.
  m_file.open(path, std::ios::out | std::ios::app);
  m_file << std::endl;
  m_file << std::string(65, '*') << std::endl;
  Column(m_file, "Problem :   ");
  Column(m_file, caseName);
  m_file << std::endl;
  HeaderColumns(m_file);
  for (const auto& entry : m_records) {
    if (entry.second.elapseTime > threshold) RecordColumns(m_file, 1, entry.second);
  }
  // m_file is a member, and opening a stream that is still open fails, so the next Report depends
  // on this close.
  m_file.close();

  OvPrint print;
  std::ostream& out = print.stream();
  out << std::endl;
  out << "*********the elapse time of " << caseName << " is followed*********" << std::endl;
  HeaderColumns(out);
  int row = 0;
  for (const auto& entry : m_records) {
    if (entry.second.elapseTime > threshold) RecordColumns(out, ++row, entry.second);
  }
}

std::string OvModuleDirOf(const std::string& executablePath, const std::string& folder) {
  const size_t lastSlash = executablePath.rfind('/');
  if (lastSlash == std::string::npos) return std::string();
  const std::string executableDir = executablePath.substr(0, lastSlash + 1);
  if (folder.empty()) return executableDir;

  // Walk the directory components (the file name is not one) and stop at the first that equals
  // `folder` as a whole.
  size_t begin = 0;
  // Since begin is at most lastSlash, find succeeds. For /opt/app/bin/tool and folder app the
  // components tried are the empty one, opt and app, and the result is /opt/app/; with no match it
  // is /opt/app/bin/.
  while (begin <= lastSlash) {
    const size_t end = executablePath.find('/', begin);
    if (executablePath.compare(begin, end - begin, folder) == 0) {
      return executablePath.substr(0, end + 1);
    }
    begin = end + 1;
  }
  return executableDir;
}

std::string GetModuleDir(const std::string& folder) { return OvModuleDirOf(OvExecutablePath(), folder); }

}  // namespace Matrix
}  // namespace ORVANE
