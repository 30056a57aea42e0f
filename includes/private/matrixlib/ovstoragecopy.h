#ifndef OV_MATRIXLIB_OVSTORAGECOPY_H
#define OV_MATRIXLIB_OVSTORAGECOPY_H

// The copy-assignment rule every matrix and vector core follows for its owned Eigen object, by
// which side holds one: both: the object's own assignment; only the target: released; only the
// source: a new copy; neither: nothing.

#include <memory>

namespace ORVANE {
namespace Matrix {
namespace detail {

template <class Storage>
void OvAssignStorage(Storage*& target, const Storage* source) {
  if (target && source) {
    *target = *source;
  } else if (target) {
    delete target;
    target = nullptr;
  } else if (source) {
    // Assigned into a complete object: a copy that fails frees what it had allocated.
    auto fresh = std::make_unique<Storage>();
    *fresh = *source;
    target = fresh.release();
  }
}

template <class Storage>
void OvAssignStorage(std::unique_ptr<Storage>& target, const std::unique_ptr<Storage>& source) {
  if (target && source) {
    *target = *source;
  } else if (target) {
    target.reset();
  } else if (source) {
    auto fresh = std::make_unique<Storage>();
    *fresh = *source;
    target = std::move(fresh);
  }
}

}  // namespace detail
}  // namespace Matrix
}  // namespace ORVANE

#endif
