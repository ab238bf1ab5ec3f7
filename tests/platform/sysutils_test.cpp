/*
 * Checks the helpers for paths, numbers, Format, hints and text encodings, and the reported system
 * version, against fixed results. Many tests walk a table of cases, and several trace the input so
 * that a failure names its row. Paths are mostly handled as plain text; the existence test works
 * on real files and links in a temporary folder. The version test changes platform state shared
 * with other tests and puts it back at its end.
 */
#include "vcl/sysutils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "support/test_support.h"
#include "win/kernel.h"

using zt::test::U8;
using zt::test::W;

namespace {

// ---------------------------------------------------------------------------
// Paths

struct PathParts {
  const char16_t* Name;
  // Keeps the final delimiter, so Path followed by FileName gives Name again.
  const char16_t* Path;
  // Path without its final delimiter, except at the root: "/file" gives "/" and not an empty
  // string.
  const char16_t* Dir;
  const char16_t* FileName;
  // Starts at the last dot of the file name and includes it. A dot in a folder does not count, so
  // "/dir.d/file" has no extension.
  const char16_t* Ext;
};

TEST(SysUtilsPaths, SplitsOnEitherDelimiter) {
  const PathParts cases[] = {
      {u"/usr/lib/Foo.dll", u"/usr/lib/", u"/usr/lib", u"Foo.dll", u".dll"},
      {u"C\\Lib\\Foo.dll", u"C\\Lib\\", u"C\\Lib", u"Foo.dll", u".dll"},
      {u"/mixed\\parts/x.tar.gz", u"/mixed\\parts/", u"/mixed\\parts", u"x.tar.gz", u".gz"},
      {u"noext", u"", u"", u"noext", u""},
      {u"/dir.d/file", u"/dir.d/", u"/dir.d", u"file", u""},
      {u"/file", u"/", u"/", u"file", u""},
      {u"/a/b/", u"/a/b/", u"/a/b", u"", u""},
      {u"", u"", u"", u"", u""},
  };
  for (const PathParts& c : cases) {
    SCOPED_TRACE(U8(c.Name));
    EXPECT_EQ(ExtractFilePath(c.Name), c.Path);
    EXPECT_EQ(ExtractFileDir(c.Name), c.Dir);
    EXPECT_EQ(ExtractFileName(c.Name), c.FileName);
    EXPECT_EQ(ExtractFileExt(c.Name), c.Ext);
  }
}

TEST(SysUtilsPaths, ChangeFileExtReplacesOnlyTheNamesExtension) {
  // The new ending replaces everything from the last dot and need not start with a dot itself,
  // which is how a suffix can be added to the name.
  EXPECT_EQ(ChangeFileExt(u"Ostrakit.dll", u"_x64.dll"), u"Ostrakit_x64.dll");
  EXPECT_EQ(ChangeFileExt(u"Foo", u".dll"), u"Foo.dll");
  // The only dot is in the folder part, so the ending is appended and "a.b" stays whole.
  EXPECT_EQ(ChangeFileExt(u"a.b/c", u".x"), u"a.b/c.x");
  EXPECT_EQ(ChangeFileExt(u"bank.dls", u""), u"bank");
}

TEST(SysUtilsPaths, TrailingDelimiters) {
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/a"), u"/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/a/"), u"/a/");
  // A backslash already counts as a delimiter: nothing is added and it is not converted.
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"a\\"), u"a\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u""), u"/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/a/"), u"/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"a\\"), u"a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/a"), u"/a");
  // The root keeps its delimiter, since removing it would leave an empty path.
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/"), u"/");
}

TEST(SysUtilsPaths, ExpandFileNameResolvesSegments) {
  // "." is dropped and ".." takes "b" with it, which leaves "/a/c".
  EXPECT_EQ(ExpandFileName(u"/a/./b/../c"), u"/a/c");
  EXPECT_EQ(ExpandFileName(u"\\a\\b"), u"/a/b");
  // Doubled delimiters shrink to one, but a trailing one is kept.
  EXPECT_EQ(ExpandFileName(u"/a//b/"), u"/a/b/");
  // ".." cannot climb above the root.
  EXPECT_EQ(ExpandFileName(u"/../.."), u"/");
  // Empty input stays empty and does not turn into the current directory.
  EXPECT_EQ(ExpandFileName(u""), u"");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // A relative name is resolved against the working directory, so the expected text is built at
  // run time. "x" and ".." cancel out.
  EXPECT_EQ(ExpandFileName(u"x/../y.txt"), W(std::string(cwd) + "/y.txt"));
}

