#ifndef OV_MATRIXLIB_OVINDEXRANGE_H
#define OV_MATRIXLIB_OVINDEXRANGE_H

// Index tests of the conversions from host arrays: every index is compared in a type wide enough
// for all index widths and signs, so a base is never subtracted in the index's own type before
// the index is known to lie in range.

namespace ORVANE {
namespace Matrix {
namespace detail {

// The position of `index` counted from `base`, when it lies in [0, count); indices of every
// width and signedness are compared exactly.
template <class I, class B, class C>
bool OvRebasedIndexInRange(I index, B base, C count) {
  const __int128 v = static_cast<__int128>(index) - static_cast<__int128>(base);
  return v >= 0 && v < static_cast<__int128>(count);
}

}  // namespace detail
}  // namespace Matrix
}  // namespace ORVANE

#endif
