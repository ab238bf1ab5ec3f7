#include "lib/dmusic_probe.h"

#include "com/com.h"
#include "dmusic/dmusic.h"
#include "lib/state_file.h"
#include "vcl/sysutils.h"

namespace zt::host {
namespace {

std::string Narrow(const WCHAR* Text, std::size_t Max) {
  std::size_t n = 0;
  while (n < Max && Text[n]) ++n;
  return UTF8Encode(std::u16string_view(Text, n));
}

}  // namespace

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
    port.Usable = caps.dwClass == DMUS_PC_OUTPUTCLASS && (caps.dwFlags & DMUS_PC_DLS) &&
                  (caps.dwFlags & DMUS_PC_SOFTWARESYNTH) && !(caps.dwFlags & DMUS_PC_EXTERNAL);
    Ports.push_back(port);
  }
  return S_OK;
}

std::string MissingPortNote(const GUID& Guid) {
  if (Guid == GUID_NULL) return {};
  std::vector<TPortInfo> ports;
  if (SUCCEEDED(ListDirectMusicPorts(ports)))
    for (const TPortInfo& p : ports)
      if (p.Usable && p.Guid == Guid) return {};
  return "the saved output port " + GuidText(Guid) + " is missing; the default port plays";
}

HRESULT ListCollection(const std::string& File, std::vector<TInstrumentInfo>& Instruments) {
  Instruments.clear();
  ComPtr<IDirectMusicLoader8> loader;
  HRESULT hr = CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IDirectMusicLoader8, loader.ReleaseAndGetVoidAddress());
  if (FAILED(hr) || !loader) return FAILED(hr) ? hr : E_POINTER;
  DMUS_OBJECTDESC desc{};
  desc.dwSize = sizeof desc;
  desc.guidClass = CLSID_DirectMusicCollection;
  if (File.empty()) {
    desc.guidObject = GUID_DefaultGMCollection;
    desc.dwValidData = DMUS_OBJ_OBJECT | DMUS_OBJ_CLASS;
  } else {
    UnicodeString wide = UTF8ToString(File);
    if (wide.size() >= DMUS_MAX_FILENAME) return E_INVALIDARG;  // the descriptor cannot hold the path
    std::copy(wide.begin(), wide.end(), desc.wszFileName);
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME | DMUS_OBJ_FULLPATH;
  }
  ComPtr<IDirectMusicCollection> collection;
  hr = loader->GetObject(&desc, IID_IDirectMusicCollection, collection.ReleaseAndGetVoidAddress());
  if (FAILED(hr) || !collection) return FAILED(hr) ? hr : E_POINTER;
  for (DWORD index = 0;; ++index) {
    DWORD patch = 0;
    WCHAR name[256] = {};
    if (collection->EnumInstrument(index, &patch, name, 256) != S_OK) break;
    Instruments.push_back(TInstrumentInfo{patch, Narrow(name, 256)});
  }
  return S_OK;
}

}  // namespace zt::host
