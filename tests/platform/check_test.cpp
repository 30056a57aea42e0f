/*
 * Pins down how failed checks surface: OV_CHECK and Eigen's own assertions both throw
 * OvCheckFailure, which carries the message, the file and the line. The random source is tested
 * for its range and for replacement; a replaced source outlives the call that sets it, so the test
 * passes null before it ends. The last test turns EXPECT_OV_CHECK on itself and catches the
 * failures it reports.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/oveigen.h"
#include "platform/ovrandom.h"
#include "support/ovtest_check.h"

using ORVANE::Matrix::OvCheckFailure;

TEST(Check, FailureCarriesMessageFileAndLine) {
  try {
    OV_CHECK(1 + 1 == 3, "arithmetic is broken");
    FAIL() << "no exception";
  } catch (const OvCheckFailure& e) {
    EXPECT_EQ(e.message(), "arithmetic is broken");
    EXPECT_NE(e.file().find("check_test.cpp"), std::string::npos);
    EXPECT_GT(e.line(), 0);
    EXPECT_EQ(std::string(e.what()), e.file() + ":" + std::to_string(e.line()) + ": arithmetic is broken");
  }
}

TEST(Check, EigenChecksRaiseTheSameFailure) {
  Eigen::VectorXd a(3), b(4);
  a.setZero();
  b.setZero();
  EXPECT_THROW((void)(a + b).eval(), OvCheckFailure);
  EXPECT_THROW((void)a(3), OvCheckFailure);
}

TEST(Random, FifteenBitValues) {
  for (int k = 0; k < 1000; ++k) {
    int r = ORVANE::Matrix::OvRand15();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

TEST(Random, SourceCanBeReplacedAndRestored) {
  ORVANE::Matrix::OvSetRandSource([] { return 32767; });
  EXPECT_EQ(ORVANE::Matrix::OvRand15(), 32767);
  ORVANE::Matrix::OvSetRandSource(nullptr);
  EXPECT_LE(ORVANE::Matrix::OvRand15(), 32767);
}

// The tests' own check expectation: an exact message passes; no failure, another message or
// another exception is reported.
TEST(Check, TestExpectationMatchesTheExactMessage) {
  // Despite its name, the lambda fails for false and passes for true.
  auto fails = [](bool b) { OV_CHECK(b, "the flag is off"); };
  EXPECT_OV_CHECK(fails(false), "the flag is off") << "context";
  EXPECT_NONFATAL_FAILURE(EXPECT_OV_CHECK(fails(true), "the flag is off"), "but it failed no check");
  // The expected text lacks only the last letter, so a prefix match would wrongly pass.
  EXPECT_NONFATAL_FAILURE(EXPECT_OV_CHECK(fails(false), "the flag is of"),
                          "but it failed the check \"the flag is off\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_OV_CHECK(throw std::runtime_error("boom"), "x"),
                          "threw another exception: boom");
  EXPECT_EQ(ovtest::CheckMessageOf([&] { fails(false); }), "the flag is off");
  EXPECT_EQ(ovtest::CheckMessageOf([&] { fails(true); }), "<no check failure>");
}
