#ifndef OV_PUBLIC_OVDEVICEINFO_H
#define OV_PUBLIC_OVDEVICEINFO_H

// Processor identification: the vendor, the register state the operating system has enabled,
// and the instruction-set extensions the processor offers.

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// Fifty feature flags in a fixed order; hosts and the CSR kernels rely on this layout.
struct CPUINFO {
  bool isAMD = false;
  bool isIntel = false;
  bool is64Bit = false;
  bool osAVX = false;     // the OS saves and restores the AVX (YMM) state
  bool osAVX512 = false;  // the OS saves and restores the AVX-512 (ZMM, opmask) state as well
  bool hasMMX = false;
  bool hasX64 = false;
  bool hasABM = false;
  bool hasRDRAND = false;
  bool hasRDSEED = false;
  bool hasBMI1 = false;
  bool hasBMI2 = false;
  bool hasADX = false;
  bool hasMPX = false;
  bool hasPREFETCHW = false;
  bool hasPREFETCHWT1 = false;
  bool hasRDPID = false;
  bool hasSSE = false;
  bool hasSSE2 = false;
  bool hasSSE3 = false;
  bool hasSSSE3 = false;
  bool hasSSE41 = false;
  bool hasSSE42 = false;
  bool hasSSE4a = false;
  bool hasAES = false;
  bool hasSHA = false;
  bool hasAVX = false;
  bool hasXOP = false;
  bool hasFMA3 = false;
  bool hasFMA4 = false;
  bool hasAVX2 = false;
  bool hasAVX512F = false;
  bool hasAVX512CD = false;
  bool hasAVX512PF = false;
  bool hasAVX512ER = false;
  bool hasAVX512VL = false;
  bool hasAVX512BW = false;
  bool hasAVX512DQ = false;
  bool hasAVX512IFMA = false;
  bool hasAVX512VBMI = false;
  bool hasAVX512VPOPCNTDQ = false;
  bool hasAVX5124FMAPS = false;
  bool hasAVX5124VNNIW = false;
  bool hasAVX512VNNI = false;
  bool hasAVX512BF16 = false;
  bool hasAVX512VBMI2 = false;
  bool hasGFNI = false;
  bool hasVAES = false;
  bool hasVPCLMULQDQ = false;
  bool hasAVX512BITALG = false;
};

// The host creates one, calls detectHost and takes copies of the record with getCPUInfo.
// Each object owns its own record: copies and assignments copy the flags.
class OV_API OvDeviceInfo {
 public:
  OvDeviceInfo();
  OvDeviceInfo(const OvDeviceInfo& other);
  ~OvDeviceInfo();
  OvDeviceInfo& operator=(const OvDeviceInfo& other);
  OvDeviceInfo& operator=(OvDeviceInfo&& other);

  // Fills the record from cpuid and xgetbv.
  void detectHost();
  // A copy of the record; later detections do not change it.
  CPUINFO getCPUInfo();
  // Writes the feature report to standard output.
  void print();

 private:
  OvHandleCell<CPUINFO>* pimpl;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
