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
#include "support/ovtest_param_names.h"
#include "support/ovtest_captured_output.h"

namespace ovtest {

}  // namespace ovtest

#endif
