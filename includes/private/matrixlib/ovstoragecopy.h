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
    target = new Storage(*source);
  }
}

template <class Storage>
void OvAssignStorage(std::unique_ptr<Storage>& target, const std::unique_ptr<Storage>& source) {
  if (target && source) {
    *target = *source;
  } else if (target) {
    target.reset();
  } else if (source) {
    target.reset(new Storage(*source));
  }
}

}  // namespace detail
}  // namespace Matrix
}  // namespace ORVANE

#endif
