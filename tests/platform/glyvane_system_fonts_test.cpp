// The stand-in's system fonts: the folder holds the Debian files under the
// names the system asks for, and the registry lists them by face.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_support.h"
#include "win/registry.h"
#include "win/system_fonts.h"

namespace {

using zt::test::TempDir;
using zt::test::W;

// Installs the system fonts into a temporary folder with a temporary registry file, then checks
// that the two agree: the files exist on disk and the font key maps a face to its file name. Both
// redirections come before InstallSystemFonts so that it writes to the temporary places. The saved
// registry path is put back at the end for the tests that follow.
TEST(GlyvaneSystemFonts, FolderAndRegistryNameTheInstalledFaces) {
  TempDir dir;
  const std::string savedRegistry = zt::platform::RegistryFile();
  setenv("ZT_FONTS", (dir / "Fonts").c_str(), 1);
  zt::platform::UseRegistryFile((dir / "registry.ini").string());
  zt::platform::InstallSystemFonts();
  const std::filesystem::path fonts = zt::platform::SystemFontsFolder();
  EXPECT_EQ(fonts, dir / "Fonts");
  for (const char* f : {"arial.ttf", "OpenSans-Regular.ttf", "OpenSans-CondLight.ttf", "micross.ttf"})
    EXPECT_TRUE(std::filesystem::exists(fonts / f)) << f;
  EXPECT_FALSE(std::filesystem::exists(fonts / "segoeui.ttf")) << "Segoe UI stays absent";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, W("Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts").c_str(), 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  char16_t data[64] = {};
  // The size is passed in bytes, 128 for 64 UTF-16 units; the zeroed buffer keeps the string
  // terminated.
  DWORD size = sizeof data;
  EXPECT_EQ(RegQueryValueExW(key, W("Arial (TrueType)").c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                             &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(data), u"arial.ttf");
  RegCloseKey(key);
  unsetenv("ZT_FONTS");
  zt::platform::UseRegistryFile(savedRegistry);
}

}  // namespace
