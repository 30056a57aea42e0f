#include "platform/ovprocess.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace ORVANE {
namespace Matrix {

namespace {

// The value of one "Name:   1234 kB" line in bytes; false when the line is another field.
bool ReadKbField(const std::string& line, const std::string& name, OvUInt64& bytes) {
  if (line.compare(0, name.size(), name) != 0) return false;
  std::istringstream in(line.substr(name.size()));
  OvUInt64 kb = 0;
  if (!(in >> kb)) return false;
  bytes = kb * 1024;
  return true;
}

}  // namespace

OvProcessMemory OvParseProcessStatus(const std::string& statusText) {
  OvProcessMemory memory;
  std::istringstream in(statusText);
  std::string line;
  while (std::getline(in, line)) {
    ReadKbField(line, "VmRSS:", memory.workingSetBytes) ||
        ReadKbField(line, "VmHWM:", memory.peakWorkingSetBytes);
  }
  return memory;
}

OvProcessMemory OvQueryProcessMemory() {
  std::ifstream status("/proc/self/status");
  if (!status) return OvProcessMemory();
  std::ostringstream text;
  text << status.rdbuf();
  return OvParseProcessStatus(text.str());
}

std::string OvReadSymlink(const std::string& link) {
  // readlink truncates silently: a result that fills the buffer may be cut, so grow and retry.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string OvExecutablePath() { return OvReadSymlink("/proc/self/exe"); }

}  // namespace Matrix
}  // namespace ORVANE
