#ifndef OV_OVRUNTIME_OVSTATISTICS_H
#define OV_OVRUNTIME_OVSTATISTICS_H

// Named-step timer and memory recorder of the solver and preconditioner cores.
//
// A recorder is created disabled and the library never enables it, so Start, Stop and the
// writing part of Report do nothing in normal operation. The controls below the three
// operations (enable, report directory, clock and memory sources) exist for tests and
// diagnostics.

#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "OvTypes.h"
#include "platform/ovprocess.h"

namespace ORVANE {
namespace Matrix {

// Every step the library records, each with an id of its own; OvStepLabel gives the name it is
// reported under.
enum class OvStep : int {
  // solver cores
  SolverInit = 1,          // "ViZuzaro-init"
  SolverIterate = 2,       // "ViZuzaro-IterSolve"
  SolverPrecondInit = 3,   // "ViZuzaro-PrecondInit"
  SolverNormalize = 4,     // "ViZuzaro-EquNormlize"
  SolverProduct = 5,       // "IterSolve-spMV"
  SolverPrecondSolve = 6,  // "IterSolve-precondSolve"
  SolverPrint = 7,         // "IterSolve-Print"
  // preconditioner cores
  PrecondFactorize = 10,    // "factorize"
  PrecondSolve = 11,        // "solve"
  DiagonalPositions = 20,   // "GetDiagIdx"
  ForwardTriangle = 30,     // "ForwardSub-triangleInput"
  ForwardInPlace = 31,      // "ForwardSub-Inplace"
  ForwardDiagonal = 32,     // "Forwardsub-AdiagIdxVec"
  SorForward = 33,          // "SORForward-AdiagIdxVec"
  SsorForward = 34,         // "SSORForward-AdiagIdxVec"
  BackTriangle = 40,        // "BackSubstitute-triangleInput"
  BackInPlace = 41,         // "BackSubstitute-triInplace"
  BackDiagonal = 42,        // "BackSubstite-AdiagIdxVec"
  SorBack = 43,             // "SORBack-AdiagIdxVec"
  SsorBack = 44,            // "SSORBack-AdiagIdxVec"
  // ILUT elimination
  IlutTotal = 50,      // "OVTEST ILUT 0"
  IlutRowNorm = 51,    // "OVTEST ILUT 1"
  IlutEliminate = 52,  // "OVTEST ILUT 2"
  IlutGrow = 53,       // "OVTEST ILUT 3"
  IlutDiagonal = 54,   // "OVTEST ILUT 4"
};

// The report name of a step.
OV_API const char* OvStepLabel(OvStep step);

// One step's accumulated figures.
struct OvStatisticsRecord {
  int FunctCallNums = 0;    // how often the step was started
  double elapseTime = 0.0;  // total elapsed seconds
  double workMemory = 0.0;  // working set at the last stop, in 10^6 bytes
  double peakMemory = 0.0;  // peak working set at the last stop, in 10^6 bytes
  std::string name;         // label given at the first start
  OvInt64 startTime = 0;    // latest start, nanoseconds of the recorder's clock
  bool running = false;     // a start is waiting for its stop
};

// Nanoseconds of std::chrono::steady_clock: the default clock of every recorder.
OV_API OvInt64 OvSteadyClockNanoseconds();

class OV_API OvStatistics {
 public:
  using Clock = std::function<OvInt64()>;               // monotonic nanoseconds
  using MemoryProbe = std::function<OvProcessMemory()>;  // current and peak resident bytes

  OvStatistics();
  ~OvStatistics();
  OvStatistics(const OvStatistics&) = delete;
  OvStatistics& operator=(const OvStatistics&) = delete;

  // Marks the start of step `id`; the label is kept from the step's first start only.
  void Start(int id, const std::string& label);
  // Marks the end of step `id`: adds the interval since its start and notes the memory.
  // A stop without a pending start of the same id is ignored.
  void Stop(int id);
  // The same for a step of the library; nothing is built or looked up while disabled.
  void Start(OvStep step) {
    if (m_enabled) Start(static_cast<int>(step), OvStepLabel(step));
  }
  void Stop(OvStep step) {
    if (m_enabled) Stop(static_cast<int>(step));
  }
  // Appends the summary of every step slower than `threshold` seconds to "OvTest.time" in the
  // report directory and prints it; only the choice of the directory happens when disabled.
  void Report(const std::string& caseName, double threshold);

  void SetEnabled(bool enabled) { m_enabled = enabled; }
  bool IsEnabled() const { return m_enabled; }
  // The report directory including its trailing '/'; empty means the executable's directory.
  void SetOutputDir(const std::string& dir) { m_outputDir = dir; }
  const std::string& GetOutputDir() const { return m_outputDir; }
  // Replaces the clock or the memory probe; an empty function restores the default
  // (steady clock, /proc/self/status).
  void SetClock(Clock clock);
  void SetMemoryProbe(MemoryProbe probe);

  const std::map<int, OvStatisticsRecord>& Records() const { return m_records; }

 private:
  bool m_enabled = false;
  std::string m_outputDir;
  std::map<int, OvStatisticsRecord> m_records;
  std::ofstream m_file;
  Clock m_clock;
  MemoryProbe m_memory;
};

// Records one step for the lifetime of the object: started on construction, stopped on
// destruction, so early returns and exceptions stop it as well.
class OvStepTimer {
 public:
  OvStepTimer(OvStatistics& statistics, OvStep step) : m_statistics(statistics), m_step(step) {
    m_statistics.Start(step);
  }
  ~OvStepTimer() { m_statistics.Stop(m_step); }
  OvStepTimer(const OvStepTimer&) = delete;
  OvStepTimer& operator=(const OvStepTimer&) = delete;

 private:
  OvStatistics& m_statistics;
  OvStep m_step;
};

// The report directory rule: the directory of the host executable, or the part of its path up
// to the first whole directory component equal to `folder`; with a trailing '/'.
OV_API std::string GetModuleDir(const std::string& folder);

// The same rule on a given executable path. A `folder` that names no directory component of
// the path gives the executable's directory; a path without any '/' gives an empty result
// (the current directory).
OV_API std::string OvModuleDirOf(const std::string& executablePath, const std::string& folder);

}  // namespace Matrix
}  // namespace ORVANE

#endif
