/*
 * Loads Ostrakit.dll, fills global function pointers from its exports and decides whether the
 * plug-in can run with what was found. DSP_IPP_Init drives this: LoadIPP binds name by name,
 * CalledIPPFunctionsBound then judges the result, and a failure unloads the library and clears the
 * pointers. The macro tables are expanded again for definition, binding, checking and clearing, so
 * a pointer and the name it is looked up by stay in step. DIBmp_AGG_Init has to run later, since
 * it reads the same IPPHandle.
 */
#include "runtime/dsp_ipp.h"

#include <string>

#include "runtime/shared_libs.h"
#include "runtime/sys_tools.h"
#include "win/kernel.h"
#include "win/text.h"

#define DSP_IPP_DEFINE_CALLED(name, params) IppStatus(*name) params = nullptr;
#define DSP_IPP_DEFINE_UNCALLED(name) TIPPProc name = nullptr;
OSTRAKIT_ENTRY_POINTS(DSP_IPP_DEFINE_CALLED)
DSP_IPP_UNCALLED_ENTRY_POINTS(DSP_IPP_DEFINE_UNCALLED)
#undef DSP_IPP_DEFINE_CALLED
#undef DSP_IPP_DEFINE_UNCALLED

HMODULE IPPHandle = nullptr;
TAggCreateInstance AggCreateInstance = nullptr;

namespace {

std::u16string Widen(const char* Ascii) {
  std::u16string s;
  for (; *Ascii; ++Ascii) s.push_back(static_cast<char16_t>(static_cast<unsigned char>(*Ascii)));
  return s;
}

// Resets pointers that would otherwise still hold addresses inside the freed library, because
// UnloadIPP leaves them as they are.
void ClearBindings() {
#define DSP_IPP_CLEAR(name, ...) name = nullptr;
  OSTRAKIT_ENTRY_POINTS(DSP_IPP_CLEAR)
  DSP_IPP_UNCALLED_ENTRY_POINTS(DSP_IPP_CLEAR)
#undef DSP_IPP_CLEAR
  AggCreateInstance = nullptr;
}

}  // namespace

FARPROC FindIPPFunction(const char* Name) {
  FARPROC proc = IPPHandle ? GetProcAddress(IPPHandle, Name) : nullptr;
  if (!proc && IPPHandle) proc = GetProcAddress(IPPHandle, ("legacy90" + std::string(Name)).c_str());
  if (!proc) OutputDebugStringW((u"IPP function not found: " + Widen(Name)).c_str());
  return proc;
}

bool LoadIPP() {
  if (IPPHandle) return true;
  IPPHandle = LoadSharedLibrary(u"Ostrakit.dll", true);
  if (!IPPHandle) return false;

  bool all = true;
// The &= does not short-circuit, so a missing entry point does not keep the ones after it from
// being bound or reported.
#define DSP_IPP_BIND(name, ...) all &= BindIPPFunction(name, #name);
  OSTRAKIT_ENTRY_POINTS(DSP_IPP_BIND)
  DSP_IPP_UNCALLED_ENTRY_POINTS(DSP_IPP_BIND)
#undef DSP_IPP_BIND
  // These three stand twice in the binding order of the table.
  all &= BindIPPFunction(ippsCos_64f_A53, "ippsCos_64f_A53");
  all &= BindIPPFunction(ippsFFTInit_R_32f, "ippsFFTInit_R_32f");
  all &= BindIPPFunction(ippsFFTInit_R_64f, "ippsFFTInit_R_64f");

  // Both switches come from the table themselves and are null when their lookup failed, hence the
  // tests.
  if (ippSetFlushToZero) ippSetFlushToZero(1, nullptr);
  if (ippSetDenormAreZeros) ippSetDenormAreZeros(1);
  // The library's switches may have changed more than the two modes.
  ResetFPU();
  SetMXCSR();
  return all;
}

void UnloadIPP() {
  if (!IPPHandle) return;
  FreeLibrary(IPPHandle);
  IPPHandle = nullptr;
}

HMODULE GetIPPHandle() { return IPPHandle; }

bool CalledIPPFunctionsBound() {
  bool all = true;
#define DSP_IPP_CHECK(name, ...) all = all && name != nullptr;
  OSTRAKIT_ENTRY_POINTS(DSP_IPP_CHECK)
#undef DSP_IPP_CHECK
  return all;
}

bool InitAggRenderer() {
  AggCreateInstance = nullptr;
  if (GetIPPHandle())
    AggCreateInstance = reinterpret_cast<TAggCreateInstance>(GetProcAddress(GetIPPHandle(), "AggCreateInstance"));
  return AggCreateInstance != nullptr;
}

// LoadIPP's result counts the uncalled entry points too, which only get
// reported; what decides the load is whether every called one is there. A
// library that cannot serve its callers is not kept half-bound.
bool DSP_IPP_Init() {
  LoadIPP();
  if (GetIPPHandle() && CalledIPPFunctionsBound()) return true;
  if (GetIPPHandle()) {
    std::string missing;
    int count = 0;
// Counts each missing name but lists only the first eight: with 11 missing, the text ends in "and
// 3 more".
#define DSP_IPP_MISSING(name, ...) \
  if (!name && ++count <= 8) missing += std::string(missing.empty() ? "" : ", ") + #name;
    OSTRAKIT_ENTRY_POINTS(DSP_IPP_MISSING)
#undef DSP_IPP_MISSING
    if (count > 8) missing += " and " + std::to_string(count - 8) + " more";
    WCHAR file[1024];
    // A result equal to the buffer size means the path was cut off; the message then goes out
    // without it.
    DWORD n = GetModuleFileNameW(GetIPPHandle(), file, 1024);
    zt::platform::AddLoadFailureReason(zt::platform::Utf16ToUtf8(std::u16string_view(file, n < 1024 ? n : 0)) +
                                       " lacks " + std::to_string(count) +
                                       " entry points the plug-in calls: " + missing);
  }
  // Unloading has to wait until here, because the message above asks the handle for the file path.
  UnloadIPP();
  ClearBindings();
  return false;
}

void DSP_IPP_Fini() { UnloadIPP(); }

bool DIBmp_AGG_Init() {
  InitAggRenderer();
  return true;
}

void DIBmp_AGG_Fini() {}
