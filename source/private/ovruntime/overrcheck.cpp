#include "ovruntime/overrcheck.h"
#include "ovruntime/ovoutput.h"

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>

namespace ORVANE {
namespace Matrix {

namespace {

std::time_t SystemTime() { return std::time(nullptr); }

OvLogClock g_clock = &SystemTime;

}  // namespace

void OvSetLogClock(OvLogClock clock) { g_clock = clock ? clock : &SystemTime; }

std::string OvFormatLogDate(const std::tm& local) {
  // Six ints of at most 11 characters each and the 26 characters of text fit with room to spare.
  char text[128];
  std::snprintf(text, sizeof text, "Date: %d-%d-%d  Time : %d: %d: %d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

OvErrCheck& OvErrCheck::GetInstance() {
  static OvErrCheck instance;
  return instance;
}

void OvErrCheck::WriteLog(const std::string& dir, const std::string& fileName, const std::string& tag) {
  const std::string path = dir + fileName;
  if (path.empty()) {
    OvPrint(OvOutputChannel::Err) << "Input File path is not existed or invalid!" << std::endl;
    return;
  }
  OvPrint() << tag << "The ViZuzaro log file is output to: " << path << std::endl;

  // A file that cannot be opened leaves the stream failed, so the writes below do nothing.
  std::ofstream log(path, std::ios::out | std::ios::app);
  const std::time_t now = g_clock();
  std::tm local{};
  localtime_r(&now, &local);
  log << std::left << std::setw(30) << OvFormatLogDate(local);
  log << "  " << tag << "  ";
  log << std::left << std::setw(150) << m_message << std::endl;
  log.close();
}

}  // namespace Matrix
}  // namespace ORVANE
