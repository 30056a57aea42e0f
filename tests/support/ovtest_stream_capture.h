#ifndef OV_TESTS_SUPPORT_STREAM_CAPTURE_H
#define OV_TESTS_SUPPORT_STREAM_CAPTURE_H

// The tests' one capture of standard output and standard error. StreamCapture takes what is
// written to a stream (standard output by default) for the capture's lifetime, then restores the
// stream's buffer and its format state (flags, precision, fill), which the library's printing
// changes and leaves changed (ovtest_captured_output.h has the same as a test fixture).

#include <iostream>
#include <sstream>
#include <string>

namespace ovtest {

class StreamCapture {
 public:
  explicit StreamCapture(std::ostream& os = std::cout)
      : m_os(os), m_old(os.rdbuf(m_buffer.rdbuf())), m_flags(os.flags()), m_precision(os.precision()),
        m_fill(os.fill()) {}
  ~StreamCapture() {
    m_os.rdbuf(m_old);
    m_os.flags(m_flags);
    m_os.precision(m_precision);
    m_os.fill(m_fill);
  }
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  // The text written so far.
  std::string str() const { return m_buffer.str(); }
  // The text written so far; the buffer is emptied.
  std::string Take() {
    std::string s = m_buffer.str();
    m_buffer.str("");
    return s;
  }

 private:
  std::ostream& m_os;
  std::ostringstream m_buffer;
  std::streambuf* m_old;
  std::ios::fmtflags m_flags;
  std::streamsize m_precision;
  char m_fill;
};

using CoutCapture = StreamCapture;

class CerrCapture : public StreamCapture {
 public:
  CerrCapture() : StreamCapture(std::cerr) {}
};

}  // namespace ovtest

#endif
