#ifndef OV_OVRUNTIME_OVERRCHECK_H
#define OV_OVRUNTIME_OVERRCHECK_H

// The process-wide error-log object. The error sites of the solver and preconditioner cores
// obtain it after they set an error code; nothing in the library sets its message or writes
// its log, so in normal operation no log file is written.

#include <ctime>
#include <string>

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

class OV_API OvErrCheck {
 public:
  // The one instance, constructed on first use (thread-safe), destroyed when the library unloads.
  static OvErrCheck& GetInstance();

  // Prints where the log goes, then appends one dated line with the message to dir + fileName
  // (no separator is inserted: `dir` carries its own trailing '/'). A file that cannot be
  // opened is skipped silently; an empty path is reported on standard error instead.
  virtual void WriteLog(const std::string& dir, const std::string& fileName, const std::string& tag);

  const std::string& GetMessage() const { return m_message; }
  // For diagnostics and tests; the library leaves the message empty.
  void SetMessage(const std::string& message) { m_message = message; }

 private:
  OvErrCheck() = default;
  OvErrCheck(const OvErrCheck&) = delete;
  OvErrCheck& operator=(const OvErrCheck&) = delete;

  std::string m_message;
};

// "Date: %d-%d-%d  Time : %d: %d: %d" with the full year, month, day, hour, minute and second.
OV_API std::string OvFormatLogDate(const std::tm& local);

// The wall clock the log reads; tests install a fixed one, nullptr restores std::time.
using OvLogClock = std::time_t (*)();
OV_API void OvSetLogClock(OvLogClock clock);

}  // namespace Matrix
}  // namespace ORVANE

#endif
