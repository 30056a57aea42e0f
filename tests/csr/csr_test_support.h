#ifndef OV_TESTS_CSR_TEST_SUPPORT_H
#define OV_TESTS_CSR_TEST_SUPPORT_H

// Helpers shared by the CSR tests.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "OvCheckFailure.h"

namespace csrtest {

// Runs f and expects a check failure with exactly this message.
template <class F>
void ExpectCheck(F f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no check failure, expected \"" << message << "\"";
  } catch (const ORVANE::Matrix::OvCheckFailure& e) {
    EXPECT_EQ(e.message(), message);
  }
}

// Captures std::cout while alive and restores its buffer, flags, precision and fill.
class CoutCapture {
 public:
  CoutCapture()
      : m_old(std::cout.rdbuf(m_buffer.rdbuf())), m_flags(std::cout.flags()),
        m_precision(std::cout.precision()), m_fill(std::cout.fill()) {}
  ~CoutCapture() {
    std::cout.rdbuf(m_old);
    std::cout.flags(m_flags);
    std::cout.precision(m_precision);
    std::cout.fill(m_fill);
  }
  std::string str() const { return m_buffer.str(); }

 private:
  std::ostringstream m_buffer;
  std::streambuf* m_old;
  std::ios::fmtflags m_flags;
  std::streamsize m_precision;
  char m_fill;
};

}  // namespace csrtest

#endif
