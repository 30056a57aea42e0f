#ifndef OV_TESTS_FUZZ_FUZZ_INPUT_H
#define OV_TESTS_FUZZ_FUZZ_INPUT_H

// Reading a fuzzer's bytes as the arguments of library calls. Past the end every read yields 0,
// so each input decodes to one well-defined sequence of calls.

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

#include "OvCheckFailure.h"

namespace ovfuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  bool empty() const { return m_pos >= m_size; }

  std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

  template <class U>
  U Raw() {
    U v{};
    unsigned char* p = reinterpret_cast<unsigned char*>(&v);
    for (std::size_t k = 0; k < sizeof(U); ++k) p[k] = Byte();
    return v;
  }

  // An integer in [lo, hi].
  long long Range(long long lo, long long hi) {
    const unsigned long long span = static_cast<unsigned long long>(hi - lo) + 1;
    const unsigned long long r = span <= 256 ? Byte() : Raw<std::uint32_t>();
    return lo + static_cast<long long>(r % span);
  }

  bool Bool() { return Byte() & 1; }

  // Mostly a small count in [0, smallMax]; sometimes a value no host array could back, which the
  // library must refuse before it reads an array (negative, or far beyond the int range).
  long long Count(long long smallMax) {
    const std::uint8_t k = Byte();
    switch (k % 16) {
      case 13: return -1 - static_cast<long long>(Byte());
      case 14: return INT_MIN;
      case 15: return Bool() ? static_cast<long long>(INT_MAX) + 1 : LLONG_MIN;
      default: return static_cast<long long>(k) % (smallMax + 1);
    }
  }

  // Mostly an index near [lo, hi]; sometimes one at a type limit.
  long long Index(long long lo, long long hi) {
    const std::uint8_t k = Byte();
    switch (k % 16) {
      case 12: return INT_MIN;
      case 13: return INT_MAX;
      case 14: return hi + 1 + Byte() % 3;
      case 15: return lo - 1 - Byte() % 3;
      default: return lo + static_cast<long long>(Byte()) % (hi - lo + 1 > 0 ? hi - lo + 1 : 1);
    }
  }

  // A value: mostly small integers (so that entries coincide and cancel), sometimes any double
  // (infinities and NaN included).
  double Value() {
    const std::uint8_t k = Byte();
    if (k % 8 == 7) return Raw<double>();
    return static_cast<double>(static_cast<int>(k / 8) - 16);
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

// With OV_FUZZ_TRACE=1 in the environment every refusal is written to standard error, to see
// which check an input reaches.
inline bool Tracing() {
  static const bool on = [] {
    const char* v = std::getenv("OV_FUZZ_TRACE");
    return v && v[0] == '1';
  }();
  return on;
}

// Runs f; a failed check is an expected outcome (the input was refused). Every other exception
// escapes, and the fuzzer reports it.
template <class F>
bool Refused(F f) {
  try {
    f();
    return false;
  } catch (const ORVANE::Matrix::OvCheckFailure& e) {
    if (Tracing()) std::cerr << "refused: " << e.message() << std::endl;
    return true;
  }
}

// A fault the fuzzer reports: an object left inconsistent, a wrong verdict.
[[noreturn]] inline void Finding(const char* what) {
  std::cerr << "fuzz finding: " << what << std::endl;
  std::abort();
}

// Silences std::cout for the life of the object (the library prints reports and listings).
class QuietCout {
 public:
  QuietCout() : m_saved(std::cout.rdbuf(nullptr)) {}
  ~QuietCout() {
    std::cout.rdbuf(m_saved);
    std::cout.clear();
  }

 private:
  std::streambuf* m_saved;
};

}  // namespace ovfuzz

#endif
