/*
 * Converts text between UTF-8 and UTF-16, and gives tests a private folder that disappears with
 * its object.
 */
#include "support/test_support.h"

#include "win/text.h"

#include <unistd.h>

#include <fstream>
#include <random>

namespace zt::test {

std::u16string W(const std::string& s) { return zt::platform::Utf8ToUtf16(s); }

std::string U8(const std::u16string& s) { return zt::platform::Utf16ToUtf8(s); }

TempDir::TempDir() {
  std::random_device rd;
  // create_directory returns false when the folder already exists, so a clash of names leads to
  // another random number instead of a shared folder.
  for (;;) {
    FPath = std::filesystem::temp_directory_path() /
            ("zt-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    if (std::filesystem::create_directory(FPath)) break;
  }
}

TempDir::~TempDir() {
  // The error code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::filesystem::path TempDir::Write(const std::string& Name, const std::string& Content) const {
  auto p = FPath / Name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << Content;
  return p;
}

std::filesystem::path BinDir() { return std::filesystem::canonical("/proc/self/exe").parent_path(); }

}  // namespace zt::test
