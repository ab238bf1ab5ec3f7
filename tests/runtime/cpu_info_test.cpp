#include "runtime/cpu_info.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>

#include <xmmintrin.h>

#include "runtime/sys_tools.h"
#include "win/clock.h"

namespace {

// Synthetic processor: register sets by leaf, an XCR0 value, and a record of
// whether XGETBV was executed (it faults on a processor without OSXSAVE).
class FakeCPU : public TCPUIDSource {
 public:
  std::map<std::uint32_t, TCPUIDResult> Leaves;
  std::uint64_t XCR0 = 7;
  mutable int XGetBVCalls = 0;

  FakeCPU(const char* Vendor, std::uint32_t MaxLeaf, std::uint32_t MaxExtLeaf = 0x80000000u) {
    TCPUIDResult l0{MaxLeaf, 0, 0, 0};
    std::memcpy(&l0.EBX, Vendor + 0, 4);
    std::memcpy(&l0.EDX, Vendor + 4, 4);
    std::memcpy(&l0.ECX, Vendor + 8, 4);
    Leaves[0] = l0;
    Leaves[0x80000000u] = {MaxExtLeaf, 0, 0, 0};
  }
  FakeCPU& Leaf1(std::uint32_t EAX, std::uint32_t ECX, std::uint32_t EDX) {
    Leaves[1] = {EAX, 0, ECX, EDX};
    return *this;
  }
  TCPUIDResult CPUID(std::uint32_t Leaf) const override {
    auto it = Leaves.find(Leaf);
    return it == Leaves.end() ? TCPUIDResult{0, 0, 0, 0} : it->second;
  }
  std::uint64_t XGetBV(std::uint32_t) const override {
    ++XGetBVCalls;
    return XCR0;
  }
};

TCPUInfo Decode(const TCPUIDSource& Source) {
  TCPUInfo info{0xA5, 0xA5A5A5A5, 0xA5, 0xA5, {0xA5A5A5A5}};  // DetectCPU must zero the record
  DetectCPU(info, Source);
  return info;
}

constexpr std::uint32_t kOSXSAVE = 1u << 27, kAVX = 1u << 28;

TEST(CPUInfoDecode, VendorTable) {
  for (int i = 1; i <= 9; ++i) {
    SCOPED_TRACE(CPUVendorNames[i]);
    EXPECT_EQ(Decode(FakeCPU(CPUVendorNames[i], 1)).Vendor, i);
  }
  EXPECT_EQ(Decode(FakeCPU("SomeOtherCPU", 1)).Vendor, cvUnknown);
  EXPECT_EQ(Decode(FakeCPU("GenuineIntex", 1)).Vendor, cvUnknown);
}

TEST(CPUInfoDecode, EachFeatureBitComesFromItsRegisterBit) {
  struct Case {
    TCPUFeature Feature;
    std::uint32_t ECX, EDX, ExtEDX;
  };
  // clang-format off
  const Case cases[] = {
      {cfFPU, 0, 1u << 0, 0},      {cfTSC, 0, 1u << 4, 0},      {cfCX8, 0, 1u << 8, 0},
      {cfSEP, 0, 1u << 11, 0},     {cfCMOV, 0, 1u << 15, 0},    {cfMMX, 0, 1u << 23, 0},
      {cfSSE, 0, 1u << 25, 0},     {cfSSE2, 0, 1u << 26, 0},    {cfSSE3, 1u << 0, 0, 0},
      {cfCX16, 1u << 13, 0, 0},    {cfSSSE3, 1u << 9, 0, 0},    {cfX64, 0, 0, 1u << 29},
      {cfExMMX, 0, 0, 1u << 22},   {cfEx3DNow, 0, 0, 1u << 30}, {cf3DNow, 0, 0, 1u << 31},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Feature));
    FakeCPU cpu("AuthenticAMD", 1, 0x80000001u);
    cpu.Leaf1(0x00A20F12, c.ECX, c.EDX);
    cpu.Leaves[0x80000001u] = {0, 0, 0, c.ExtEDX};
    EXPECT_EQ(Decode(cpu).Features.Bits, 1u << c.Feature);
  }
  // FXSR brings DAZ with it.
  FakeCPU cpu("AuthenticAMD", 1);
  cpu.Leaf1(0x00A20F12, 0, 1u << 24);
  TCPUFeatures both;
  both.Include(cfFXSR);
  both.Include(cfDAZ);
  EXPECT_EQ(Decode(cpu).Features, both);
}

