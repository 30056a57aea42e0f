#ifndef OV_TESTS_DENSEVECTOR_SUPPORT_H
#define OV_TESTS_DENSEVECTOR_SUPPORT_H

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "OvCheckFailure.h"
#include "platform/ovrandom.h"

namespace ovtest {

// The message of the check failure that f raises, or "<no failure>".
template <class F>
std::string FailureOf(F&& f) {
  try {
    f();
  } catch (const ORVANE::Matrix::OvCheckFailure& e) {
    return e.message();
  }
  return "<no failure>";
}

// Captures std::cout and restores its buffer, flags, precision and fill afterwards.
class CoutCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_old = std::cout.rdbuf(m_out.rdbuf());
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
  std::string Output() const { return m_out.str(); }

 private:
  std::ostringstream m_out;
  std::streambuf* m_old = nullptr;
  std::ios::fmtflags m_flags{};
  std::streamsize m_precision = 0;
  char m_fill = ' ';
};

// Feeds fixed draws to the random fills; the C library's generator is restored afterwards.
class RandomDraws : public ::testing::Test {
 protected:
  static void Use(std::initializer_list<int> draws) {
    s_draws.assign(draws.begin(), draws.end());
    s_next = 0;
    ORVANE::Matrix::OvSetRandSource([] { return s_draws[s_next++ % s_draws.size()]; });
  }
  void TearDown() override { ORVANE::Matrix::OvSetRandSource(nullptr); }

 private:
  static inline std::vector<int> s_draws;
  static inline size_t s_next = 0;
};

}  // namespace ovtest

#endif
