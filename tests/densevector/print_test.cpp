// Console layouts of OvDenseVector<T>::Print.
#include <gtest/gtest.h>

#include <complex>
#include <iostream>
#include <string>

#include "OvDenseVector.h"
#include "densevector/densevector_support.h"

using ORVANE::Matrix::OvDenseVector;
using cf = std::complex<float>;

class DenseVectorPrint : public ovtest::CapturedOutputTest {};

TEST_F(DenseVectorPrint, RangeLayouts) {
  struct Case {
    OvUInt64 start, end;
    bool column;
    const char* expected;
  };
  const Case cases[] = {
      {0, 3, false, "\n [   1   2   3 ] \n"},
      {0, 3, true, "\n1\n2\n3\n\n"},
      {1, 3, false, "\n [   2   3 ] \n"},
      {2, 2, false, "\n [ ] \n"},
      {2, 2, true, "\n\n"},
  };
  const OvDenseVector<double> v{1, 2, 3};
  // Output() returns everything captured since the test began, so the expected texts are joined
  // and compared once.
  std::string expected;
  for (const Case& c : cases) {
    v.Print(c.start, c.end, c.column);
    expected += c.expected;
  }
  EXPECT_EQ(Output(), expected);
}

TEST_F(DenseVectorPrint, RowLayoutLeavesLeftAdjustSet) {
  OvDenseVector<double>{1}.Print(0, 1, false);
  // The flag stays set on std::cout after the call, so it also applies to what the caller prints
  // next.
  EXPECT_TRUE(std::cout.flags() & std::ios::left);
}

TEST_F(DenseVectorPrint, AnIndexBeyondTheVectorStopsThePrint) {
  const OvDenseVector<double> v{1, 2, 3};
  EXPECT_OV_CHECK(v.Print(0, 4, false), "Invalid input index");
  // The three spaces before an element are written before the index is checked, so they are the
  // last output when index 3 fails.
  EXPECT_EQ(Output(), "\n [   1   2   3   ");
  const OvDenseVector<float> f{5};
  EXPECT_OV_CHECK(f.Print(0, 2, true), "Invalid input index");
  EXPECT_EQ(Output(), "\n [   1   2   3   \n5\n");
}

TEST_F(DenseVectorPrint, ElementsUseTheStreamFormat) {
  // Three significant digits turn 3.14159 into 3.14; -0.5 and the other values are short enough to
  // stay.
  std::cout.precision(3);
  OvDenseVector<float>{3.14159f}.Print(0, 1, true);
  OvDenseVector<cf>{cf(1, 2), cf(-0.5f, 0)}.Print(0, 2, false);
  EXPECT_EQ(Output(), "\n3.14\n\n\n [   (1,2)   (-0.5,0) ] \n");
}

TEST_F(DenseVectorPrint, WholeVectorInEigenFormat) {
  OvDenseVector<double>{1, 2, 3}.Print();
  OvDenseVector<double>{}.Print();
  OvDenseVector<cf>{cf(1, 2)}.Print();
  // Each print ends with one newline, so the empty vector contributes a line break alone.
  EXPECT_EQ(Output(), "1\n2\n3\n\n(1,2)\n");
}
