// The plug-in library exports exactly its declared table: the module entry
// and CreatePlugInstance, nothing of the static libraries inside it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/exports.h"
#include "support/test_support.h"

namespace {

TEST(PluginExports, LibraryExportsExactlyTheDeclaredTable) {
  const auto declared = zt::test::DeclaredExports(zt::test::SourceDir() / "editor" / "ZorbiTavik.exports");
  EXPECT_EQ(declared, (std::set<std::string>{"CreatePlugInstance", "DllMain"}));
  EXPECT_EQ(zt::test::DynamicExports(zt::test::BinDir() / "ZorbiTavik.so"), declared);
}

}  // namespace
