#ifndef OV_PUBLIC_OVTYPES_H
#define OV_PUBLIC_OVTYPES_H

// Fixed-width integer types of the library's signatures and the export marker.

typedef long long OvInt64;
typedef unsigned long long OvUInt64;

// The library is built with hidden visibility; OV_API marks what it exports.
#define OV_API __attribute__((visibility("default")))

namespace ORVANE {
namespace Matrix {

// The one-pointer cell a public handle owns; the cell owns the implementation object.
template <class Core>
struct OvHandleCell {
  Core* core = nullptr;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
