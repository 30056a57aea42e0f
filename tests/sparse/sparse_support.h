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
#include "support/ovtest_check.h"
#include "support/ovtest_stream_capture.h"

namespace ovtest {

// Redirects std::cout into a buffer for the fixture's lifetime and restores the stream's buffer,
// flags, precision and fill afterwards.
class CoutCapture : public ::testing::Test {
 protected:
  // The text written so far; the buffer is emptied.
  std::string Take() { return m_capture.Take(); }

 private:
  ::ovtest::StreamCapture m_capture;
};

}  // namespace ovtest

#endif
