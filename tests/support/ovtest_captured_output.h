#ifndef OV_TESTS_SUPPORT_CAPTURED_OUTPUT_H
#define OV_TESTS_SUPPORT_CAPTURED_OUTPUT_H

// The standard-output capture as a test fixture, for suites whose every test checks what the
// library prints.

#include <gtest/gtest.h>

#include <string>

#include "support/ovtest_stream_capture.h"

namespace ovtest {

// Standard output is captured from the fixture's construction to its destruction.
class CapturedOutputTest : public ::testing::Test {
 protected:
  // The text written so far.
  std::string Output() const { return m_capture.str(); }
  // The text written so far; the buffer is emptied.
  std::string Take() { return m_capture.Take(); }

 private:
  StreamCapture m_capture;
};

}  // namespace ovtest

#endif
