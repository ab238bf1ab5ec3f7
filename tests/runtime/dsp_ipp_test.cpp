// The binding of the signal-processing library: the built library, and fake
// libraries that lack entry points, carry only "legacy90" names or cannot be
// loaded. The test program starts with the real library bound; every test here
// puts it back, since the lists and helpers of other tests call through it.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "runtime/dsp_ipp.h"
#include "runtime/sys_tools.h"
#include "win/kernel.h"
#include "win/testing.h"

namespace {

std::vector<std::string> CalledNames() {
  std::vector<std::string> n;
#define NAME(name, ...) n.push_back(#name);
  OSTRAKIT_ENTRY_POINTS(NAME)
#undef NAME
  return n;
}

std::vector<std::string> UncalledNames() {
  std::vector<std::string> n;
#define NAME(name) n.push_back(#name);
  DSP_IPP_UNCALLED_ENTRY_POINTS(NAME)
#undef NAME
  return n;
}

// What the fakes' two mode switches and DllMain saw.
std::vector<std::pair<int, bool>> g_flushCalls;  // value, mask pointer given
std::vector<int> g_denormCalls;
std::vector<DWORD> g_mainCalls;

IppStatus FakeFlushToZero(int value, unsigned int* mask) {
  g_flushCalls.push_back({value, mask != nullptr});
  return ippStsNoErr;
}
IppStatus FakeDenormAreZeros(int value) {
  g_denormCalls.push_back(value);
  return ippStsNoErr;
}
BOOL FakeMain(HINSTANCE, DWORD reason, LPVOID) {
  g_mainCalls.push_back(reason);
  return TRUE;
}
BOOL RefusingMain(HINSTANCE, DWORD, LPVOID) { return FALSE; }
int g_anyEntry;  // the address every other fake entry point gets
void* AnyEntry() { return &g_anyEntry; }

void* FakeAddress(const std::string& name) {
  if (name == "ippSetFlushToZero") return reinterpret_cast<void*>(&FakeFlushToZero);
  if (name == "ippSetDenormAreZeros") return reinterpret_cast<void*>(&FakeDenormAreZeros);
  return AnyEntry();
}

const char* const kLibraryFile = "Ostrakit_x64.dll";

class DspIppBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    UnloadIPP();  // the real library, bound at program start
    zt::testing::ClearDebugOutput();
    g_flushCalls.clear();
    g_denormCalls.clear();
    g_mainCalls.clear();
  }
  void TearDown() override {
    UnloadIPP();
    zt::platform::UnregisterFakeModule(kLibraryFile);
    zt::testing::ClearDebugOutput();
    ASSERT_TRUE(DSP_IPP_Init()) << "the built library could not be bound again";
    InitAggRenderer();
    zt::testing::ClearDebugOutput();
  }

  // A fake library with every entry point of the table, under Prefix + name,
  // except those listed.
  void RegisterFake(const std::set<std::string>& Without, const std::string& Prefix = "",
                    DllMainProc Main = &FakeMain) {
    zt::platform::FakeModule m;
    m.Name = kLibraryFile;
    m.Main = Main;
    for (const auto& list : {CalledNames(), UncalledNames()})
      for (const auto& n : list)
        if (!Without.count(n)) m.Exports[Prefix + n] = FakeAddress(n);
    zt::platform::RegisterFakeModule(m);
  }

  static std::vector<std::string> Reports() { return zt::testing::DebugOutput(); }
};

TEST_F(DspIppBinding, BuiltLibraryServesEveryCalledEntryPointAndTheRestIsReported) {
  ASSERT_TRUE(DSP_IPP_Init());
  EXPECT_NE(GetIPPHandle(), nullptr);
  EXPECT_TRUE(CalledIPPFunctionsBound());
  EXPECT_EQ(ippMalloc, nullptr);

  // One report per missing name and bind, the three names bound twice twice.
  std::vector<std::string> want;
  for (const auto& n : UncalledNames()) want.push_back("IPP function not found: " + n);
  for (const char* n : {"ippsCos_64f_A53", "ippsFFTInit_R_32f", "ippsFFTInit_R_64f"})
    want.push_back(std::string("IPP function not found: ") + n);
  auto got = Reports();
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);

  // The pointers reach the library.
  Ipp8u bytes[4] = {1, 2, 3, 4};
  ASSERT_EQ(ippsMove_8u(bytes, bytes + 1, 3), ippStsNoErr);
  EXPECT_EQ(bytes[3], 3);
  // And the load left the system's control words in force.
  EXPECT_EQ(GetMXCSR() & 0xFFC0u, SSEControlValue & 0xFFC0u);
}

TEST_F(DspIppBinding, MissingUncalledEntryPointIsOnlyReported) {
  RegisterFake({"ippsFlip_32f"});
  EXPECT_FALSE(LoadIPP());  // not every entry point was found
  EXPECT_EQ(Reports(), std::vector<std::string>{"IPP function not found: ippsFlip_32f"});
  EXPECT_EQ(ippsFlip_32f, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(ippsFlip_32f_I), AnyEntry());
  EXPECT_TRUE(DSP_IPP_Init());  // already loaded: the module starts
  EXPECT_EQ(reinterpret_cast<void*>(ippsMove_8u), AnyEntry());
  // The library's modes were switched on once, with no mask output.
  EXPECT_EQ(g_flushCalls, (std::vector<std::pair<int, bool>>{{1, false}}));
  EXPECT_EQ(g_denormCalls, std::vector<int>{1});
}

