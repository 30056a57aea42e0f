// Processor feature detection: the register-to-flag mapping on injected registers, the OS state
// tests, vendor matching, record ownership and the exact feature report.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "OvDeviceInfo.h"
#include "ovruntime/ovdeviceinfo.h"
#include "platform/ovcpuid.h"
#include "runtime/runtime_support.h"

using ORVANE::Matrix::CPUINFO;
using ORVANE::Matrix::OvCpuidProvider;
using ORVANE::Matrix::OvCpuidRegs;
using ORVANE::Matrix::OvDeviceInfo;

// Feeds hand-made cpuid and xgetbv results into OvDeviceInfo and checks the flags and the printed
// report that come out. Most tests fill a FakeCpuid, install it with ProviderScope, run
// detectHost, and then compare the whole CPUINFO record or the captured report text. The installed
// provider is shared state that detectHost picks up without being handed it, so it must be in
// place before detection and put back afterwards. Expected reports are built from one all-"No"
// text by switching single lines to "Yes". The last test runs on the real processor instead.
static_assert(sizeof(CPUINFO) == 50, "CPUINFO is exactly fifty flags");
// Offsets equal positions because each flag takes one byte: osAVX at 3 is the fourth flag. Moving
// a flag in the struct breaks these checks even when the size stays fifty.
static_assert(offsetof(CPUINFO, osAVX) == 3, "flag order");
static_assert(offsetof(CPUINFO, hasSSE2) == 18, "flag order");
static_assert(offsetof(CPUINFO, hasAVX) == 26, "flag order");
static_assert(offsetof(CPUINFO, hasFMA3) == 28, "flag order");
static_assert(offsetof(CPUINFO, hasAVX512BITALG) == 49, "flag order");

namespace {

// Registers served from a table; leaves not in the table read as zeros.
class FakeCpuid : public OvCpuidProvider {
 public:
  // Keyed by {leaf, subleaf}. Writing through operator[] creates a zeroed entry first, so a test
  // can set single bits in a leaf it never mentioned before.
  std::map<std::pair<unsigned, unsigned>, OvCpuidRegs> leaves;
  OvUInt64 xcr0 = 0;
  // Mutable because Xgetbv is const in the interface. The count lets a test prove that the
  // register was not read at all.
  mutable int xgetbvCalls = 0;

  OvCpuidRegs Cpuid(unsigned leaf, unsigned subleaf) const override {
    // Uses find because operator[] would insert entries and cannot be called in a const method.
    auto it = leaves.find({leaf, subleaf});
    return it == leaves.end() ? OvCpuidRegs{} : it->second;
  }
  // The register index is ignored, so each read returns the same xcr0 value.
  OvUInt64 Xgetbv(unsigned) const override {
    ++xgetbvCalls;
    return xcr0;
  }