TEST(CPUInfoDecode, IntelOnlyRules) {
  struct Case {
    const char* Vendor;
    std::uint32_t Signature;
    bool SEP;
  };
  const Case cases[] = {
      {"GenuineIntel", 0x0000062F, false},  // family 6, model 2
      {"GenuineIntel", 0x00000633, true},
      {"GenuineIntel", 0x0000C62F, false},  // the processor-type bits 14-15 do not count
      {"GenuineIntel", 0x000106A5, true},
      {"AuthenticAMD", 0x0000062F, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Signature);
    FakeCPU cpu(c.Vendor, 1);
    cpu.Leaf1(c.Signature, 1u << 3, 1u << 11);
    TCPUInfo info = Decode(cpu);
    EXPECT_EQ(info.Features.Contains(cfSEP), c.SEP);
    EXPECT_EQ(info.Features.Contains(cfMONITOR), std::strcmp(c.Vendor, "GenuineIntel") == 0);
  }
}

TEST(CPUInfoDecode, AVXNeedsTheSystemToSaveTheRegisters) {
  struct Case {
    std::uint32_t ECX;
    std::uint64_t XCR0;
    bool AVX;
    bool XGetBVRun;
  };
  const Case cases[] = {
      {kOSXSAVE | kAVX, 7, true, true},  {kOSXSAVE | kAVX, 6, true, true},
      {kOSXSAVE | kAVX, 3, false, true},                           // only the x87 and SSE states
      {kOSXSAVE, 7, false, false},       {kAVX, 7, false, false},  // without OSXSAVE, XGETBV would fault
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.XCR0);
    FakeCPU cpu("GenuineIntel", 13);
    cpu.Leaf1(0x000306A9, c.ECX, 0);
    cpu.XCR0 = c.XCR0;
    EXPECT_EQ(Decode(cpu).Features.Contains(cfAVX), c.AVX);
    EXPECT_EQ(cpu.XGetBVCalls > 0, c.XGetBVRun);
  }
}

TEST(CPUInfoDecode, ExtendedLeafIsReadOnlyWhenReported) {
  for (std::uint32_t maxExt : {0x80000000u, 0x80000001u, 0x80000008u}) {
    SCOPED_TRACE(maxExt);
    FakeCPU cpu("AuthenticAMD", 1, maxExt);
    cpu.Leaf1(0x00A20F12, 0, 0);
    cpu.Leaves[0x80000001u] = {0, 0, 0, 0xFFFFFFFFu};
    const bool expected = maxExt >= 0x80000001u;
    TCPUFeatures f = Decode(cpu).Features;
    for (TCPUFeature b : {cfX64, cfExMMX, cfEx3DNow, cf3DNow}) EXPECT_EQ(f.Contains(b), expected);
  }
}

TEST(CPUInfoDecode, FamilyAndModel) {
  struct Case {
    std::uint32_t Signature;
    int Family, Model;
  };
  const Case cases[] = {
      {0x00120F10, 16, 33},  // family 15 + extended family 1; model 1 + 16 x extended model 2
      {0x00000F29, 15, 2},
      {0x00A20F12, 25, 33},
      {0x000306A9, 6, 10},  // the extended model counts only for family 15
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Signature);
    FakeCPU cpu("AuthenticAMD", 1);
    cpu.Leaf1(c.Signature, 0, 0);
    TCPUInfo info = Decode(cpu);
    EXPECT_EQ(info.Signature, c.Signature);
    EXPECT_EQ(info.Family, c.Family);
    EXPECT_EQ(info.Model, c.Model);
  }
}

