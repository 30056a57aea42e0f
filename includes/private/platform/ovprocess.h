#ifndef OV_PLATFORM_OVPROCESS_H
#define OV_PLATFORM_OVPROCESS_H

// Process services: resident memory and the path of the host executable, read from /proc.

#include <string>

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// The process's resident set now and at its peak, in bytes.
struct OvProcessMemory {
  OvUInt64 workingSetBytes = 0;
  OvUInt64 peakWorkingSetBytes = 0;
};

// VmRSS and VmHWM of /proc/self/status; a field that cannot be read gives 0.
OV_API OvProcessMemory OvQueryProcessMemory();

// Parses the text of a /proc/<pid>/status file (kB values, as the kernel writes them).
OV_API OvProcessMemory OvParseProcessStatus(const std::string& statusText);

// The target of the symbolic link `link`, of any length; empty when it cannot be read.
OV_API std::string OvReadSymlink(const std::string& link);

// The full path of the executable that started the process (readlink of /proc/self/exe, of any
// length); empty when it cannot be read.
OV_API std::string OvExecutablePath();

}  // namespace Matrix
}  // namespace ORVANE

#endif
