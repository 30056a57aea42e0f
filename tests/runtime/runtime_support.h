#ifndef OV_TESTS_RUNTIME_SUPPORT_H
#define OV_TESTS_RUNTIME_SUPPORT_H

// Shared helpers of the run-time support tests: std::cout capture that restores the stream.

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

}  // namespace ovtest

#endif
