/*
 * Asks DirectMusic, through COM, which ports it has and which instruments a collection holds, and
 * puts failures into words. Both listings clear the caller's vector, create their COM object and
 * count an index up until an enumeration call returns something other than S_OK. ListCollection
 * also reads the DirectMusic log before and after a load, so that a failure can be explained by
 * what was logged in between. COM is not initialized here; in this host THostSession::Open does
 * that.
 */
#include "lib/dmusic_probe.h"

#include <algorithm>
#include <cstdio>

#include "com/com.h"
#include "dmusic/diagnostics.h"
#include "dmusic/dmusic.h"
#include "lib/input_file.h"
#include "lib/state_file.h"
#include "vcl/sysutils.h"

namespace zt::host {
namespace {

// Max bounds the scan, so a name that fills its whole array without a terminating zero is not read
// past its end.
std::string Narrow(const WCHAR* Text, std::size_t Max) {
  std::size_t n = 0;
  while (n < Max && Text[n]) ++n;
  return UTF8Encode(std::u16string_view(Text, n));
}

// The messages the DirectMusic log gained between two readings of it. The log
// is a ring: After starts with the latest messages of Before.
std::vector<std::string> NewMessages(const std::vector<std::string>& Before, const std::vector<std::string>& After) {
  // The smallest shift is tried first, which finds the longest overlap. With Before a, b, c and
  // After b, c, d, shift 0 fails, shift 1 matches b, c and d is returned. At shift Before.size()
  // nothing is left to compare, so all of After counts as new.
  for (std::size_t shift = 0; shift <= Before.size(); ++shift) {
    std::size_t kept = Before.size() - shift;
    if (kept <= After.size() && std::equal(Before.begin() + static_cast<long>(shift), Before.end(), After.begin()))
      return {After.begin() + static_cast<long>(kept), After.end()};
  }
  return After;
}

// The loader's latest error among Messages, without its level and the path
// it starts with.
std::string LoaderReason(const std::vector<std::string>& Messages, const std::string& File) {
  const std::string level = "error: ";
  for (auto it = Messages.rbegin(); it != Messages.rend(); ++it) {
    if (it->compare(0, level.size(), level) != 0) continue;
    std::string text = it->substr(level.size());
    // The 2 is for the colon and space: with File "/a.dls", "/a.dls: bad chunk" becomes "bad
    // chunk". A message about another path stays whole.
    if (!File.empty() && text.compare(0, File.size() + 2, File + ": ") == 0) text = text.substr(File.size() + 2);
    return text;
  }
  return {};
}

HRESULT LoadCollection(const std::string& File, std::vector<TInstrumentInfo>& Instruments) {
  ComPtr<IDirectMusicLoader8> loader;
  HRESULT hr = CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IDirectMusicLoader8, loader.ReleaseAndGetVoidAddress());
  // Success without an object becomes E_POINTER, so that callers need to test only FAILED.
  if (FAILED(hr) || !loader) return FAILED(hr) ? hr : E_POINTER;
  DMUS_OBJECTDESC desc{};
  desc.dwSize = sizeof desc;
  desc.guidClass = CLSID_DirectMusicCollection;
  if (File.empty()) {
    desc.guidObject = GUID_DefaultGMCollection;
    // dwValidData names the fields that are filled in: here the object's GUID, below the file
    // name.
    desc.dwValidData = DMUS_OBJ_OBJECT | DMUS_OBJ_CLASS;
  } else {
    UnicodeString wide = UTF8ToString(File);
    if (wide.size() >= DMUS_MAX_FILENAME) return E_INVALIDARG;  // the descriptor cannot hold the path
    // The copy writes no terminator. The zeroed descriptor supplies it, and the length test above
    // keeps one element free for it.
    std::copy(wide.begin(), wide.end(), desc.wszFileName);
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME | DMUS_OBJ_FULLPATH;
  }
  ComPtr<IDirectMusicCollection> collection;
  hr = loader->GetObject(&desc, IID_IDirectMusicCollection, collection.ReleaseAndGetVoidAddress());
  if (FAILED(hr) || !collection) return FAILED(hr) ? hr : E_POINTER;
  for (DWORD index = 0;; ++index) {
    DWORD patch = 0;
    WCHAR name[256] = {};
    // The end of the list is S_FALSE, which is a success code, so a SUCCEEDED test would never
    // leave the loop.
    if (collection->EnumInstrument(index, &patch, name, 256) != S_OK) break;
    Instruments.push_back(TInstrumentInfo{patch, Narrow(name, 256)});
  }
  return S_OK;
}

}  // namespace

