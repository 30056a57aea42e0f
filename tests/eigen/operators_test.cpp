// The host's shift-invert operator through the linear-operator adapters.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eigen_support.h"
#include "oveigensolver/ovinverseoperator.h"

namespace eigen_test {
namespace {

// Records what the library passes: the sizes, the shift and the right-hand side.
class RecordingInverse : public OvInverseBaseCore<double, int> {
 public:
  // The base declares this solve const, so a call can be recorded only through the mutable
  // `sizes`. Doubling the input shows which solve ran: 1.0 becomes 2.0 here, but 1.0 - shift in
  // SolveShifted.
  void Solve(const double* rhs, int rhsSize, double* sol, int solSize) const override {
    sizes.push_back(rhsSize);
    sizes.push_back(solSize);
    for (int i = 0; i < solSize; ++i) sol[i] = 2.0 * rhs[i];
  }
  void SolveShifted(double shift, const double* rhs, int rhsSize, double* sol, int solSize) override {
    shifts.push_back(shift);
    sizes.push_back(rhsSize);
    sizes.push_back(solSize);
    for (int i = 0; i < solSize; ++i) sol[i] = rhs[i] - shift;
  }
  mutable std::vector<int> sizes;
  std::vector<double> shifts;
};

TEST(ShiftInvertAdapters, ForwardToTheHostWithTheProblemSize) {
  RecordingInverse host;
  const OvShiftInvertOperator<double, int> fixed(&host, 3);
  OvShiftedInvertOperator<double, int> shifted(&host, 3);
  const OvLinearOperator<double>& a = fixed;
  const OvLinearOperator<double>& b = shifted;
  EXPECT_EQ(a.rows(), 3);
  EXPECT_EQ(b.rows(), 3);
  const double x[3] = {1.0, -2.0, 0.5};
  double y[3] = {0.0, 0.0, 0.0};
  a.Apply(x, y);
  EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{2.0, -4.0, 1.0}));
  // Apply takes no shift argument, so the adapter has to carry the value given here into
  // SolveShifted. 0.25 is exact in binary, which allows the exact comparison: 1.0 - 0.25 = 0.75.
  shifted.SetShift(0.25);
  b.Apply(x, y);
  EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{0.75, -2.25, 0.25}));
  EXPECT_EQ(host.shifts, (std::vector<double>{0.25}));
  // Each of the two Apply calls records the right-hand side size, then the solution size, which
  // gives four entries of 3.
  EXPECT_EQ(host.sizes, (std::vector<int>{3, 3, 3, 3}));
  // The adapters keep the caller's pointer, not a copy, so the host has to outlive them.
  EXPECT_EQ(fixed.host(), &host);
  EXPECT_EQ(shifted.host(), &host);
}

TEST(ShiftInvertAdapters, RefuseANullOperatorAndANegativeSize) {
  RecordingInverse host;
  EXPECT_OV_CHECK(([&] { OvShiftInvertOperator<double, int> op(nullptr, 2); })(),
                  "Invalid nullptr of the shift-invert operator!");
  EXPECT_OV_CHECK(([&] { OvShiftedInvertOperator<float, int> op(nullptr, 2); })(),
                  "Invalid nullptr of the shift-invert operator!");
  // A real host is passed here, so the negative size is the only thing left to refuse.
  EXPECT_OV_CHECK(([&] { OvShiftInvertOperator<double, int> op(&host, -1); })(),
                  "Invalid size of the shift-invert operator!");
}

}  // namespace
}  // namespace eigen_test
