// The built font library exports exactly its declared table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/exports.h"
#include "support/test_support.h"

namespace {

// Checks the declared export list against two fixed names and the built library against that list,
// so a new export has to be added in both places.
TEST(GlyvaneExports, LibraryExportsExactlyTheDeclaredTable) {
  const auto declared = zt::test::DeclaredExports(zt::test::SourceDir() / "platform" / "glyvane" / "Glyvane.exports");
  EXPECT_EQ(declared, (std::set<std::string>{"Morvet_AcquireFont", "AcquireSharedAnimTimer"}));
  EXPECT_EQ(zt::test::DynamicExports(zt::test::BinDir() / "Glyvane_x64.dll"), declared);
}

}  // namespace
