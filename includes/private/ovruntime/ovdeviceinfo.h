#ifndef OV_OVRUNTIME_OVDEVICEINFO_H
#define OV_OVRUNTIME_OVDEVICEINFO_H

// Feature detection as the library uses it: `CPUINFO` and `OvDeviceInfo` come from the public
// header; the functions here give the record of a provider and of this machine.

#include "OvDeviceInfo.h"
#include "platform/ovcpuid.h"

namespace ORVANE {
namespace Matrix {

// Runs the detection steps on `record` with the registers of `provider`. Flags of leaves the
// provider does not offer keep their values.
OV_API void OvDetectCpuInfo(const OvCpuidProvider& provider, CPUINFO& record);

// The record of this machine's processor, detected once from the hardware (never from an
// injected provider) and kept for the life of the process.
OV_API const CPUINFO& OvHostCpuInfo();

// Whether AVX instructions may run on this machine: the processor has them and the OS saves the
// AVX state.
inline bool OvHostRunsAvx() {
  const CPUINFO& c = OvHostCpuInfo();
  return c.hasAVX && c.osAVX;
}

}  // namespace Matrix
}  // namespace ORVANE

#endif
