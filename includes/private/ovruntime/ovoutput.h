#ifndef OV_OVRUNTIME_OVOUTPUT_H
#define OV_OVRUNTIME_OVOUTPUT_H

// OvPrint: how the library writes. It collects one piece of output in a buffer that starts with
// the format state of std::cout (or std::cerr), so numbers look exactly as they would on that
// stream, and on destruction hands the text to the output sink (OvOutput.h) and copies the
// format state back, so that flag changes (the convergence report's scientific notation, the
// left adjustment of the listings) stay on the stream as if it had been written directly.

#include <iostream>
#include <ostream>
#include <sstream>
#include <string>

#include "OvOutput.h"

namespace ORVANE {
namespace Matrix {

class OvPrint {
 public:
  explicit OvPrint(OvOutputChannel channel = OvOutputChannel::Out) : m_channel(channel) {
    m_buffer.copyfmt(Target());
    m_buffer.tie(nullptr);
  }
  OvPrint(const OvPrint&) = delete;
  OvPrint& operator=(const OvPrint&) = delete;

  // Also on unwinding, so that what was written before a failed check is not lost.
  ~OvPrint() {
    try {
      const std::string text = m_buffer.str();
      if (!text.empty()) OvOutput(m_channel, text);
      std::ostream& target = Target();
      target.flags(m_buffer.flags());
      target.precision(m_buffer.precision());
      target.width(m_buffer.width());
      target.fill(m_buffer.fill());
    } catch (...) {
      // a sink that throws loses its text, never the caller's state
    }
  }

  // The buffer as a stream, for code written against std::ostream.
  std::ostream& stream() { return m_buffer; }

  template <class V>
  OvPrint& operator<<(const V& value) {
    m_buffer << value;
    return *this;
  }
  OvPrint& operator<<(std::ostream& (*manip)(std::ostream&)) {
    m_buffer << manip;
    return *this;
  }
  OvPrint& operator<<(std::ios_base& (*manip)(std::ios_base&)) {
    m_buffer << manip;
    return *this;
  }

 private:
  std::ostream& Target() const { return m_channel == OvOutputChannel::Err ? std::cerr : std::cout; }

  OvOutputChannel m_channel;
  std::ostringstream m_buffer;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
