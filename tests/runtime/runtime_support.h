#ifndef OV_TESTS_RUNTIME_SUPPORT_H
#define OV_TESTS_RUNTIME_SUPPORT_H

// Shared helpers of the run-time support tests: std::cout capture that restores the stream.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace ovtest {

// Redirects std::cout into a buffer for its lifetime and restores the buffer, flags, precision
// and fill afterwards.
class CoutCapture {
 public:
  CoutCapture()
      : old_(std::cout.rdbuf(buffer_.rdbuf())),
        flags_(std::cout.flags()),
        precision_(std::cout.precision()),
        fill_(std::cout.fill()) {}
  ~CoutCapture() {
    std::cout.rdbuf(old_);
    std::cout.flags(flags_);
    std::cout.precision(precision_);
    std::cout.fill(fill_);
  }
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;

  std::string str() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
  std::ios_base::fmtflags flags_;
  std::streamsize precision_;
  char fill_;
};

// Redirects std::cerr into a buffer for its lifetime.
class CerrCapture {
 public:
  CerrCapture() : old_(std::cerr.rdbuf(buffer_.rdbuf())) {}
  ~CerrCapture() { std::cerr.rdbuf(old_); }
  CerrCapture(const CerrCapture&) = delete;
  CerrCapture& operator=(const CerrCapture&) = delete;
  std::string str() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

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
