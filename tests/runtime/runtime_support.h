#ifndef OV_TESTS_RUNTIME_SUPPORT_H
#define OV_TESTS_RUNTIME_SUPPORT_H

// Shared helpers of the run-time support tests: std::cout capture that restores the stream.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include "support/ovtest_stream_capture.h"

namespace ovtest {

// A fresh directory under /tmp, removed with its contents at the end of its scope.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/ovruntime_XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with a trailing '/'.
  std::string dir() const { return path_ + "/"; }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace ovtest

#endif