  // Leaf 0 with a largest standard leaf and a twelve-character vendor string.
  void SetVendor(unsigned maxLeaf, const char* vendor) {
    OvCpuidRegs r;
    r.eax = maxLeaf;
    // The vendor text is spread over EBX, EDX, ECX in that order: "GenuineIntel" becomes "Genu",
    // "ineI", "ntel". The argument must hold at least twelve characters, since the copies do not
    // stop at a terminator.
    std::memcpy(&r.ebx, vendor + 0, 4);
    std::memcpy(&r.edx, vendor + 4, 4);
    std::memcpy(&r.ecx, vendor + 8, 4);
    leaves[{0, 0}] = r;
  }
  void SetMaxExtended(unsigned maxLeaf) { leaves[{0x80000000u, 0}].eax = maxLeaf; }
};

// Installs a provider for one test and restores the hardware afterwards.
class ProviderScope {
 public:
  // Hands over the address of p, so the provider has to outlive the scope. Declaring the fake
  // before the scope ensures this, as locals are destroyed in reverse order.
  explicit ProviderScope(const OvCpuidProvider& p) { ORVANE::Matrix::OvSetCpuidProvider(&p); }
  ~ProviderScope() { ORVANE::Matrix::OvSetCpuidProvider(nullptr); }
};

// Returns the flags by value, since both the object and the installed provider are gone when the
// function ends. Tests that detect again or print need their own scope and object.
CPUINFO Detect(const FakeCpuid& fake) {
  ProviderScope scope(fake);
  OvDeviceInfo info;
  info.detectHost();
  return info.getCPUInfo();
}

// A byte comparison works because fifty flags in fifty bytes leave no padding. It also catches a
// flag that was set unexpectedly, which checks on single fields would miss.
bool SameFlags(const CPUINFO& a, const CPUINFO& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Report(OvDeviceInfo& info) {
  ovtest::CoutCapture capture;
  info.print();
  return capture.str();
}

// ReportWith searches this text for whole lines, so the column padding matters: the 512-bit
// section and the summary are padded wider than the sections above them.
const char* const kAllNoReport =
    "CPU Vendor:\n"
    "    AMD         = No\n"
    "    Intel       = No\n"
    "\n"
    "OS Features:\n"
    "    64-bit      = No\n"
    "    OS AVX      = No\n"
    "    OS AVX512   = No\n"
    "\n"
    "Hardware Features:\n"
    "    MMX         = No\n"
    "    x64         = No\n"
    "    ABM         = No\n"
    "    RDRAND      = No\n"
    "    RDSEED      = No\n"
    "    BMI1        = No\n"
    "    BMI2        = No\n"
    "    ADX         = No\n"
    "    MPX         = No\n"
    "    PREFETCHW   = No\n"
    "    PREFETCHWT1 = No\n"
    "    RDPID       = No\n"
    "    GFNI        = No\n"
    "    VAES        = No\n"
    "\n"
    "SIMD: 128-bit\n"
    "    SSE         = No\n"
    "    SSE2        = No\n"
    "    SSE3        = No\n"
    "    SSSE3       = No\n"
    "    SSE4a       = No\n"
    "    SSE4.1      = No\n"
    "    SSE4.2      = No\n"
    "    AES-NI      = No\n"
    "    SHA         = No\n"
    "\n"
    "SIMD: 256-bit\n"
    "    AVX         = No\n"
    "    XOP         = No\n"
    "    FMA3        = No\n"
    "    FMA4        = No\n"
    "    AVX2        = No\n"
    "\n"
    "SIMD: 512-bit\n"
    "    AVX512-F         = No\n"
    "    AVX512-CD        = No\n"
    "    AVX512-PF        = No\n"
    "    AVX512-ER        = No\n"
    "    AVX512-VL        = No\n"
    "    AVX512-BW        = No\n"
    "    AVX512-DQ        = No\n"
    "    AVX512-IFMA      = No\n"
    "    AVX512-VBMI      = No\n"
    "    AVX512-VPOPCNTDQ = No\n"
    "    AVX512-4FMAPS    = No\n"
    "    AVX512-4VNNIW    = No\n"
    "    AVX512-VBMI2     = No\n"
    "    AVX512-VPCLMUL   = No\n"
    "    AVX512-VNNI      = No\n"
    "    AVX512-BITALG    = No\n"
    "    AVX512-BF16      = No\n"
    "\n"
    "Summary:\n"
    "    Safe to use AVX:     No\n"
    "    Safe to use AVX512:  No\n"
    "\n";

// The order must match the pointer array in SetBit, which uses these values as indexes.
enum Reg { EAX, EBX, ECX, EDX };

struct BitCase {
  unsigned leaf;
  unsigned subleaf;
  Reg reg;
  int bit;
  // A pointer to member, so the test loop can set the expected flag of any row with one
  // expression.
  bool CPUINFO::*field;
  const char* reportLine;  // the report line that must turn to "Yes"
};

// The 45 rows cover each flag except isAMD, isIntel, is64Bit, osAVX and osAVX512, which do not
// follow from a single register bit. The first row, for example, says that bit 23 of EDX in leaf 1
// sets hasMMX.
const BitCase kBitCases[] = {
    {1, 0, EDX, 23, &CPUINFO::hasMMX, "    MMX         = Yes\n"},
    {1, 0, EDX, 25, &CPUINFO::hasSSE, "    SSE         = Yes\n"},
    {1, 0, EDX, 26, &CPUINFO::hasSSE2, "    SSE2        = Yes\n"},
    {1, 0, ECX, 0, &CPUINFO::hasSSE3, "    SSE3        = Yes\n"},
    {1, 0, ECX, 9, &CPUINFO::hasSSSE3, "    SSSE3       = Yes\n"},
    {1, 0, ECX, 12, &CPUINFO::hasFMA3, "    FMA3        = Yes\n"},
    {1, 0, ECX, 19, &CPUINFO::hasSSE41, "    SSE4.1      = Yes\n"},
    {1, 0, ECX, 20, &CPUINFO::hasSSE42, "    SSE4.2      = Yes\n"},
    {1, 0, ECX, 25, &CPUINFO::hasAES, "    AES-NI      = Yes\n"},
    {1, 0, ECX, 28, &CPUINFO::hasAVX, "    AVX         = Yes\n"},
    {1, 0, ECX, 30, &CPUINFO::hasRDRAND, "    RDRAND      = Yes\n"},
    {7, 0, EBX, 3, &CPUINFO::hasBMI1, "    BMI1        = Yes\n"},
    {7, 0, EBX, 5, &CPUINFO::hasAVX2, "    AVX2        = Yes\n"},
    {7, 0, EBX, 8, &CPUINFO::hasBMI2, "    BMI2        = Yes\n"},
    {7, 0, EBX, 14, &CPUINFO::hasMPX, "    MPX         = Yes\n"},
    {7, 0, EBX, 16, &CPUINFO::hasAVX512F, "    AVX512-F         = Yes\n"},
    {7, 0, EBX, 17, &CPUINFO::hasAVX512DQ, "    AVX512-DQ        = Yes\n"},
    {7, 0, EBX, 18, &CPUINFO::hasRDSEED, "    RDSEED      = Yes\n"},
    {7, 0, EBX, 19, &CPUINFO::hasADX, "    ADX         = Yes\n"},
    {7, 0, EBX, 21, &CPUINFO::hasAVX512IFMA, "    AVX512-IFMA      = Yes\n"},
    {7, 0, EBX, 26, &CPUINFO::hasAVX512PF, "    AVX512-PF        = Yes\n"},
    {7, 0, EBX, 27, &CPUINFO::hasAVX512ER, "    AVX512-ER        = Yes\n"},
    {7, 0, EBX, 28, &CPUINFO::hasAVX512CD, "    AVX512-CD        = Yes\n"},
    {7, 0, EBX, 29, &CPUINFO::hasSHA, "    SHA         = Yes\n"},
    {7, 0, EBX, 30, &CPUINFO::hasAVX512BW, "    AVX512-BW        = Yes\n"},
    {7, 0, EBX, 31, &CPUINFO::hasAVX512VL, "    AVX512-VL        = Yes\n"},
    {7, 0, ECX, 0, &CPUINFO::hasPREFETCHWT1, "    PREFETCHWT1 = Yes\n"},
    {7, 0, ECX, 1, &CPUINFO::hasAVX512VBMI, "    AVX512-VBMI      = Yes\n"},
    {7, 0, ECX, 6, &CPUINFO::hasAVX512VBMI2, "    AVX512-VBMI2     = Yes\n"},
    {7, 0, ECX, 8, &CPUINFO::hasGFNI, "    GFNI        = Yes\n"},
    {7, 0, ECX, 9, &CPUINFO::hasVAES, "    VAES        = Yes\n"},
    {7, 0, ECX, 10, &CPUINFO::hasVPCLMULQDQ, "    AVX512-VPCLMUL   = Yes\n"},
    {7, 0, ECX, 11, &CPUINFO::hasAVX512VNNI, "    AVX512-VNNI      = Yes\n"},
    {7, 0, ECX, 12, &CPUINFO::hasAVX512BITALG, "    AVX512-BITALG    = Yes\n"},
    {7, 0, ECX, 14, &CPUINFO::hasAVX512VPOPCNTDQ, "    AVX512-VPOPCNTDQ = Yes\n"},
    {7, 0, ECX, 22, &CPUINFO::hasRDPID, "    RDPID       = Yes\n"},
    {7, 0, EDX, 2, &CPUINFO::hasAVX5124VNNIW, "    AVX512-4VNNIW    = Yes\n"},
    {7, 0, EDX, 3, &CPUINFO::hasAVX5124FMAPS, "    AVX512-4FMAPS    = Yes\n"},
    {7, 1, EAX, 5, &CPUINFO::hasAVX512BF16, "    AVX512-BF16      = Yes\n"},
    {0x80000001u, 0, ECX, 5, &CPUINFO::hasABM, "    ABM         = Yes\n"},
    {0x80000001u, 0, ECX, 6, &CPUINFO::hasSSE4a, "    SSE4a       = Yes\n"},
    {0x80000001u, 0, ECX, 8, &CPUINFO::hasPREFETCHW, "    PREFETCHW   = Yes\n"},
    {0x80000001u, 0, ECX, 11, &CPUINFO::hasXOP, "    XOP         = Yes\n"},
    {0x80000001u, 0, ECX, 16, &CPUINFO::hasFMA4, "    FMA4        = Yes\n"},
    {0x80000001u, 0, EDX, 29, &CPUINFO::hasX64, "    x64         = Yes\n"},
};

// ORs the bit in, so repeated calls on one register add up. The unsigned constant keeps the shift
// well defined for bit 31, which the AVX512-VL row uses.
void SetBit(OvCpuidRegs& r, Reg reg, int bit) {
  unsigned* regs[] = {&r.eax, &r.ebx, &r.ecx, &r.edx};
  *regs[reg] |= 1u << bit;
}

// The report of all-false flags with the given lines switched to "Yes".
std::string ReportWith(std::initializer_list<std::string> yesLines) {
  std::string text = kAllNoReport;
  for (const std::string& yes : yesLines) {
    // Cuts the four characters "Yes\n" and appends "No\n", so "    SSE2        = Yes\n" looks for
    // "    SSE2        = No\n". The leading spaces and the newline keep a short name from matching
    // inside a longer one.
    std::string no = yes.substr(0, yes.size() - 4) + "No\n";
    size_t at = text.find(no);
    EXPECT_NE(at, std::string::npos) << no;
    // A mistyped line is recorded as a failure above. The guard is still needed because replace
    // throws when the position is npos.
    if (at != std::string::npos) text.replace(at, no.size(), yes);
  }
  return text;
}

}  // namespace

// Checks the starting point the other tests build on: a new object holds only false flags, and its
// report equals kAllNoReport byte for byte.
TEST(OvDeviceInfoTest, ReportBeforeDetectionSaysNoEverywhere) {
  OvDeviceInfo info;
  EXPECT_EQ(Report(info), kAllNoReport);
  EXPECT_TRUE(SameFlags(info.getCPUInfo(), CPUINFO{}));
}

// Each table row sets one register bit; exactly its flag (and is64Bit) turns true, and exactly its
// report line answers "Yes".
TEST(OvDeviceInfoTest, EachRegisterBitSetsExactlyItsFlag) {
  for (const BitCase& c : kBitCases) {
    SCOPED_TRACE(c.reportLine);
    FakeCpuid fake;
    // Leaf 7 is the highest standard leaf in the table, and the vendor text matches neither known
    // vendor, so both vendor flags stay false.
    fake.SetVendor(7, "NoVendorHere");
    fake.SetMaxExtended(0x80000001u);
    SetBit(fake.leaves[{c.leaf, c.subleaf}], c.reg, c.bit);

    ProviderScope scope(fake);
    OvDeviceInfo info;
    info.detectHost();
    CPUINFO expected;
    // No register bit stands behind this flag; it is expected in every row.
    expected.is64Bit = true;
    expected.*c.field = true;
    EXPECT_TRUE(SameFlags(info.getCPUInfo(), expected));
    // The "Safe to use" lines stay "No" even in the AVX and AVX512-F rows, because no row supplies
    // the OS state.
    EXPECT_EQ(Report(info), ReportWith({"    64-bit      = Yes\n", c.reportLine}));
  }
}

TEST(OvDeviceInfoTest, OsStateNeedsOsxsaveAvxAndXcr0Bits) {
  struct Case {
    bool osxsave;
    OvUInt64 xcr0;
    bool osAVX;
    bool osAVX512;
    int xgetbvCalls;
  };
  // Bits 1 and 2 of XCR0 (0x6) are the SSE and AVX state, and bits 5 to 7 (0xE0) the AVX-512
  // state. So 0xE6 enables both, while 0xE2 enables neither because bit 2 is clear.
  const Case cases[] = {
      {true, 0x6, true, false, 1},   {true, 0xE6, true, true, 1},
      {true, 0xE7, true, true, 1},   {true, 0x2, false, false, 1},  // AVX state not enabled
      {true, 0xE2, false, false, 1}, {true, 0x66, true, false, 1},  // bit 7 missing
      {false, 0xE7, false, false, 0},                               // never xgetbv without OSXSAVE
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "osxsave " << k.osxsave << " xcr0 " << k.xcr0);
    FakeCpuid fake;
    fake.SetVendor(1, "GenuineIntel");
    // References into a std::map stay valid when other entries are added.
    OvCpuidRegs& leaf1 = fake.leaves[{1, 0}];
    // The processor's AVX bit is set in each case, so only OSXSAVE (bit 27) and XCR0 vary. hasAVX
    // must therefore be true even where osAVX is false.
    SetBit(leaf1, ECX, 28);
    if (k.osxsave) SetBit(leaf1, ECX, 27);
    fake.xcr0 = k.xcr0;
    const CPUINFO c = Detect(fake);
    EXPECT_TRUE(c.hasAVX);
    EXPECT_EQ(c.osAVX, k.osAVX);
    EXPECT_EQ(c.osAVX512, k.osAVX512);
    // One read has to serve both the AVX and the AVX512 answer.
    EXPECT_EQ(fake.xgetbvCalls, k.xgetbvCalls);
  }
}

