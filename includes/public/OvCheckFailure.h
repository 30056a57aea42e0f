#ifndef OV_PUBLIC_OVCHECKFAILURE_H
#define OV_PUBLIC_OVCHECKFAILURE_H

#include <stdexcept>
#include <string>

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// Raised when an operation's precondition fails. The object the operation was called on keeps
// the state it had before. what() is "file:line: message".
class OV_API OvCheckFailure : public std::logic_error {
 public:
  OvCheckFailure(const std::string& message, const std::string& file, int line);
  ~OvCheckFailure() override;

  const std::string& message() const noexcept { return m_message; }
  const std::string& file() const noexcept { return m_file; }
  int line() const noexcept { return m_line; }

 private:
  std::string m_message;
  std::string m_file;
  int m_line;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
