/*
 * Gives access to the processor's cpuid and xgetbv instructions through a provider that can be
 * swapped, with the real hardware as the default.
 */
#include "platform/ovcpuid.h"

#include <cpuid.h>

namespace ORVANE {
namespace Matrix {

namespace {

constexpr unsigned kOsxsaveBit = 1u << 27;

class HardwareCpuid final : public OvCpuidProvider {
 public:
  OvCpuidRegs Cpuid(unsigned leaf, unsigned subleaf) const override {
    OvCpuidRegs r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
  }

  OvUInt64 Xgetbv(unsigned xcr) const override {
    // xgetbv raises #UD unless the OS has set CR4.OSXSAVE, which leaf 1 reports.
    if ((Cpuid(1, 0).ecx & kOsxsaveBit) == 0) return 0;
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(xcr));
    // The register arrives in two halves: hi = 1 and lo = 7 give 0x100000007.
    return (static_cast<OvUInt64>(hi) << 32) | lo;
  }
};

const HardwareCpuid g_hardware;
const OvCpuidProvider* g_current = &g_hardware;

}  // namespace

const OvCpuidProvider& OvHardwareCpuid() { return g_hardware; }

const OvCpuidProvider& OvCurrentCpuid() { return *g_current; }

void OvSetCpuidProvider(const OvCpuidProvider* provider) {
  // Only the pointer is kept, so a provider must outlive its use here; null brings the hardware
  // back.
  g_current = provider ? provider : &g_hardware;
}

}  // namespace Matrix
}  // namespace ORVANE
