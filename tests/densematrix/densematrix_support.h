#ifndef OV_TESTS_DENSEMATRIX_SUPPORT_H
#define OV_TESTS_DENSEMATRIX_SUPPORT_H

// Helpers of the dense matrix tests: check expectations, small fixtures, scripted random draws
// and std::cout capture.

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "OvCheckFailure.h"
#include "matrixlib/ovdensematrixcore.h"
#include "platform/ovrandom.h"
#include "support/ovtest_check.h"
#include "support/ovtest_stream_capture.h"

namespace densetest {

// A rows x cols core from values given row by row.
template <class T = double>
ORVANE::Matrix::OvDenseMatrixCore<T> MakeCore(size_t rows, size_t cols, std::initializer_list<T> rowMajor) {
  std::vector<T> v(rowMajor);
  return ORVANE::Matrix::OvDenseMatrixCore<T>::FromRowMajor(v.data(), rows, cols);
}

inline ORVANE::Matrix::OvDenseMatrixCore<double> MakeD(size_t rows, size_t cols,
                                                       std::initializer_list<double> rowMajor) {
  return MakeCore<double>(rows, cols, rowMajor);
}

// Pins the random source to a script of draws for the lifetime of the object.
class ScriptedRand {
 public:
  explicit ScriptedRand(std::vector<int> draws) {
    Draws() = std::move(draws);
    Next() = 0;
    ORVANE::Matrix::OvSetRandSource(&Draw);
  }
  ~ScriptedRand() { ORVANE::Matrix::OvSetRandSource(nullptr); }
  ScriptedRand(const ScriptedRand&) = delete;
  ScriptedRand& operator=(const ScriptedRand&) = delete;

 private:
  static std::vector<int>& Draws() {
    static std::vector<int> d;
    return d;
  }
  static size_t& Next() {
    static size_t n = 0;
    return n;
  }
  static int Draw() {
    std::vector<int>& d = Draws();
    const int r = d.empty() ? 0 : d[Next() % d.size()];
    ++Next();
    return r;
  }
};

}  // namespace densetest

#endif
