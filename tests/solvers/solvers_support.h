#ifndef OV_TESTS_SOLVERS_SUPPORT_H
#define OV_TESTS_SOLVERS_SUPPORT_H

// Fixtures of the public solver suites: the shared model problems, check expectation and
// standard-output capture.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "OvMatrixSolver.h"
#include "support/ovtest_check.h"
#include "support/ovtest_model_problems.h"
#include "support/ovtest_stream_capture.h"

namespace ovtest {

using ORVANE::Matrix::OvCSRMatrix;
using ORVANE::Matrix::OvDenseVector;

}  // namespace ovtest

#endif