TEST(SysUtilsPaths, SameFileNameIsExactButReadsBackslashAsDelimiter) {
  EXPECT_TRUE(SameFileName(u"/a\\b.dll", u"/a/b.dll"));
  EXPECT_FALSE(SameFileName(u"/a/B.dll", u"/a/b.dll"));
  // The texts are compared without being expanded, so a trailing delimiter makes two names differ.
  EXPECT_FALSE(SameFileName(u"/a/b", u"/a/b/"));
}

TEST(SysUtilsPaths, FileAndDirectoryExistence) {
  zt::test::TempDir dir;
  const std::filesystem::path file = dir.Write("sub/data.bin", "x");
  const UnicodeString root = W(dir.Path().string());
  std::filesystem::create_symlink(file, dir / "link");
  // The target is never created: the link itself is there, but following it leads nowhere.
  std::filesystem::create_symlink(dir / "missing", dir / "dangling");

  EXPECT_TRUE(FileExists(W(file.string())));
  // On a POSIX file system a backslash is an ordinary name character, so this works only if it is
  // converted before the lookup.
  EXPECT_TRUE(FileExists(root + u"\\sub\\data.bin"));
  EXPECT_TRUE(FileExists(root + u"/link"));  // links are followed
  EXPECT_FALSE(FileExists(root + u"/dangling"));
  EXPECT_FALSE(FileExists(root + u"/sub"));  // a folder is not a file
  EXPECT_FALSE(FileExists(u""));

  EXPECT_TRUE(DirectoryExists(root + u"/sub"));
  EXPECT_TRUE(DirectoryExists(root + u"\\sub\\"));
  EXPECT_FALSE(DirectoryExists(W(file.string())));
  EXPECT_FALSE(DirectoryExists(root + u"/nothing"));
}

// ---------------------------------------------------------------------------
// Integers

TEST(SysUtilsNumbers, IntToStrAndHex) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-42), u"-42");
  // This value has no positive counterpart in 64 bits, so a conversion that simply negates first
  // would overflow.
  EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
  // The second argument is a minimum number of digits: 0 cuts nothing off, and 4 pads A to 000A.
  EXPECT_EQ(IntToHex(0xBEEF, 0), u"BEEF");
  EXPECT_EQ(IntToHex(0xA, 4), u"000A");
}

