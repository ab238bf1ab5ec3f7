// The built library exports exactly its declared table, and the table names
// exactly the entry points whose signatures the interface header declares.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ostrakit_test_support.h"
#include "support/exports.h"

namespace {

using zt::test::Ostrakit;

std::set<std::string> DeclaredTable() {
  return zt::test::DeclaredExports(zt::test::SourceDir() / "platform" / "ostrakit" / "Ostrakit.exports");
}

TEST(OstrakitExports, LibraryExportsExactlyTheDeclaredTable) {
  const auto declared = DeclaredTable();
  const auto exported = zt::test::DynamicExports(Ostrakit::File());
  for (const auto& n : declared) EXPECT_TRUE(exported.count(n)) << "declared, not exported: " << n;
  for (const auto& n : exported) EXPECT_TRUE(declared.count(n)) << "exported, not declared: " << n;
}

TEST(OstrakitExports, TableMatchesTheInterfaceHeader) {
  std::set<std::string> header;
#define OSTRAKIT_TEST_NAME(name, params) header.insert(#name);
  OSTRAKIT_ENTRY_POINTS(OSTRAKIT_TEST_NAME)
#undef OSTRAKIT_TEST_NAME
  header.insert("AggCreateInstance");  // the vector-renderer factory (vector_renderer.h)
  EXPECT_EQ(header, DeclaredTable());
  // And every one of them resolves in the loaded library.
  auto& lib = Ostrakit::Default();
  ASSERT_TRUE(lib.Loaded());
#define OSTRAKIT_TEST_BOUND(name, params) EXPECT_NE(lib.name, nullptr) << #name;
  OSTRAKIT_ENTRY_POINTS(OSTRAKIT_TEST_BOUND)
#undef OSTRAKIT_TEST_BOUND
}

}  // namespace
