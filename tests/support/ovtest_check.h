#ifndef OV_TESTS_SUPPORT_CHECK_H
#define OV_TESTS_SUPPORT_CHECK_H

// EXPECT_OV_CHECK(statement, "message"): the statement must fail a library check
// (ORVANE::Matrix::OvCheckFailure) whose message() is exactly the given text. A statement that
// returns, or throws anything else, is a test failure naming what happened. Like the GoogleTest
// expectations it takes streamed context:
//
//   EXPECT_OV_CHECK(core.rows(), "this->m_Matrix") << kind.name;
//
// The statement may be a declaration (`Core c(-1, 2)`); a statement with a comma outside
// parentheses goes inside a lambda call.

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "OvCheckFailure.h"

namespace ovtest {

// The message of the check failure that f raises, or "<no check failure>" when it returns; for
// the few messages that tests match only in part (Eigen's own texts).
template <class F>
std::string CheckMessageOf(F&& f) {
  try {
    f();
  } catch (const ORVANE::Matrix::OvCheckFailure& e) {
    return e.message();
  }
  return "<no check failure>";
}

// What a statement did, described for a failed expectation; ok when it failed the expected check.
struct CheckOutcome {
  bool ok = false;
  std::string description;
};

template <class F>
CheckOutcome RunForCheck(F&& f, const std::string& expected, const char* statement) {
  CheckOutcome out;
  const std::string expecting = std::string(statement) + "\n  expected the check failure \"" + expected + "\"";
  try {
    f();
    out.description = expecting + "\n  but it failed no check";
  } catch (const ORVANE::Matrix::OvCheckFailure& e) {
    out.ok = e.message() == expected;
    if (!out.ok) out.description = expecting + "\n  but it failed the check \"" + e.message() + "\"";
  } catch (const std::exception& e) {
    out.description = expecting + "\n  but it threw another exception: " + e.what();
  } catch (...) {
    out.description = expecting + "\n  but it threw something that is not an exception";
  }
  return out;
}

}  // namespace ovtest

#define EXPECT_OV_CHECK(statement, expected)                                                             \
  switch (0)                                                                                             \
  case 0:                                                                                                \
  default:                                                                                               \
    if (const ::ovtest::CheckOutcome ov_check_outcome_ =                                                 \
            ::ovtest::RunForCheck([&]() { statement; }, std::string(expected), #statement);              \
        ov_check_outcome_.ok)                                                                            \
      ;                                                                                                  \
    else                                                                                                 \
      ADD_FAILURE() << ov_check_outcome_.description

#endif
