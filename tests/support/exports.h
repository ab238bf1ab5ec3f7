// Export tables of the shared libraries we build: the names a library's
// .exports file declares, and the names its ELF dynamic symbol table defines.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace zt::test {

// The names listed in an exports file (one per line; other lines ignored).
// A name listed twice is a test failure.
std::set<std::string> DeclaredExports(const std::filesystem::path& ExportsFile);
// The defined global and weak symbols of an ELF file's dynamic symbol table.
std::set<std::string> DynamicExports(const std::filesystem::path& File);
// The repository's source folder, found from this file's place in it.
std::filesystem::path SourceDir();

}  // namespace zt::test
