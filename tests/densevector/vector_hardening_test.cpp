// Segments and raw host arrays of the dense vector: offsets and lengths far out of range are
// refused before Eigen forms a segment (it computes the address first), and a null host array
// that is to be read is refused.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "OvDenseVector.h"
#include "densevector_support.h"
#include "matrixlib/ovvectorcore.h"

namespace {

using ORVANE::Matrix::OvDenseVector;
using ORVANE::Matrix::OvVectorCore;
using V = OvDenseVector<double>;

// An offset of 2^62 doubles is 2^65 bytes, which wraps to 0 in 64 bits; the address formed from it
// would point back at the vector's start.
const OvUInt64 kFar = OvUInt64(1) << 62;

struct Case {
  std::string name;
  OvUInt64 start, len, bStart, bLen;
  std::string message;
};
// GoogleTest finds this overload by the argument type and shows the case name instead of raw
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SegmentFillRanges : public ::testing::TestWithParam<Case> {};

TEST_P(SegmentFillRanges, AreTestedBeforeAnySegmentIsFormed) {
  const Case& c = GetParam();
  V v{1, 2, 3, 4}, b{5, 6, 7};
  if (std::string(c.message) == "<no failure>")
    EXPECT_NO_THROW(v.SegmentFill(c.start, c.len, b, c.bStart, c.bLen));
  else
    EXPECT_OV_CHECK(v.SegmentFill(c.start, c.len, b, c.bStart, c.bLen), c.message);
  // The accepted cases write at most v[1] and v[2], so the outer elements must be unchanged
  // whether the call fails or not.
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[3], 4);
}

// 2 plus the largest 64-bit value wraps to 1, so a test on the plain sum would accept the second
// case. The source b has three elements: 2 + 2 = 4 exceeds it, while start 3 with length 0 is
// allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentFillRanges,
    ::testing::Values(Case{"offset 2 to the 62", kFar, 1, 0, 1, "The segment exceeds this vector!"},
                      Case{"length wrapping around", 2, ~OvUInt64(0), 0, 1, "The segment exceeds this vector!"},
                      Case{"source offset far out", 0, 1, kFar, 1, "The segment exceeds the source vector!"},
                      Case{"source one past the end", 0, 2, 2, 2, "The segment exceeds the source vector!"},
                      Case{"lengths differ", 0, 2, 0, 3, "The two segment lengths do not match!"},
                      Case{"in range", 1, 2, 1, 2, "<no failure>"},
                      Case{"empty at the end", 4, 0, 3, 0, "<no failure>"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      // GoogleTest allows only letters, digits and underscores in parameter names, so spaces are
      // replaced.
      std::string s = info.param.name;
      for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST(VectorHostArrays, NullArraysThatWouldBeReadAreRefused) {
  const char* kNull = "The input data array is null";
  EXPECT_OV_CHECK(V(static_cast<const double*>(nullptr), 3), kNull);
  V v{1, 2};
  EXPECT_OV_CHECK(v.SetFromVector(nullptr, 2), kNull);
  EXPECT_EQ(v[1], 2);
  OvVectorCore<double> core(2, 1.0);
  EXPECT_OV_CHECK(core.ScaleAndAddInplace(1.0, 1.0, nullptr, 2), kNull);
  EXPECT_OV_CHECK(core.ScaleAndAddMultVec(1.0, 1.0, nullptr, 2, 1, nullptr, 1), kNull);
  EXPECT_EQ(core.at(0), 1.0);
  // Nothing to read: no array needed.
  V empty(static_cast<const double*>(nullptr), 0);
  EXPECT_EQ(empty.size(), 0u);
  // A bare 0 is also a null pointer constant and could match the form with two pointers; the cast
  // selects the count.
  v.SetFromVector(nullptr, OvUInt64(0));
  EXPECT_EQ(v.size(), 0u);
}

}  // namespace