TEST(OvDeviceInfoTest, AvxWithoutOsStateIsReportedUnsafe) {
  FakeCpuid fake;
  fake.SetVendor(1, "AuthenticAMD");
  SetBit(fake.leaves[{1, 0}], ECX, 27);
  SetBit(fake.leaves[{1, 0}], ECX, 28);
  fake.xcr0 = 0x3;  // x87 and SSE only
  ProviderScope scope(fake);
  OvDeviceInfo info;
  info.detectHost();
  // "OS AVX" and "Safe to use AVX" keep their "No" although the processor has AVX, because bit 2
  // of XCR0 is clear.
  EXPECT_EQ(Report(info), ReportWith({"    AMD         = Yes\n", "    64-bit      = Yes\n",
                                      "    AVX         = Yes\n"}));
}

TEST(OvDeviceInfoTest, SafeSummaryLinesNeedFeatureAndOsState) {
  FakeCpuid fake;
  // The largest leaf must be 7 here, or the AVX512-F bit set below would be out of reach.
  fake.SetVendor(7, "GenuineIntel");
  SetBit(fake.leaves[{1, 0}], ECX, 27);
  SetBit(fake.leaves[{1, 0}], ECX, 28);
  SetBit(fake.leaves[{7, 0}], EBX, 16);
  fake.xcr0 = 0xE7;
  ProviderScope scope(fake);
  OvDeviceInfo info;
  info.detectHost();
  const std::string report = Report(info);
  // Searches for the heading and both lines as one string, which fixes their order and leaves the
  // rest of the report to other tests.
  EXPECT_NE(report.find("Summary:\n    Safe to use AVX:     Yes\n    Safe to use AVX512:  Yes\n\n"),
            std::string::npos)
      << report;
}

