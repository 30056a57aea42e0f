/*
 * Supplies random integers through one replaceable process-wide function pointer; setting null
 * restores the default based on std::rand.
 */
#include "platform/ovrandom.h"

#include <cstdlib>

namespace ORVANE {
namespace Matrix {

namespace {
int DefaultRand15() { return std::rand() >> 16; }
OvRandSource g_source = &DefaultRand15;
}  // namespace

int OvRand15() { return g_source(); }

void OvSetRandSource(OvRandSource source) { g_source = source ? source : &DefaultRand15; }

}  // namespace Matrix
}  // namespace ORVANE
