#ifndef OV_TESTS_CSR_TEST_SUPPORT_H
#define OV_TESTS_CSR_TEST_SUPPORT_H

// Helpers shared by the CSR tests.

#include <gtest/gtest.h>

#include <complex>
#include <iostream>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <omp.h>

#include "OvCheckFailure.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "support/ovtest_check.h"
#include "support/ovtest_stream_capture.h"
#include "support/ovtest_threads.h"

namespace csrtest {

}  // namespace csrtest

#endif

namespace csrtest {

using ORVANE::Matrix::OvVectorCore;
using Core = ORVANE::Matrix::OvCSRMatrixCore<double, int>;
using ZCore = ORVANE::Matrix::OvCSRMatrixCore<std::complex<double>, int>;
using Z = std::complex<double>;

template <class T>
using Entry = std::tuple<int, int, T>;

// A compressed core holding exactly the listed entries (zeros included).
template <class T, class I = int>
ORVANE::Matrix::OvCSRMatrixCore<T, I> Build(int rows, int cols, const std::vector<Entry<T>>& entries) {
  ORVANE::Matrix::OvCSRMatrixCore<T, I> c(rows, cols);
  for (const auto& e : entries) c.coeffRef(std::get<0>(e), std::get<1>(e)) = std::get<2>(e);
  c.makeCompressed();
  return c;
}

// The stored entries of a core, row by row, as (row, column, value).
template <class T, class I>
std::vector<Entry<T>> Entries(const ORVANE::Matrix::OvCSRMatrixCore<T, I>& c) {
  std::vector<Entry<T>> out;
  const auto& m = *c.m_Matrix;
  for (Eigen::Index r = 0; r < m.outerSize(); ++r) {
    for (typename std::decay_t<decltype(m)>::InnerIterator it(m, r); it; ++it) {
      out.emplace_back(static_cast<int>(it.row()), static_cast<int>(it.col()), it.value());
    }
  }
  return out;
}

}  // namespace csrtest