// Leading blanks, a sign and a "$" or "0x" prefix are accepted; trailing blanks are not.
// Hexadecimal may fill all 32 bits, so $FFFFFFFF reads as -1, while decimal 2147483648, one past
// the maximum, is refused.
TEST(SysUtilsNumbers, StrToIntAcceptsWhatTheLibraryAccepts) {
  struct Case {
    const char16_t* Text;
    bool Ok;
    // Compared only where Ok is true; the zeros in the failing rows are fillers.
    std::int32_t Value;
  };
  // clang-format off
  const Case cases[] = {
      {u"12", true, 12},          {u"  -7", true, -7},       {u"+5", true, 5},
      {u"$FF", true, 255},        {u"0x1f", true, 31},       {u"-$10", true, -16},
      {u"$FFFFFFFF", true, -1},   {u"2147483647", true, INT32_MAX},
      {u"-2147483648", true, INT32_MIN},
      {u"2147483648", false, 0},  {u"-2147483649", false, 0}, {u"$100000000", false, 0},
      {u"", false, 0},            {u" ", false, 0},          {u"-", false, 0},
      {u"$", false, 0},           {u"12 ", false, 0},        {u"1a", false, 0},
      {u"1.5", false, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    // A value that no row expects, so a write on failure would be noticed.
    std::int32_t v = 99;
    EXPECT_EQ(TryStrToInt(c.Text, v), c.Ok);
    EXPECT_EQ(v, c.Ok ? c.Value : 99);  // unchanged on failure
    EXPECT_EQ(StrToIntDef(c.Text, -3), c.Ok ? c.Value : -3);
  }
}

TEST(SysUtilsNumbers, StrToIntRaisesConvertError) {
  // Caught by hand and not with EXPECT_THROW because the message is checked too.
  try {
    StrToInt(u"abc");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'abc' is not a valid integer value");
  }
  std::int64_t v = 0;
  EXPECT_TRUE(TryStrToInt64(u"-9223372036854775808", v));
  EXPECT_EQ(v, INT64_MIN);
  EXPECT_FALSE(TryStrToInt64(u"9223372036854775808", v));
  // Sixteen hexadecimal digits fill all 64 bits and wrap to -1, as eight do in the 32-bit version.
  EXPECT_EQ(StrToInt64(u"$FFFFFFFFFFFFFFFF"), -1);
}

// ---------------------------------------------------------------------------
// Floating-point numbers

TEST(SysUtilsNumbers, FloatToStrGeneralFormat) {
  struct Case {
    double Value;
    const char16_t* Text;
  };
  // Fifteen significant digits are kept, so 2/3 ends in a rounded 7. Up to fifteen digits before
  // the point are written out; 1e15 needs sixteen and switches to an exponent. At the small end
  // 0.00001 is still written out and 0.000001 becomes 1E-6. Negative zero loses its sign.
  const Case cases[] = {
      {0.0, u"0"},
      {-0.0, u"0"},
      {1.5, u"1.5"},
      {-2.25, u"-2.25"},
      {0.1, u"0.1"},
      {1.0 / 3.0, u"0.333333333333333"},
      {2.0 / 3.0, u"0.666666666666667"},
      {123456789012345.0, u"123456789012345"},
      {1e15, u"1E15"},
      {1.5e20, u"1.5E20"},
      {0.00001, u"0.00001"},
      {0.000001, u"1E-6"},
      {-1.25e-7, u"-1.25E-7"},
      {44100.0, u"44100"},
      {std::numeric_limits<double>::quiet_NaN(), u"NAN"},
      {std::numeric_limits<double>::infinity(), u"INF"},
      {-std::numeric_limits<double>::infinity(), u"-INF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    EXPECT_EQ(FloatToStr(c.Value), c.Text);
  }
}

TEST(SysUtilsNumbers, FloatToStrFFormats) {
  TFormatSettings grouped;
  // The default settings have no thousand separator, so ffNumber groups digits only when given
  // settings like these.
  grouped.ThousandSeparator = u',';
  EXPECT_EQ(FloatToStrF(1234.5, ffFixed, 15, 2), u"1234.50");
  EXPECT_EQ(FloatToStrF(2.5, ffFixed, 15, 0), u"2");  // an exact tie goes to even
  EXPECT_EQ(FloatToStrF(0.125, ffFixed, 15, 2), u"0.12");
  EXPECT_EQ(FloatToStrF(0.0006, ffFixed, 15, 3), u"0.001");
  EXPECT_EQ(FloatToStrF(-0.001, ffFixed, 15, 2), u"0.00");  // no sign on a zero
  // Precision is applied before the decimals: four digits give 0.3333, which is then padded with
  // zeros to six places.
  EXPECT_EQ(FloatToStrF(1.0 / 3.0, ffFixed, 4, 6), u"0.333300");
  // Written out, this needs 21 digits, more than the 15 allowed, so the fixed format falls back to
  // an exponent.
  EXPECT_EQ(FloatToStrF(1e20, ffFixed, 15, 2), u"1E20");
  EXPECT_EQ(FloatToStrF(1234567.891, ffNumber, 15, 2), u"1234567.89");
  EXPECT_EQ(FloatToStrF(-1234567.891, ffNumber, 15, 2, grouped), u"-1,234,567.89");
  EXPECT_EQ(FloatToStrF(123.0, ffNumber, 15, 0, grouped), u"123");
  // Four significant digits round 1.23456 to 1.235, and the last argument is the minimum number of
  // exponent digits. With 0, as in the next line, the exponent is not padded.
  EXPECT_EQ(FloatToStrF(1234.56, ffExponent, 4, 2), u"1.235E+03");
  EXPECT_EQ(FloatToStrF(0.00012, ffExponent, 3, 0), u"1.20E-4");
  EXPECT_EQ(FloatToStrF(1.0 / 3.0, ffGeneral, 4, 0), u"0.3333");
}

TEST(SysUtilsNumbers, DecimalSeparatorComesFromTheSettings) {
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  EXPECT_EQ(FloatToStr(1.5, comma), u"1,5");
  EXPECT_EQ(Format(u"%.1f", {0.75}, comma), u"0,8");
  // The comma lived in a local settings object, so the global defaults must be unchanged.
  EXPECT_EQ(FormatSettings.DecimalSeparator, u'.');
  EXPECT_EQ(FormatSettings.ThousandSeparator, 0);
}

// ---------------------------------------------------------------------------
// Format

TEST(SysUtilsFormat, Specifiers) {
  struct Case {
    // Filled while the table is being built, so a Format call that throws ends the test before any
    // row is compared.
    UnicodeString Got;
    const char16_t* Want;
  };
  // Precision pads integers with zeros but cuts strings: %.4d turns -5 into -0005, and %.2s turns
  // "abc" into "ab". The argument's width matters to %x: a 32-bit -1 gives eight F's, a 64-bit one
  // sixteen. An index also moves the position for what follows, so after %0:s a plain %s takes
  // argument 1. Each "*" takes one argument ahead of the value.
  const Case cases[] = {
      {Format(u"%d items", {42}), u"42 items"},
      {Format(u"[%5d]", {42}), u"[   42]"},
      {Format(u"[%-5d]", {42}), u"[42   ]"},
      {Format(u"%.4d", {-5}), u"-0005"},
      {Format(u"%d", {INT64_MIN}), u"-9223372036854775808"},
      {Format(u"%u", {-1}), u"4294967295"},
      {Format(u"%x", {255}), u"FF"},
      {Format(u"%x", {-1}), u"FFFFFFFF"},
      {Format(u"%x", {std::int64_t{-1}}), u"FFFFFFFFFFFFFFFF"},
      {Format(u"%.4X", {10}), u"000A"},
      {Format(u"%s and %s", {u"abc", UnicodeString(u"\u00e9")}), u"abc and \u00e9"},
      {Format(u"%.2s", {u"abc"}), u"ab"},
      {Format(u"%s", {"caf\xe9"}), u"caf\u00e9"},  // narrow text is Windows-1252
      {Format(u"%f", {2.5}), u"2.50"},
      {Format(u"%.1f", {0.25}), u"0.2"},
      {Format(u"%8.3f|", {-3.14159}), u"  -3.142|"},
      {Format(u"%g", {0.1}), u"0.1"},
      {Format(u"%g", {1e-9}), u"1E-9"},
      {Format(u"%e", {1234.5}), u"1.23450000000000E+003"},
      {Format(u"%.3e", {-0.5}), u"-5.00E-001"},
      {Format(u"%n", {1234.5}), u"1234.50"},
      {Format(u"100%%", {}), u"100%"},
      {Format(u"%1:s %0:s %s", {u"a", u"b", u"c"}), u"b a b"},
      {Format(u"[%*d]", {4, 7}), u"[   7]"},
      {Format(u"[%-*.*f]", {7, 1, 2.25}), u"[2.2    ]"},
      {Format(u"%p", {static_cast<const void*>(nullptr)}), u"0000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Want);
}

TEST(SysUtilsFormat, MismatchesRaiseConvertError) {
  EXPECT_THROW(Format(u"%d", {u"x"}), EConvertError);
  EXPECT_THROW(Format(u"%s", {1}), EConvertError);
  // Nothing is converted between kinds: an integer is refused even where a floating-point number
  // is wanted.
  EXPECT_THROW(Format(u"%f", {1}), EConvertError);
  EXPECT_THROW(Format(u"%d %d", {1}), EConvertError);  // missing argument
  EXPECT_THROW(Format(u"%q", {1}), EConvertError);
  // A "%" at the very end starts a specifier that never gets its type letter.
  EXPECT_THROW(Format(u"50%", {}), EConvertError);
  try {
    Format(u"%d", {1.5});
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Format '%d' invalid or incompatible with argument");
    EXPECT_STREQ(e.what(), "Format '%d' invalid or incompatible with argument");
  }
}

// ---------------------------------------------------------------------------
// Hints

TEST(SysUtilsHints, SplitAtTheFirstBar) {
  struct Case {
    const char16_t* Hint;
    const char16_t* Short;
    const char16_t* Long;
  };
  // Without a bar both halves are the whole text. Once there is a bar, an empty half stays empty:
  // "short|" has an empty long hint and does not fall back to "short".
  const Case cases[] = {
      {u"Volume|Master volume of the synthesizer", u"Volume", u"Master volume of the synthesizer"},
      {u"only", u"only", u"only"},
      {u"|long", u"", u"long"},
      {u"short|", u"short", u""},
      {u"a|b|c", u"a", u"b|c"},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Hint));
    EXPECT_EQ(GetShortHint(c.Hint), c.Short);
    EXPECT_EQ(GetLongHint(c.Hint), c.Long);
  }
}

// ---------------------------------------------------------------------------
// String conversion

TEST(SysUtilsStrings, Utf8RoundTrip) {
  // The characters take one, two, three, four and one bytes in UTF-8. The fourth is a surrogate
  // pair in UTF-16, which has to be joined before it is encoded.
  const UnicodeString text = u"a\u00e9\u20ac\U0001F600z";
  const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  EXPECT_EQ(UTF8Encode(text), utf8);
  EXPECT_EQ(UTF8ToString(utf8), text);
  // The length is given because a plain literal would end at the embedded zero; the zero must
  // survive the conversion.
  EXPECT_EQ(UTF8ToString(std::string("a\0b", 3)), UnicodeString(u"a\0b", 3));
}

TEST(SysUtilsStrings, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string Bytes;
    const char16_t* Text;
  };
  // A cut-off but valid start gives one replacement character, so E2 82 counts once. Bytes that
  // cannot start or continue a sequence count singly: A0 may not follow ED, so ED A0 80 gives
  // three. The last literal is split because "a" would otherwise be read as part of the
  // hexadecimal escape.
  const Case cases[] = {
      {"x\xC3", u"x\uFFFD"},      // truncated
      {"\xE2\x82z", u"\uFFFDz"},  // one character for the valid prefix
      {"\xF0\x9F\x98", u"\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
      {"\xF5\x80", u"\uFFFD\uFFFD"},            // beyond U+10FFFF
      {"\x80"
       "a",
       u"\uFFFDa"},  // stray continuation
  };
  for (const Case& c : cases) EXPECT_EQ(UTF8ToString(c.Bytes), c.Text) << U8(c.Text);
  // A surrogate without its partner has no UTF-8 form, so it is encoded as U+FFFD, the bytes EF BF
  // BD.
  EXPECT_EQ(UTF8Encode(u"\xD800x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(UTF8Encode(u"x\xDC00"), "x\xEF\xBF\xBD");
}

TEST(SysUtilsStrings, Windows1252) {
  // Byte 81 has no character assigned in Windows-1252. It maps to U+0081, so it can still be
  // converted back.
  EXPECT_EQ(AnsiToString("\x80\x81\x8A\x9F\xE9"), u"\u20AC\u0081\u0160\u0178\u00E9");
  EXPECT_EQ(StringToAnsi(u"\u20AC\u0081\u0160\u0178\u00E9"), "\x80\x81\x8A\x9F\xE9");
  EXPECT_EQ(StringToAnsi(u"a\u4E2D\U0001F600b"), "a??b");  // one "?" per character
  std::string all;
  // Every byte value, zero included, must come back unchanged, so no two bytes may share a
  // character.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(StringToAnsi(AnsiToString(all)), all);
}

TEST(SysUtilsStrings, CaseRulesAreAscii) {
  EXPECT_EQ(UpperCase(u"abc\u00e9xyz"), u"ABC\u00e9XYZ");
  EXPECT_EQ(LowerCase(u"ABC\u00c9XYZ"), u"abc\u00c9xyz");
  EXPECT_TRUE(SameText(u"Hello", u"hELLO"));
  EXPECT_FALSE(SameText(u"\u00e9", u"\u00c9"));
  EXPECT_FALSE(SameText(u"abc", u"abcd"));
  EXPECT_EQ(CompareText(u"abc", u"ABC"), 0);
  EXPECT_LT(CompareText(u"abc", u"ABCD"), 0);
  // "_" is 5F, between "B" at 42 and "b" at 62. Folding to lower case would reverse this result.
  EXPECT_GT(CompareText(u"a_", u"aB"), 0);  // letters fold to upper case
  EXPECT_EQ(Trim(u" \t x y \n"), u"x y");
}

TEST(SystemVersion, ComesFromThePlatformAndComparesMajorThenMinor) {
  EXPECT_EQ(Win32MajorVersion(), 10);
  EXPECT_EQ(Win32MinorVersion(), 0);
  // The minor number counts only when the major ones are equal: 5.9 is below 6.2 and 7.0 is above
  // it. Keep 7.0 last, because the checks after the loop read the version it leaves set.
  const struct {
    DWORD Major, Minor;
    bool AtLeast62;
  } cases[] = {{6, 1, false}, {6, 2, true}, {6, 3, true}, {5, 9, false}, {10, 0, true}, {7, 0, true}};
  for (const auto& k : cases) {
    zt::platform::SetOsVersion(k.Major, k.Minor, 9200);
    EXPECT_EQ(CheckWin32Version(6, 2), k.AtLeast62) << k.Major << "." << k.Minor;
  }
  EXPECT_EQ(Win32BuildNumber(), 9200);
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(&ex));
  EXPECT_EQ(ex.dwMajorVersion, 7u);
  EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
  OSVERSIONINFOW bad{};
  // The size tells the call which record it was given; 100 matches neither form, so the call is
  // refused.
  bad.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExW(&bad));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  zt::platform::ResetOsVersion();
  EXPECT_EQ(Win32MajorVersion(), 10);
}

}  // namespace