TEST_F(DspIppBinding, LegacyNamesAloneBindWithoutReports) {
  RegisterFake({}, "legacy90");
  EXPECT_TRUE(LoadIPP());
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(CalledIPPFunctionsBound());
  EXPECT_EQ(reinterpret_cast<void*>(ippiResizeSqrPixel_8u_C1R), AnyEntry());
  EXPECT_EQ(reinterpret_cast<void*>(ippSetFlushToZero), reinterpret_cast<void*>(&FakeFlushToZero));
  EXPECT_EQ(g_flushCalls.size(), 1u);

  // A second load returns at once: nothing is loaded, bound or switched again.
  const HMODULE h = GetIPPHandle();
  EXPECT_TRUE(LoadIPP());
  EXPECT_EQ(GetIPPHandle(), h);
  EXPECT_EQ(zt::platform::ModuleRefCount(h), 1);
  EXPECT_EQ(g_flushCalls.size(), 1u);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DspIppBinding, MissingCalledEntryPointFailsTheModuleCleanly) {
  RegisterFake({"ippsConvert_16s32f"});
  EXPECT_FALSE(DSP_IPP_Init());
  EXPECT_EQ(Reports(), std::vector<std::string>{"IPP function not found: ippsConvert_16s32f"});
  // Nothing is left half-bound: the library is gone and no pointer points into it.
  EXPECT_EQ(GetIPPHandle(), nullptr);
  EXPECT_EQ(g_mainCalls, (std::vector<DWORD>{DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH}));
  EXPECT_EQ(ippsMove_8u, nullptr);
  EXPECT_EQ(ippSetFlushToZero, nullptr);
  EXPECT_EQ(ippsFlip_32f, nullptr);
}

TEST_F(DspIppBinding, ControlWordsAreResetWithoutTheModeSwitches) {
  RegisterFake({"ippSetFlushToZero", "ippSetDenormAreZeros"});
  _mm_setcsr(0x1F80);                      // no flush-to-zero
  const std::uint16_t otherWord = 0x0C7F;  // round toward zero, single precision
  asm volatile("fldcw %0" : : "m"(otherWord) : "memory");
  EXPECT_FALSE(LoadIPP());
  EXPECT_EQ(GetMXCSR() & 0xFFC0u, SSEControlValue & 0xFFC0u);
  // Bit 6 of the x87 control word is reserved and may read back as 1.
  EXPECT_EQ(GetFPUControlWord() & ~0x40u, FPUControlWord & ~0x40u);
  // Both missing switches were reported; as they are called, the module fails.
  EXPECT_EQ(Reports().size(), 2u);
  EXPECT_FALSE(CalledIPPFunctionsBound());
}

TEST_F(DspIppBinding, LibraryThatDoesNotLoadBindsNothingAndReportsNothing) {
  RegisterFake({}, "", &RefusingMain);
  EXPECT_FALSE(LoadIPP());
  EXPECT_EQ(GetIPPHandle(), nullptr);
  EXPECT_TRUE(Reports().empty());
  EXPECT_FALSE(DSP_IPP_Init());
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(ippsZero_8u, nullptr);
}

TEST_F(DspIppBinding, UnloadFreesTheLibraryAndKeepsThePointers) {
  RegisterFake({});
  ASSERT_TRUE(LoadIPP());
  UnloadIPP();
  EXPECT_EQ(GetIPPHandle(), nullptr);
  EXPECT_EQ(g_mainCalls.back(), DLL_PROCESS_DETACH);
  EXPECT_EQ(reinterpret_cast<void*>(ippsZero_32s), AnyEntry());
  UnloadIPP();  // a second unload does nothing
  EXPECT_EQ(g_mainCalls.size(), 2u);
}

TEST_F(DspIppBinding, RendererFactoryIsBoundByItsOwnNameOnly) {
  zt::platform::FakeModule m;
  m.Name = kLibraryFile;
  m.Exports["legacy90AggCreateInstance"] = AnyEntry();
  zt::platform::RegisterFakeModule(m);
  EXPECT_FALSE(InitAggRenderer());  // no library yet
  LoadIPP();
  zt::testing::ClearDebugOutput();
  EXPECT_FALSE(InitAggRenderer());  // no "legacy90" retry
  EXPECT_TRUE(Reports().empty());   // and no report
  EXPECT_TRUE(DIBmp_AGG_Init());    // a surface without a vector renderer is no failure
  UnloadIPP();

  m.Exports["AggCreateInstance"] = AnyEntry();
  zt::platform::RegisterFakeModule(m);
  LoadIPP();
  EXPECT_TRUE(InitAggRenderer());
  EXPECT_EQ(reinterpret_cast<void*>(AggCreateInstance), AnyEntry());
  EXPECT_TRUE(InitAggRenderer());  // binding again binds the same pointer
  EXPECT_EQ(reinterpret_cast<void*>(AggCreateInstance), AnyEntry());
}

}  // namespace
