// The file a file-reading harness writes each input to before the reader
// opens it: one path per process under the temporary folder, removed at exit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zt::fuzz {

// The input file's path for this process, "<tmp>/zt-<Kind>-fuzz-<pid><Ext>";
// never destroyed, so that the exit handler can still read it. The first call
// fixes Kind and Ext.
inline const std::string& InputPath(const char* Kind, const char* Ext) {
  static const std::string* path = [&] {
    const char* dir = std::getenv("TMPDIR");
    auto* p = new std::string(std::string(dir && *dir ? dir : "/tmp") + "/zt-" + Kind + "-fuzz-" +
                              std::to_string(::getpid()) + Ext);
    std::atexit([] { std::remove(InputPath("", "").c_str()); });
    return p;
  }();
  return *path;
}

// Writes the input to the file; false when it could not be written whole.
inline bool WriteInput(const std::string& Path, const std::uint8_t* Data, std::size_t Size) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) return false;
  bool written = std::fwrite(Data, 1, Size, f) == Size;
  return std::fclose(f) == 0 && written;
}

}  // namespace zt::fuzz
