#ifndef OV_PLATFORM_OVCHECK_H
#define OV_PLATFORM_OVCHECK_H

// The library's one precondition mechanism: always on, independent of NDEBUG.
// OV_CHECK(cond, "message") throws ORVANE::Matrix::OvCheckFailure naming the source file and line.

#include "OvCheckFailure.h"

namespace ORVANE {
namespace Matrix {
namespace detail {
[[noreturn]] OV_API void OvRaiseCheckFailure(const char* message, const char* file, int line);
}  // namespace detail
}  // namespace Matrix
}  // namespace ORVANE

#define OV_CHECK(condition, message)                                                     \
  do {                                                                                   \
    if (!(condition)) ::ORVANE::Matrix::detail::OvRaiseCheckFailure((message), __FILE__, __LINE__); \
  } while (0)

// A check whose message is the condition's own text.
#define OV_CHECK_COND(condition) OV_CHECK(condition, #condition)

// A public method called on a handle whose cell holds no core (after a move).
#define OV_CHECK_CORE(handle) OV_CHECK((handle)->pimpl && (handle)->pimpl->core, "this->pimpl->core")

#endif
