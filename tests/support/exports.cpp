/*
 * Gathers the two name sets an export check compares: one from a plain list, one read from a
 * library's own ELF64 section headers and dynamic symbols. Each comes back as a std::set, so the
 * order in the source plays no part. DynamicExports throws when the file is cut short or is no
 * 64-bit ELF, while DeclaredExports reports through test expectations and carries on.
 */
#include "support/exports.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace zt::test {

// Goes up from tests/support/exports.cpp: past the file name, support and tests.
std::filesystem::path SourceDir() { return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path(); }

std::set<std::string> DeclaredExports(const std::filesystem::path& ExportsFile) {
  std::ifstream in(ExportsFile);
  EXPECT_TRUE(in.good()) << ExportsFile;
  std::set<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || !(std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_')) continue;
    EXPECT_TRUE(names.insert(line).second) << "listed twice: " << line;
  }
  return names;
}

std::set<std::string> DynamicExports(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  auto at = [&bytes](std::size_t off, std::size_t size) {
    // Compared by subtraction, since off + size could wrap around.
    if (off > bytes.size() || size > bytes.size() - off) throw std::runtime_error("ELF read out of bounds");
    return bytes.data() + off;
  };
  Elf64_Ehdr eh;
  std::memcpy(&eh, at(0, sizeof eh), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
    throw std::runtime_error("not a 64-bit ELF file");
  auto section = [&](std::size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, at(eh.e_shoff + i * eh.e_shentsize, sizeof sh), sizeof sh);
    return sh;
  };
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sh = section(i);
    if (sh.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strtab = section(sh.sh_link);
    // Starts at 1 because entry 0 of an ELF symbol table is reserved and empty.
    for (std::size_t k = 1; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, at(sh.sh_offset + k * sizeof sym, sizeof sym), sizeof sym);
      const int bind = ELF64_ST_BIND(sym.st_info);
      // An undefined symbol is one the library imports, not exports.
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      const char* name = at(strtab.sh_offset + sym.st_name, 1);
      names.insert(std::string(name, strnlen(name, strtab.sh_size - sym.st_name)));
    }
  }
  return names;
}

}  // namespace zt::test
