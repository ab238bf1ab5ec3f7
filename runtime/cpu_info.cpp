/*
 * Fills a TCPUInfo record with the processor's vendor, signature, family, model and feature set.
 * DetectCPU reads CPUID leaves and XCR0 through a TCPUIDSource, so it can run on the hardware or
 * on another source. The module's Init step applies it to the global CPUInfo, which must happen
 * before InitSoundKernels consults the features.
 */
#include "runtime/cpu_info.h"

#include <cpuid.h>

#include <cstring>

// The index is the value stored in Info.Vendor, so cvIntel must match the position of its string.
// Each name from index 1 on is exactly 12 characters, the length DetectCPU compares; index 0 means
// no match.
const char* const CPUVendorNames[10] = {
    "",
    "AuthenticAMD",
    "CentaurHauls",
    "CyrixInstead",
    "GenuineIntel",
    "GenuineTMx86",
    "NexGenDriven",
    "RiseRiseRise",
    "UMC UMC UMC ",
    "Geode by NSC",
};

TCPUInfo CPUInfo{};

namespace {

class THardwareCPUID final : public TCPUIDSource {
 public:
  TCPUIDResult CPUID(std::uint32_t Leaf) const override {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(Leaf, 0, a, b, c, d);
    return {a, b, c, d};
  }
  std::uint64_t XGetBV(std::uint32_t Index) const override {
    // XGETBV faults unless the system has enabled it, which is why HasAVX tests OSXSAVE before
    // calling this.
    std::uint32_t lo = 0, hi = 0;
    // Encoded as bytes so that the file builds without -mxsave.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(Index));
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
  }
};

const THardwareCPUID kHardware;

constexpr bool Bit(std::uint32_t Reg, unsigned N) { return (Reg >> N) & 1u; }

// AVX needs the instructions (leaf 1 ECX bit 28) and the system's saving of
// the XMM and YMM registers (OSXSAVE, bit 27, and XCR0 bits 1 and 2).
bool HasAVX(const TCPUIDSource& Source) {
  if (Source.CPUID(0).EAX == 0) return false;
  std::uint32_t ecx = Source.CPUID(1).ECX;
  if (!Bit(ecx, 27) || !Bit(ecx, 28)) return false;
  // Both bits must be set, so the masked value is compared with 6 and not merely with zero.
  return (Source.XGetBV(0) & 6) == 6;
}

}  // namespace

const TCPUIDSource& HardwareCPUID() { return kHardware; }

TCPUIDResult GetCPUID(std::uint32_t Leaf) { return kHardware.CPUID(Leaf); }

void DetectCPU(TCPUInfo& Info, const TCPUIDSource& Source) {
  // Features are only ever added below, so a record used before must be emptied first.
  Info = TCPUInfo{};

  TCPUIDResult leaf0 = Source.CPUID(0);
  char vendor[13];
  // The vendor text is spread over EBX, EDX and ECX in that order, four characters in each.
  std::memcpy(vendor + 0, &leaf0.EBX, 4);
  std::memcpy(vendor + 4, &leaf0.EDX, 4);
  std::memcpy(vendor + 8, &leaf0.ECX, 4);
  vendor[12] = 0;
  for (int i = 9; i >= 1; --i) {
    if (std::memcmp(vendor, CPUVendorNames[i], 12) == 0) {
      Info.Vendor = static_cast<std::uint8_t>(i);
      break;
    }
  }
  const bool intel = Info.Vendor == cvIntel;

  if (leaf0.EAX >= 1) {
    TCPUIDResult leaf1 = Source.CPUID(1);
    Info.Signature = leaf1.EAX;
    unsigned family = (leaf1.EAX >> 8) & 0xF;
    unsigned model = (leaf1.EAX >> 4) & 0xF;
    // Family 15 marks the extended fields as in use: signature 0x00A20F10 gives family 15 + 10 =
    // 25 and model 1 + 16 x 2 = 33.
    if (family == 15) {
      family += (leaf1.EAX >> 20) & 0xFF;
      model += 16 * ((leaf1.EAX >> 16) & 0xF);
    }
    Info.Family = static_cast<std::uint8_t>(family);
    Info.Model = static_cast<std::uint8_t>(model);

    const std::uint32_t edx = leaf1.EDX, ecx = leaf1.ECX;
    TCPUFeatures& f = Info.Features;
    if (Bit(edx, 0)) f.Include(cfFPU);
    if (Bit(edx, 4)) f.Include(cfTSC);
    if (Bit(edx, 8)) f.Include(cfCX8);
    // Early family-6 parts of that vendor report SEP without supporting it.
    if (Bit(edx, 11) && !(intel && (Info.Signature & 0x0FFF3FFF) < 0x633)) f.Include(cfSEP);
    if (Bit(edx, 15)) f.Include(cfCMOV);
    if (Bit(edx, 23)) f.Include(cfMMX);
    if (Bit(edx, 24)) f.Include(cfFXSR);
    if (Bit(edx, 25)) f.Include(cfSSE);
    if (Bit(edx, 26)) f.Include(cfSSE2);
    if (Bit(ecx, 0)) f.Include(cfSSE3);
    if (Bit(ecx, 3) && intel) f.Include(cfMONITOR);
    if (Bit(ecx, 13)) f.Include(cfCX16);
    // Every 64-bit processor accepts the denormals-are-zero bit wherever
    // FXSAVE exists.
    if (f.Contains(cfFXSR)) f.Include(cfDAZ);
    if (HasAVX(Source)) f.Include(cfAVX);
    if (Bit(ecx, 9)) f.Include(cfSSSE3);
  }

  // Leaf 0x80000000 reports the highest extended leaf, so the feature leaf is read only where it
  // exists.
  if (Source.CPUID(0x80000000u).EAX >= 0x80000001u) {
    std::uint32_t edx = Source.CPUID(0x80000001u).EDX;
    TCPUFeatures& f = Info.Features;
    if (Bit(edx, 29)) f.Include(cfX64);
    if (Bit(edx, 22)) f.Include(cfExMMX);
    if (Bit(edx, 30)) f.Include(cfEx3DNow);
    if (Bit(edx, 31)) f.Include(cf3DNow);
  }
}

void DetectCPU() { DetectCPU(CPUInfo, kHardware); }

bool FastcodeCPUID_Init() {
  DetectCPU();
  return true;
}

void FastcodeCPUID_Fini() {}
