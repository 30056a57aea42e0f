#ifndef OV_PLATFORM_OVRANDOM_H
#define OV_PLATFORM_OVRANDOM_H

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// The largest value OvRand15 yields; random fills compute 2 * r / OV_RAND15_MAX - 1.
constexpr int OV_RAND15_MAX = 32767;

// A value in [0, 32767] from the C library's process-wide generator (never seeded here).
// glibc's rand() spans [0, 2^31 - 1]; its top 15 bits keep random fills inside [-1, 1].
OV_API int OvRand15();

// Tests replace the source to pin exact draws; nullptr restores the C library's generator.
using OvRandSource = int (*)();
OV_API void OvSetRandSource(OvRandSource source);

}  // namespace Matrix
}  // namespace ORVANE

#endif
