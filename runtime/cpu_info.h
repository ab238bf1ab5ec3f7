// Processor identification (module FastcodeCPUID). The processor is examined
// once when the library loads; the result is one global record, CPUInfo, that
// other modules test (the floating-point set-up reads cfSSE and cfDAZ, the
// pixel kernels cfAVX).
//
// Threads: CPUInfo is written only by FastcodeCPUID_Init on the loading thread,
// before any reader exists, and only read afterwards.
#pragma once

#include <cstdint>

// Feature bits of TCPUFeatures (the bit number is the enumerator's value).
enum TCPUFeature : std::uint8_t {
  cfFPU = 0,       // leaf 1 EDX bit 0
  cfTSC = 1,       // leaf 1 EDX bit 4
  cfCX8 = 2,       // leaf 1 EDX bit 8
  cfSEP = 3,       // leaf 1 EDX bit 11 (withheld on early GenuineIntel parts)
  cfCMOV = 4,      // leaf 1 EDX bit 15
  cfMMX = 5,       // leaf 1 EDX bit 23
  cfFXSR = 6,      // leaf 1 EDX bit 24
  cfSSE = 7,       // leaf 1 EDX bit 25
  cfSSE2 = 8,      // leaf 1 EDX bit 26
  cfSSE3 = 9,      // leaf 1 ECX bit 0
  cfMONITOR = 10,  // leaf 1 ECX bit 3, GenuineIntel only
  cfCX16 = 11,     // leaf 1 ECX bit 13
  cfX64 = 12,      // 0x80000001 EDX bit 29
  cfExMMX = 13,    // 0x80000001 EDX bit 22
  cfEx3DNow = 14,  // 0x80000001 EDX bit 30
  cf3DNow = 15,    // 0x80000001 EDX bit 31
  cfDAZ = 16,      // the SSE control word accepts denormals-are-zero
  cfAVX = 17,      // AVX present and its register state saved by the system
  cfSSSE3 = 18,    // leaf 1 ECX bit 9
};

// A 32-bit set of TCPUFeature bits.
struct TCPUFeatures {
  std::uint32_t Bits = 0;

  // [any]
  constexpr bool Contains(TCPUFeature F) const { return (Bits >> F) & 1u; }
  // [any]
  constexpr void Include(TCPUFeature F) { Bits |= 1u << F; }
  // [any]
  constexpr void Exclude(TCPUFeature F) { Bits &= ~(1u << F); }
  constexpr bool operator==(const TCPUFeatures&) const = default;
};

// Indexes into CPUVendorNames; 0 when the vendor string matches none.
enum : std::uint8_t {
  cvUnknown = 0,
  cvAMD = 1,
  cvCentaur = 2,
  cvCyrix = 3,
  cvIntel = 4,
  cvTransmeta = 5,
  cvNexGen = 6,
  cvRise = 7,
  cvUMC = 8,
  cvNSC = 9,
};

// The 12-character vendor strings of CPUID leaf 0 (EBX, EDX, ECX), by index;
// entry 0 is empty.
extern const char* const CPUVendorNames[10];

struct TCPUInfo {
  std::uint8_t Vendor;      // index into CPUVendorNames
  std::uint32_t Signature;  // EAX of leaf 1
  std::uint8_t Family;      // effective family
  std::uint8_t Model;       // effective model
  TCPUFeatures Features;
};

// The processor of this machine, filled at load. Read-only for other modules.
extern TCPUInfo CPUInfo;

struct TCPUIDResult {
  std::uint32_t EAX, EBX, ECX, EDX;
};

// Where DetectCPU gets its register values from: the processor itself, or a
// table of synthetic register sets in tests. XGetBV is only called after
// CPUID has reported OSXSAVE (on real hardware it faults otherwise).
class TCPUIDSource {
 public:
  virtual ~TCPUIDSource() = default;
  // [any] The registers of CPUID with Leaf and sub-leaf 0.
  virtual TCPUIDResult CPUID(std::uint32_t Leaf) const = 0;
  // [any] Extended control register Index.
  virtual std::uint64_t XGetBV(std::uint32_t Index) const = 0;
};

// [any] The processor's own CPUID and XGETBV.
const TCPUIDSource& HardwareCPUID();

// [any] Executes CPUID with the given leaf and sub-leaf 0.
TCPUIDResult GetCPUID(std::uint32_t Leaf);

// [gui] Fills CPUInfo from the processor.
void DetectCPU();
// [any] Fills Info from Source (the decoder that DetectCPU runs).
void DetectCPU(TCPUInfo& Info, const TCPUIDSource& Source);

// [gui] Module steps: Init runs DetectCPU.
bool FastcodeCPUID_Init();
void FastcodeCPUID_Fini();