TEST(CPUInfoDecode, NoStandardLeafBeyondZero) {
  FakeCPU cpu("GenuineIntel", 0);
  cpu.Leaf1(0x000306A9, kOSXSAVE | kAVX | 1, 0xFFFFFFFFu);
  TCPUInfo info = Decode(cpu);
  EXPECT_EQ(info.Vendor, cvIntel);
  EXPECT_EQ(info.Signature, 0u);
  EXPECT_EQ(info.Family, 0);
  EXPECT_EQ(info.Features.Bits, 0u);
  EXPECT_EQ(cpu.XGetBVCalls, 0);
}

TEST(CPUInfoHardware, ThisProcessorIsA64BitPart) {
  // The module table has run DetectCPU; decoding the processor again agrees.
  TCPUInfo again;
  DetectCPU(again, HardwareCPUID());
  // Field by field: the record has padding, which memcmp would compare too.
  EXPECT_EQ(again.Vendor, CPUInfo.Vendor);
  EXPECT_EQ(again.Signature, CPUInfo.Signature);
  EXPECT_EQ(again.Family, CPUInfo.Family);
  EXPECT_EQ(again.Model, CPUInfo.Model);
  EXPECT_EQ(again.Features.Bits, CPUInfo.Features.Bits);
  for (TCPUFeature f : {cfFPU, cfTSC, cfCX8, cfCMOV, cfMMX, cfFXSR, cfSSE, cfSSE2, cfX64, cfDAZ})
    EXPECT_TRUE(CPUInfo.Features.Contains(f)) << static_cast<int>(f);
  EXPECT_NE(CPUInfo.Vendor, cvUnknown);
  EXPECT_EQ(GetCPUID(1).EAX, CPUInfo.Signature);
}

// ---------------------------------------------------------------------------
// Floating-point modes of the loading thread (the test environment started the
// modules on this thread).

float Denormal() { return std::bit_cast<float>(0x00000001u); }

TEST(SysTools, ControlValuesOnTheLoadingThread) {
  ASSERT_TRUE(CPUInfo.Features.Contains(cfDAZ));
  EXPECT_EQ(SSEControlValue, 0x9FC0u);
  EXPECT_EQ(GetMXCSR() & ~0x3Fu, 0x9FC0u);  // the low six bits are sticky flags

  // Flush to zero: a result below the normal range becomes 0.
  volatile float tiny = 1e-30f, scale = 1e-10f;
  EXPECT_EQ(tiny * scale, 0.0f);
  // Denormals are zero: a denormal operand counts as 0.
  volatile float d = Denormal(), one = 1.0f;
  EXPECT_EQ(d * one, 0.0f);
}

TEST(SysTools, StartingAgainDoesNotAddTheDenormalBitTwice) {
  ASSERT_TRUE(SysTools_Init());
  ASSERT_TRUE(SysTools_Init());
  EXPECT_EQ(SSEControlValue, 0x9FC0u);
  EXPECT_EQ(GetMXCSR() & ~0x3Fu, 0x9FC0u);
}

TEST(SysTools, ResetFPULoadsTheX87Word) {
  const std::uint16_t other = 0x027F;  // 53-bit precision
  __asm__ volatile("fldcw %0" : : "m"(other));
  ASSERT_EQ(GetFPUControlWord(), other);
  ResetFPU();
  EXPECT_EQ(GetFPUControlWord() & ~0x40, 0x033F);  // bit 6 is reserved and reads as set
}

TEST(SysTools, SetMXCSRRestoresTheControlValue) {
  _mm_setcsr(0x1F80);  // the C library's default: no flush to zero
  volatile float d = Denormal(), one = 1.0f;
  ASSERT_NE(d * one, 0.0f);
  SetMXCSR();
  EXPECT_EQ(GetMXCSR() & ~0x3Fu, SSEControlValue);
  EXPECT_EQ(d * one, 0.0f);
}

TEST(SysTools, PerformanceCounterFrequency) {
  LARGE_INTEGER f{};
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(QPCFrequency, f.QuadPart);
  EXPECT_EQ(QPCFrequency, zt::platform::Clock::kCounterFrequency);
}

}  // namespace
