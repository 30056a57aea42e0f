#ifndef OV_PLATFORM_OVCPUID_H
#define OV_PLATFORM_OVCPUID_H

// The processor identification instructions behind a small provider, so that feature detection
// can be driven by injected register values in tests.

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// The four registers one cpuid query returns.
struct OvCpuidRegs {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
};

// Source of cpuid and xgetbv results. Detection calls xgetbv only after leaf 1 reported OSXSAVE.
class OV_API OvCpuidProvider {
 public:
  virtual ~OvCpuidProvider() = default;
  // Leaf `leaf`, subleaf `subleaf` (standard leaves from 0, extended leaves from 0x80000000).
  virtual OvCpuidRegs Cpuid(unsigned leaf, unsigned subleaf) const = 0;
  // The extended control register `xcr` (0 is XCR0).
  virtual OvUInt64 Xgetbv(unsigned xcr) const = 0;
};

// The processor itself. Its Xgetbv returns 0 when the processor does not report OSXSAVE, so the
// instruction is never executed where it would fault.
OV_API const OvCpuidProvider& OvHardwareCpuid();

// The provider feature detection uses: the hardware unless a test installed another.
OV_API const OvCpuidProvider& OvCurrentCpuid();

// Installs `provider` (kept by pointer, not owned); nullptr restores the hardware.
OV_API void OvSetCpuidProvider(const OvCpuidProvider* provider);

}  // namespace Matrix
}  // namespace ORVANE

#endif