std::string DirectMusicErrorText(HRESULT Hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(Hr));
  const char* meaning = nullptr;
  switch (Hr) {
    case DMUS_E_INVALIDFILE: meaning = "the file is damaged or not an instrument collection"; break;
    case DMUS_E_NOTADLSCOL: meaning = "not a DLS collection"; break;
    case DMUS_E_LOADER_FAILEDOPEN: meaning = "the file cannot be opened"; break;
    // Worded for the length check in LoadCollection, which returns this code for a path that does
    // not fit.
    case E_INVALIDARG: meaning = "the path is longer than DirectMusic takes"; break;
    case E_OUTOFMEMORY: meaning = "out of memory"; break;
    case REGDB_E_CLASSNOTREG: meaning = "the class is not registered"; break;
    default: break;
  }
  return meaning ? std::string(code) + " (" + meaning + ")" : std::string(code);
}

HRESULT ListDirectMusicPorts(std::vector<TPortInfo>& Ports) {
  Ports.clear();
  ComPtr<IDirectMusic8> dm;
  HRESULT hr = CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IDirectMusic8, dm.ReleaseAndGetVoidAddress());
  if (FAILED(hr) || !dm) return FAILED(hr) ? hr : E_POINTER;
  for (DWORD index = 0;; ++index) {
    DMUS_PORTCAPS caps{};
    caps.dwSize = sizeof caps;
    if (dm->EnumPort(index, &caps) != S_OK) break;
    TPortInfo port;
    port.Guid = caps.guidPort;
    port.Description = Narrow(caps.wszDescription, DMUS_MAX_DESCRIPTION);
    port.Class = caps.dwClass;
    port.Flags = caps.dwFlags;
    // The class is one value and is compared whole; the flags are bits and are tested one by one.
    port.Usable = caps.dwClass == DMUS_PC_OUTPUTCLASS && (caps.dwFlags & DMUS_PC_DLS) &&
                  (caps.dwFlags & DMUS_PC_SOFTWARESYNTH) && !(caps.dwFlags & DMUS_PC_EXTERNAL);
    Ports.push_back(port);
  }
  return S_OK;
}

std::string MissingPortNote(const GUID& Guid) {
  if (Guid == GUID_NULL) return {};
  std::vector<TPortInfo> ports;
  // When the ports cannot be listed at all, the saved port counts as missing too.
  if (SUCCEEDED(ListDirectMusicPorts(ports)))
    for (const TPortInfo& p : ports)
      if (p.Usable && p.Guid == Guid) return {};
  return "the saved output port " + GuidText(Guid) + " is missing; the default port plays";
}

HRESULT ListCollection(const std::string& File, std::vector<TInstrumentInfo>& Instruments, std::string* Why) {
  Instruments.clear();
  // Must be read before the load, or the messages of this load could not be told from older ones.
  std::vector<std::string> before = zt::platform::dmusic::LogMessages();
  HRESULT hr = LoadCollection(File, Instruments);
  if (FAILED(hr)) {
    Instruments.clear();
    if (Why) {
      std::string reason = LoaderReason(NewMessages(before, zt::platform::dmusic::LogMessages()), File);
      *Why = DirectMusicErrorText(hr) + (reason.empty() ? std::string() : ": " + Printable(reason));
    }
  }
  return hr;
}

}  // namespace zt::host
