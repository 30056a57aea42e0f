#ifndef OV_TESTS_SUPPORT_PARAM_NAMES_H
#define OV_TESTS_SUPPORT_PARAM_NAMES_H

// Readable names for parameterised tests: a table row that carries a `name` (letters, digits and
// underscores) names its test through NameOfRow. Give the row type a PrintTo beside it as well,
// so that GoogleTest prints the row by its name rather than its bytes:
//
//   void PrintTo(const BaseCase& c, std::ostream* os) { *os << c.name; }
//   INSTANTIATE_TEST_SUITE_P(Bases, CooConversions, ::testing::ValuesIn(kCases), ovtest::NameOfRow());
//
// Typed suites name each instance after its scalar or index type through TypeNames:
//
//   TYPED_TEST_SUITE(ThinDenseVector, ThinTypes, ovtest::TypeNames);

#include <gtest/gtest.h>

#include <ostream>
#include <complex>
#include <string>

namespace ovtest {

struct NameOfRow {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return std::string(info.param.name);
  }
};

template <class T>
struct TypeName;
template <> struct TypeName<int> { static constexpr const char* value = "int"; };
template <> struct TypeName<long> { static constexpr const char* value = "long"; };
template <> struct TypeName<long long> { static constexpr const char* value = "longlong"; };
template <> struct TypeName<float> { static constexpr const char* value = "float"; };
template <> struct TypeName<double> { static constexpr const char* value = "double"; };
template <> struct TypeName<std::complex<float>> { static constexpr const char* value = "complexfloat"; };
template <> struct TypeName<std::complex<double>> { static constexpr const char* value = "complexdouble"; };

struct TypeNames {
  template <class T>
  static std::string GetName(int) {
    return TypeName<T>::value;
  }
};

}  // namespace ovtest

#endif
