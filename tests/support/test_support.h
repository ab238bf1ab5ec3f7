// Helpers shared by the test programs.
#pragma once

#include <filesystem>
#include <string>

#include "win/types.h"

namespace zt::test {

// UTF-16 literal helpers for calls that take LPCWSTR.
std::u16string W(const std::string& Utf8);
std::string U8(const std::u16string& Utf16);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return FPath; }
  std::filesystem::path operator/(const std::string& Name) const { return FPath / Name; }
  // Writes a file below the folder and returns its path.
  std::filesystem::path Write(const std::string& Name, const std::string& Content) const;

 private:
  std::filesystem::path FPath;
};

// The folder of the running test program (build/bin), where the libraries are.
std::filesystem::path BinDir();

}  // namespace zt::test