TEST(OvDeviceInfoTest, LeavesBeyondTheLargestAreNotRead) {
  FakeCpuid fake;
  fake.SetVendor(6, "GenuineIntel");
  // All bits are set, so a read of any of these leaves would show up as extra flags.
  fake.leaves[{7, 0}] = OvCpuidRegs{~0u, ~0u, ~0u, ~0u};
  fake.leaves[{7, 1}] = OvCpuidRegs{~0u, ~0u, ~0u, ~0u};
  fake.leaves[{0x80000001u, 0}] = OvCpuidRegs{~0u, ~0u, ~0u, ~0u};
  // One below 0x80000001, which puts the filled extended leaf just out of range.
  fake.SetMaxExtended(0x80000000u);
  ProviderScope scope(fake);
  OvDeviceInfo info;
  info.detectHost();
  // A second run on the same object must give the same result.
  info.detectHost();
  CPUINFO expected;
  expected.isIntel = true;
  expected.is64Bit = true;
  EXPECT_TRUE(SameFlags(info.getCPUInfo(), expected));
}

TEST(OvDeviceInfoTest, VendorStringsMatchExactly) {
  struct Case {
    const char* vendor;
    bool amd;
    bool intel;
  };
  const Case cases[] = {{"GenuineIntel", false, true},
                        {"AuthenticAMD", true, false},
                        {"CentaurHauls", false, false},
                        {"genuineintel", false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.vendor);
    FakeCpuid fake;
    // With a largest leaf of 0 only the vendor text is offered. The lower-case row shows that
    // matching is case-sensitive.
    fake.SetVendor(0, k.vendor);
    const CPUINFO c = Detect(fake);
    EXPECT_EQ(c.isAMD, k.amd);
    EXPECT_EQ(c.isIntel, k.intel);
    EXPECT_TRUE(c.is64Bit);
  }
}

