/*
 * Turns a failed check into a thrown OvCheckFailure, whose what() text joins place and message, as
 * in "a.cpp:12: bad size", while the parts are also kept separately.
 */
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {

OvCheckFailure::OvCheckFailure(const std::string& message, const std::string& file, int line)
    : std::logic_error(file + ":" + std::to_string(line) + ": " + message),
      m_message(message),
      m_file(file),
      m_line(line) {}

OvCheckFailure::~OvCheckFailure() = default;

namespace detail {
void OvRaiseCheckFailure(const char* message, const char* file, int line) {
  throw OvCheckFailure(message, file, line);
}
}  // namespace detail

}  // namespace Matrix
}  // namespace ORVANE
