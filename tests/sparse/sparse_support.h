#ifndef OV_TESTS_SPARSE_SUPPORT_H
#define OV_TESTS_SPARSE_SUPPORT_H

// Helpers of the sparse-matrix tests: standard-output capture that restores the stream's state,
// and the message of a failed check.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "OvCheckFailure.h"

namespace ovtest {

// Redirects std::cout into a buffer for the fixture's lifetime and restores the stream's buffer,
// flags, precision and fill afterwards.
class CoutCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_old = std::cout.rdbuf(m_buffer.rdbuf());
    m_flags = std::cout.flags();
    m_precision = std::cout.precision();
    m_fill = std::cout.fill();
  }
  void TearDown() override {
    std::cout.rdbuf(m_old);
    std::cout.flags(m_flags);
    std::cout.precision(m_precision);
    std::cout.fill(m_fill);
  }
  // The text written so far; the buffer is emptied.
  std::string Take() {
    std::string s = m_buffer.str();
    m_buffer.str("");
    return s;
  }

 private:
  std::ostringstream m_buffer;
  std::streambuf* m_old = nullptr;
  std::ios::fmtflags m_flags{};
  std::streamsize m_precision = 0;
  char m_fill = ' ';
};

// The message of the check that fn fails, or "<no failure>".
inline std::string CheckMessage(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ORVANE::Matrix::OvCheckFailure& e) {
    return e.message();
  }
  return "<no failure>";
}

}  // namespace ovtest

#endif