TEST(OvDeviceInfoTest, RecordCopiesAreIndependentOfLaterDetection) {
  FakeCpuid fake;
  fake.SetVendor(1, "GenuineIntel");
  SetBit(fake.leaves[{1, 0}], EDX, 26);
  ProviderScope scope(fake);

  OvDeviceInfo info;
  // Declared by value to take a snapshot; a reference could follow the record through the
  // detection below.
  const CPUINFO before = info.getCPUInfo();
  info.detectHost();
  EXPECT_TRUE(SameFlags(before, CPUINFO{}));
  EXPECT_TRUE(info.getCPUInfo().hasSSE2);
}

// Each object owns its record: assignment and copying copy the flags, and every object releases
// only its own record (the sanitizer build catches a double release or a leak).
TEST(OvDeviceInfoTest, AssignmentCopiesTheFlags) {
  FakeCpuid fake;
  fake.SetVendor(1, "GenuineIntel");
  SetBit(fake.leaves[{1, 0}], EDX, 26);
  ProviderScope scope(fake);

  OvDeviceInfo detected;
  detected.detectHost();
  OvDeviceInfo copyAssigned;
  copyAssigned = detected;
  OvDeviceInfo moveAssigned;
  // The source of the move is checked in the loop below as well, so move assignment has to leave
  // its flags intact.
  moveAssigned = std::move(copyAssigned);
  OvDeviceInfo copied(detected);
  for (OvDeviceInfo* target : {&copyAssigned, &moveAssigned, &copied}) {
    EXPECT_TRUE(SameFlags(target->getCPUInfo(), detected.getCPUInfo()));
  }

  // A later detection of the target leaves the source alone.
  FakeCpuid amd;
  amd.SetVendor(0, "AuthenticAMD");
  // Replaces the provider directly; the scope's destructor still brings the hardware back at the
  // end.
  ORVANE::Matrix::OvSetCpuidProvider(&amd);
  copied.detectHost();
  EXPECT_TRUE(copied.getCPUInfo().isAMD);
  EXPECT_FALSE(detected.getCPUInfo().isAMD);
  EXPECT_FALSE(moveAssigned.getCPUInfo().isAMD);

  // Self-assignment must not release the record before copying from it; the SSE2 flag has to
  // survive.
  moveAssigned = moveAssigned;
  EXPECT_TRUE(moveAssigned.getCPUInfo().hasSSE2);
}

