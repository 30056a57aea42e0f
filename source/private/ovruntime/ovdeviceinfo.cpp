/*
 * Fills a CPUINFO record from CPUID and XCR0 and prints it as a report. Detection takes its
 * register values from a provider, so the same decoding serves the hardware reader behind the
 * cached host record and the current provider used by an OvDeviceInfo object. Processor flags and
 * operating system flags are stored separately and combined only in the report's summary, so a
 * caller who wants AVX has to look at both. Each OvDeviceInfo owns its own record, which
 * detectHost updates and print merely reads.
 */
#include "ovruntime/ovdeviceinfo.h"
#include "ovruntime/ovoutput.h"

#include <cstring>
#include <iostream>
#include <string>

namespace ORVANE {
namespace Matrix {

namespace {

// Valid for bits 0 to 31. The register is unsigned, so bit 31 shifts down without sign extension.
bool Bit(unsigned reg, int bit) { return ((reg >> bit) & 1u) != 0; }

constexpr unsigned kExtendedBase = 0x80000000u;
constexpr OvUInt64 kXcr0AvxState = 0x6;      // SSE and AVX (YMM) state
// 0xE6 is binary 1110 0110, bits 1, 2, 5, 6 and 7, so it contains the two bits of the AVX mask.
constexpr OvUInt64 kXcr0Avx512State = 0xE6;  // plus opmask, ZMM_Hi256 and Hi16_ZMM state

// The twelve characters come in the order EBX, EDX, ECX, not in register order: "Genu", "ineI",
// "ntel". The thirteenth byte ends the string.
std::string VendorOf(const OvCpuidRegs& leaf0) {
  char text[13];
  std::memcpy(text + 0, &leaf0.ebx, 4);
  std::memcpy(text + 4, &leaf0.edx, 4);
  std::memcpy(text + 8, &leaf0.ecx, 4);
  text[12] = '\0';
  return text;
}

// These bits say what the processor offers. hasAVX can be true while osAVX is false.
void ReadLeaf1(const OvCpuidRegs& r, CPUINFO& c) {
  c.hasMMX = Bit(r.edx, 23);
  c.hasSSE = Bit(r.edx, 25);
  c.hasSSE2 = Bit(r.edx, 26);
  c.hasSSE3 = Bit(r.ecx, 0);
  c.hasSSSE3 = Bit(r.ecx, 9);
  c.hasFMA3 = Bit(r.ecx, 12);
  c.hasSSE41 = Bit(r.ecx, 19);
  c.hasSSE42 = Bit(r.ecx, 20);
  c.hasAES = Bit(r.ecx, 25);
  c.hasAVX = Bit(r.ecx, 28);
  c.hasRDRAND = Bit(r.ecx, 30);
}

// Two sub-leaves of leaf 7 are merged here: r is sub-leaf 0 and supplies everything except BF16,
// which is read from sub1.
void ReadLeaf7(const OvCpuidRegs& r, const OvCpuidRegs& sub1, CPUINFO& c) {
  c.hasBMI1 = Bit(r.ebx, 3);
  c.hasAVX2 = Bit(r.ebx, 5);
  c.hasBMI2 = Bit(r.ebx, 8);
  c.hasMPX = Bit(r.ebx, 14);
  c.hasAVX512F = Bit(r.ebx, 16);
  c.hasAVX512DQ = Bit(r.ebx, 17);
  c.hasRDSEED = Bit(r.ebx, 18);
  c.hasADX = Bit(r.ebx, 19);
  c.hasAVX512IFMA = Bit(r.ebx, 21);
  c.hasAVX512PF = Bit(r.ebx, 26);
  c.hasAVX512ER = Bit(r.ebx, 27);
  c.hasAVX512CD = Bit(r.ebx, 28);
  c.hasSHA = Bit(r.ebx, 29);
  c.hasAVX512BW = Bit(r.ebx, 30);
  c.hasAVX512VL = Bit(r.ebx, 31);

  c.hasPREFETCHWT1 = Bit(r.ecx, 0);
  c.hasAVX512VBMI = Bit(r.ecx, 1);
  c.hasAVX512VBMI2 = Bit(r.ecx, 6);
  c.hasGFNI = Bit(r.ecx, 8);
  c.hasVAES = Bit(r.ecx, 9);
  c.hasVPCLMULQDQ = Bit(r.ecx, 10);
  c.hasAVX512VNNI = Bit(r.ecx, 11);
  c.hasAVX512BITALG = Bit(r.ecx, 12);
  c.hasAVX512VPOPCNTDQ = Bit(r.ecx, 14);
  c.hasRDPID = Bit(r.ecx, 22);

  c.hasAVX5124VNNIW = Bit(r.edx, 2);
  c.hasAVX5124FMAPS = Bit(r.edx, 3);

  c.hasAVX512BF16 = Bit(sub1.eax, 5);
}

// Takes leaf 0x80000001, whose bits are numbered independently of leaf 1.
void ReadExtendedLeaf1(const OvCpuidRegs& r, CPUINFO& c) {
  c.hasABM = Bit(r.ecx, 5);
  c.hasSSE4a = Bit(r.ecx, 6);
  c.hasPREFETCHW = Bit(r.ecx, 8);
  c.hasXOP = Bit(r.ecx, 11);
  c.hasFMA4 = Bit(r.ecx, 16);
  c.hasX64 = Bit(r.edx, 29);
}

// One report line: the label, then "Yes" or "No", then a line end.
void FlagLine(std::ostream& out, const char* label, bool flag) {
  out << label << (flag ? "Yes" : "No") << std::endl;
}

}  // namespace

// The vendor flags are only ever set, and a leaf the processor does not report writes nothing, so
// in those places c keeps what it held before the call.
void OvDetectCpuInfo(const OvCpuidProvider& provider, CPUINFO& c) {
  // Set without asking the provider.
  c.is64Bit = true;

  // The OS has enabled a register state when XCR0 carries its bits; XCR0 is read only when the
  // processor reports OSXSAVE (xgetbv faults otherwise) together with AVX.
  const OvCpuidRegs leaf1 = provider.Cpuid(1, 0);
  const bool xsaveAvx = Bit(leaf1.ecx, 27) && Bit(leaf1.ecx, 28);
  const OvUInt64 xcr0 = xsaveAvx ? provider.Xgetbv(0) : 0;
  // The masked value is compared with the full mask, as one missing state is enough to rule the
  // feature out. With xcr0 = 0x7, the AVX test gives 0x6 and passes, while the AVX-512 test also
  // gives 0x6 instead of 0xE6 and fails; 0xE7 passes both.
  c.osAVX = xsaveAvx && (xcr0 & kXcr0AvxState) == kXcr0AvxState;
  c.osAVX512 = c.osAVX && (xcr0 & kXcr0Avx512State) == kXcr0Avx512State;

  const OvCpuidRegs leaf0 = provider.Cpuid(0, 0);
  const std::string vendor = VendorOf(leaf0);
  // Any other vendor string leaves both flags untouched.
  if (vendor == "GenuineIntel") {
    c.isIntel = true;
  } else if (vendor == "AuthenticAMD") {
    c.isAMD = true;
  }

  // Leaf 0 returns the highest basic leaf in EAX, and the extended base does the same for its own
  // range.
  const unsigned maxLeaf = leaf0.eax;
  const unsigned maxExtendedLeaf = provider.Cpuid(kExtendedBase, 0).eax;
  if (maxLeaf >= 1) ReadLeaf1(leaf1, c);
  // The bound matters because Intel processors answer a basic leaf beyond the maximum with data
  // from another leaf, which would decode into false flags. With maxLeaf = 5, leaf 1 is decoded
  // and leaf 7 skipped.
  if (maxLeaf >= 7) ReadLeaf7(provider.Cpuid(7, 0), provider.Cpuid(7, 1), c);
  if (maxExtendedLeaf >= kExtendedBase + 1) ReadExtendedLeaf1(provider.Cpuid(kExtendedBase + 1, 0), c);
}

const CPUINFO& OvHostCpuInfo() {
  // The static is initialized once, on the first call, even when several threads arrive together;
  // later calls return the same record.
  static const CPUINFO host = [] {
    CPUINFO c;
    OvDetectCpuInfo(OvHardwareCpuid(), c);
    return c;
  }();
  return host;
}

// Two allocations belong to each object, the cell and the record it points to.
OvDeviceInfo::OvDeviceInfo() : pimpl(new OvHandleCell<CPUINFO>) { pimpl->core = new CPUINFO(); }

// Gives the copy its own cell and record, so the destructors of the two objects release different
// memory.
OvDeviceInfo::OvDeviceInfo(const OvDeviceInfo& other) : pimpl(new OvHandleCell<CPUINFO>) {
  pimpl->core = new CPUINFO(*other.pimpl->core);
}

// The record goes first, because its address is read through the cell.
OvDeviceInfo::~OvDeviceInfo() {
  delete pimpl->core;
  delete pimpl;
}

// Both assignments copy the flags: each object keeps its own record, so none is shared,
// leaked or released twice.
OvDeviceInfo& OvDeviceInfo::operator=(const OvDeviceInfo& other) {
  *pimpl->core = *other.pimpl->core;
  return *this;
}

// Moving leaves the source with its cell and flags, so it can still be used and destroyed
// normally.
OvDeviceInfo& OvDeviceInfo::operator=(OvDeviceInfo&& other) {
  *pimpl->core = *other.pimpl->core;
  return *this;
}

// Uses OvCurrentCpuid, whereas the cached host record reads OvHardwareCpuid, so the two can
// differ. The result goes into this object only.
void OvDeviceInfo::detectHost() { OvDetectCpuInfo(OvCurrentCpuid(), *pimpl->core); }

// Returns a copy; a later detectHost does not change it.
CPUINFO OvDeviceInfo::getCPUInfo() { return *pimpl->core; }

// Prints the record as it stands and detects nothing, so detectHost has to come first for the
// report to describe the machine.
void OvDeviceInfo::print() {
  const CPUINFO& c = *pimpl->core;
  // out refers to the stream obtained from this object, so print has to live until the last line
  // is written.
  OvPrint print;
  std::ostream& out = print.stream();

  out << "CPU Vendor:" << std::endl;
  FlagLine(out, "    AMD         = ", c.isAMD);
  FlagLine(out, "    Intel       = ", c.isIntel);
  out << std::endl;

  out << "OS Features:" << std::endl;
  FlagLine(out, "    64-bit      = ", c.is64Bit);
  FlagLine(out, "    OS AVX      = ", c.osAVX);
  FlagLine(out, "    OS AVX512   = ", c.osAVX512);
  out << std::endl;

  out << "Hardware Features:" << std::endl;
  FlagLine(out, "    MMX         = ", c.hasMMX);
  FlagLine(out, "    x64         = ", c.hasX64);
  FlagLine(out, "    ABM         = ", c.hasABM);
  FlagLine(out, "    RDRAND      = ", c.hasRDRAND);
  FlagLine(out, "    RDSEED      = ", c.hasRDSEED);
  FlagLine(out, "    BMI1        = ", c.hasBMI1);
  FlagLine(out, "    BMI2        = ", c.hasBMI2);
  FlagLine(out, "    ADX         = ", c.hasADX);
  FlagLine(out, "    MPX         = ", c.hasMPX);
  FlagLine(out, "    PREFETCHW   = ", c.hasPREFETCHW);
  FlagLine(out, "    PREFETCHWT1 = ", c.hasPREFETCHWT1);
  FlagLine(out, "    RDPID       = ", c.hasRDPID);
  FlagLine(out, "    GFNI        = ", c.hasGFNI);
  FlagLine(out, "    VAES        = ", c.hasVAES);
  out << std::endl;

  out << "SIMD: 128-bit" << std::endl;
  FlagLine(out, "    SSE         = ", c.hasSSE);
  FlagLine(out, "    SSE2        = ", c.hasSSE2);
  FlagLine(out, "    SSE3        = ", c.hasSSE3);
  FlagLine(out, "    SSSE3       = ", c.hasSSSE3);
  FlagLine(out, "    SSE4a       = ", c.hasSSE4a);
  FlagLine(out, "    SSE4.1      = ", c.hasSSE41);
  FlagLine(out, "    SSE4.2      = ", c.hasSSE42);
  FlagLine(out, "    AES-NI      = ", c.hasAES);
  FlagLine(out, "    SHA         = ", c.hasSHA);
  out << std::endl;

  out << "SIMD: 256-bit" << std::endl;
  FlagLine(out, "    AVX         = ", c.hasAVX);
  FlagLine(out, "    XOP         = ", c.hasXOP);
  FlagLine(out, "    FMA3        = ", c.hasFMA3);
  FlagLine(out, "    FMA4        = ", c.hasFMA4);
  FlagLine(out, "    AVX2        = ", c.hasAVX2);
  out << std::endl;

  out << "SIMD: 512-bit" << std::endl;
  FlagLine(out, "    AVX512-F         = ", c.hasAVX512F);
  FlagLine(out, "    AVX512-CD        = ", c.hasAVX512CD);
  FlagLine(out, "    AVX512-PF        = ", c.hasAVX512PF);
  FlagLine(out, "    AVX512-ER        = ", c.hasAVX512ER);
  FlagLine(out, "    AVX512-VL        = ", c.hasAVX512VL);
  FlagLine(out, "    AVX512-BW        = ", c.hasAVX512BW);
  FlagLine(out, "    AVX512-DQ        = ", c.hasAVX512DQ);
  FlagLine(out, "    AVX512-IFMA      = ", c.hasAVX512IFMA);
  FlagLine(out, "    AVX512-VBMI      = ", c.hasAVX512VBMI);
  FlagLine(out, "    AVX512-VPOPCNTDQ = ", c.hasAVX512VPOPCNTDQ);
  FlagLine(out, "    AVX512-4FMAPS    = ", c.hasAVX5124FMAPS);
  FlagLine(out, "    AVX512-4VNNIW    = ", c.hasAVX5124VNNIW);
  FlagLine(out, "    AVX512-VBMI2     = ", c.hasAVX512VBMI2);
  FlagLine(out, "    AVX512-VPCLMUL   = ", c.hasVPCLMULQDQ);
  FlagLine(out, "    AVX512-VNNI      = ", c.hasAVX512VNNI);
  FlagLine(out, "    AVX512-BITALG    = ", c.hasAVX512BITALG);
  FlagLine(out, "    AVX512-BF16      = ", c.hasAVX512BF16);
  out << std::endl;

  out << "Summary:" << std::endl;
  // Both summary lines need the processor flag and the matching operating system flag. A processor
  // with AVX under a system that has not enabled the YMM state prints "No".
  FlagLine(out, "    Safe to use AVX:     ", c.hasAVX && c.osAVX);
  FlagLine(out, "    Safe to use AVX512:  ", c.hasAVX512F && c.osAVX512);
  out << std::endl;
}

}  // namespace Matrix
}  // namespace ORVANE
