// Start-up shared by the benchmark programs: an in-memory registry whose
// shared-library folder is the program's own folder (where the build puts the
// maker's libraries), then the module tables in load order.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>

#include "runtime/module_init.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace zt::bench {

inline bool StartModules(const char* Argv0, std::initializer_list<std::span<const TModuleStep> (*)()> Tables) {
  zt::platform::UseRegistryFile("");
  const auto folder = std::filesystem::absolute(Argv0).parent_path().string() + "/";
  const std::u16string value(folder.begin(), folder.end());
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Veltrano\\Shared\\Paths", 0, nullptr, 0, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegSetValueExW(key, u"Shared DLLs", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  HInstance = GetModuleHandleW(nullptr);
  for (auto table : Tables)
    if (!InitializeModules(table())) return false;
  return true;
}

}  // namespace zt::bench