TEST(OvDeviceInfoTest, VendorFlagsAreNeverCleared) {
  FakeCpuid intel;
  intel.SetVendor(0, "GenuineIntel");
  FakeCpuid amd;
  amd.SetVendor(0, "AuthenticAMD");
  // Lives across both scopes. Detection sets a vendor flag but does not reset the other, so an
  // object reused under another provider ends up with both.
  OvDeviceInfo info;
  {
    ProviderScope scope(intel);
    info.detectHost();
  }
  {
    ProviderScope scope(amd);
    info.detectHost();
  }
  EXPECT_TRUE(info.getCPUInfo().isIntel);
  EXPECT_TRUE(info.getCPUInfo().isAMD);
}

// On this x86-64 machine: SSE2 is architectural, and detection of the hardware agrees with the
// record the library keeps for the process.
TEST(OvDeviceInfoTest, HardwareDetectionAgreesWithTheProcessRecord) {
  // No fake is installed here, so this depends on earlier tests having restored the hardware
  // provider.
  const CPUINFO& host = ORVANE::Matrix::OvHostCpuInfo();
  EXPECT_TRUE(host.is64Bit);
  EXPECT_TRUE(host.hasSSE2);
  EXPECT_TRUE(host.hasX64);
  // Written as implications: OS support for AVX requires AVX itself, and OS support for AVX512
  // requires that for AVX. A machine with neither passes too.
  EXPECT_TRUE(!host.osAVX || host.hasAVX);
  EXPECT_TRUE(!host.osAVX512 || host.osAVX);
  OvDeviceInfo info;
  info.detectHost();
  EXPECT_TRUE(SameFlags(info.getCPUInfo(), host));
}
