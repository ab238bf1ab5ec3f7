// The text the host takes from files, made safe to print: control
// characters and broken UTF-8 escaped, everything else kept.
#include "lib/input_file.h"

#include <gtest/gtest.h>

namespace zt::test {
namespace {

TEST(Printable, EscapesControlsAndBrokenUtf8AndKeepsTheRest) {
  const struct {
    std::string In, Out;
  } cases[] = {
      {"plain /path/bank.dls", "plain /path/bank.dls"},
      {"\x1B[2J", "\\x1B[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\nline\r", "tab\\x09here\\x0Aline\\x0D"},
      {"del\x7F", "del\\x7F"},
      {"C1 CSI \xC2\x9B"
       "2J",
       "C1 CSI \\x9B2J"},                     // U+009B as UTF-8
      {"lone \x9B byte", "lone \\x9B byte"},  // not UTF-8 at all
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
      {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
      {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
      {"cut \xE2\x82", "cut \\xE2\\x82"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::Printable(c.In), c.Out) << c.Out;
}

}  // namespace
}  // namespace zt::test
