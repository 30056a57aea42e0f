/*
 * Supplies the dense vector tests with a fixture that replaces the random source by a repeating
 * script of integers until the test's teardown.
 */
#ifndef OV_TESTS_DENSEVECTOR_SUPPORT_H
#define OV_TESTS_DENSEVECTOR_SUPPORT_H

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "OvCheckFailure.h"
#include "platform/ovrandom.h"
#include "support/ovtest_check.h"
#include "support/ovtest_param_names.h"
#include "support/ovtest_captured_output.h"

namespace ovtest {

// Feeds fixed draws to the random fills; the C library's generator is restored afterwards.
class RandomDraws : public ::testing::Test {
 protected:
  static void Use(std::initializer_list<int> draws) {
    s_draws.assign(draws.begin(), draws.end());
    s_next = 0;
    // The lambda captures nothing, so the script is kept in statics; an empty list would make the
    // modulo divide by zero.
    ORVANE::Matrix::OvSetRandSource([] { return s_draws[s_next++ % s_draws.size()]; });
  }
  void TearDown() override { ORVANE::Matrix::OvSetRandSource(nullptr); }

 private:
  static inline std::vector<int> s_draws;
  static inline size_t s_next = 0;
};

}  // namespace ovtest

#endif
