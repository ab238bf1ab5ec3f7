// The run-time library routines the system uses: path routines, number
// formatting and parsing, hint splitting, string conversion and ASCII case
// rules.
//
// - Paths are native POSIX paths. The routines accept "/" and "\" as
//   separators and write "/"; there are no drive letters; file names compare
//   as the file system does (exactly).
// - Number formatting and parsing never look at the C locale: the decimal
//   separator is FormatSettings.DecimalSeparator (".") and there is no
//   thousands separator unless one is set.
// - The system code page of single-byte text (AnsiString) is Windows-1252.
//
// Threads: every routine may run on any thread ([any]); FormatSettings is set
// at load and only read afterwards.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "vcl/system.h"

// ---------------------------------------------------------------------------
// Exceptions.

// The run-time library's exception: a message text.
class Exception : public std::exception {
 public:
  // [any]
  explicit Exception(UnicodeString AMessage);
  // [any]
  const UnicodeString& Message() const { return FMessage; }
  // [any] The message as UTF-8.
  const char* what() const noexcept override { return FWhat.c_str(); }

 private:
  UnicodeString FMessage;
  std::string FWhat;
};

// A text that is not a number, or a Format string that does not fit its
// arguments.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// ---------------------------------------------------------------------------
// Paths.

inline constexpr char16_t PathDelim = u'/';

// [any] True for "/" and "\".
constexpr bool IsPathDelimiter(char16_t C) { return C == u'/' || C == u'\\'; }

// [any] The folder part of FileName, up to and including its last delimiter
// ("" when there is none).
UnicodeString ExtractFilePath(const UnicodeString& FileName);
// [any] The folder part without its last delimiter; the root stays "/".
UnicodeString ExtractFileDir(const UnicodeString& FileName);
// [any] The part after the last delimiter.
UnicodeString ExtractFileName(const UnicodeString& FileName);
// [any] The extension with its dot (".dll"), "" when the name has none; a dot
// in a folder name does not count.
UnicodeString ExtractFileExt(const UnicodeString& FileName);
// [any] FileName with its extension replaced by Extension (which carries its
// own dot, or is empty to remove the extension).
UnicodeString ChangeFileExt(const UnicodeString& FileName, const UnicodeString& Extension);
// [any] S with one delimiter at its end ("/" is appended when it has none;
// an empty S gives "/").
UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& S);
// [any] S without the delimiter at its end (the root "/" is kept).
UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& S);
// [any] True when FileName names an existing file that is not a folder
// (links followed). "\" counts as "/".
bool FileExists(const UnicodeString& FileName);
// [any] True when Directory names an existing folder (links followed).
bool DirectoryExists(const UnicodeString& Directory);
// [any] The absolute form of FileName: relative names are taken from the
// current folder, "\" becomes "/", "." and ".." segments and repeated
// delimiters are resolved (without touching the file system otherwise).
UnicodeString ExpandFileName(const UnicodeString& FileName);
// [any] True when both names are the same once "\" is read as "/" (the
// comparison is exact, as the file system's).
bool SameFileName(const UnicodeString& S1, const UnicodeString& S2);

// ---------------------------------------------------------------------------
// Number format.

struct TFormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = 0;  // 0: none

  // [any] The invariant settings: ".", no thousands separator.
  static TFormatSettings Invariant() { return TFormatSettings{}; }
};

// The number format of the whole process.
extern TFormatSettings FormatSettings;

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// [any] Decimal text of Value.
UnicodeString IntToStr(std::int64_t Value);
// [any] Upper-case hexadecimal text of Value with at least Digits digits.
UnicodeString IntToHex(std::uint64_t Value, int Digits);
// [any] Parses a decimal integer (or hexadecimal after "$" or "0x"), with an
// optional sign and leading blanks. Raises EConvertError when S is not an
// integer or does not fit 32 bits.
std::int32_t StrToInt(const UnicodeString& S);
// [any] As StrToInt; Default when S is not a 32-bit integer.
std::int32_t StrToIntDef(const UnicodeString& S, std::int32_t Default);
// [any] As StrToInt; false (Value unchanged) when S is not a 32-bit integer.
bool TryStrToInt(const UnicodeString& S, std::int32_t& Value);
// [any] The 64-bit forms.
std::int64_t StrToInt64(const UnicodeString& S);
bool TryStrToInt64(const UnicodeString& S, std::int64_t& Value);

// [any] Parses a decimal number: an optional sign, digits with at most one
// decimal separator (the settings', else the process's), an optional
// exponent ("E-3"), blanks around it. False (Value unchanged) for anything
// else, and for a number too large for a double.
bool TryStrToFloat(const UnicodeString& S, double& Value);
bool TryStrToFloat(const UnicodeString& S, double& Value, const TFormatSettings& Settings);
// [any] As TryStrToFloat; Default when S is not a number.
double StrToFloatDef(const UnicodeString& S, double Default);
double StrToFloatDef(const UnicodeString& S, double Default, const TFormatSettings& Settings);

// [any] Value in the general format with 15 significant digits: fixed
// notation when 0.00001 <= |Value| and the integer part has at most 15
// digits, else scientific ("1.5E20", "1E-7"); "NAN", "INF", "-INF".
UnicodeString FloatToStr(double Value);
UnicodeString FloatToStr(double Value, const TFormatSettings& Settings);
// [any] Value in Format with Precision significant digits (1 to 17):
// - ffGeneral: as FloatToStr; Digits unused.
// - ffExponent: "-d.ddddE+dd", Precision mantissa digits, at least Digits
//   (0 to 4) exponent digits.
// - ffFixed: Digits decimals; scientific when the integer part has more than
//   Precision digits.
// - ffNumber, ffCurrency: as ffFixed with the thousands separator.
UnicodeString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
UnicodeString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits,
                          const TFormatSettings& Settings);

// One argument of Format: an integer (its width kept for %x of a negative
// value), a floating-point value, a string or a pointer. Narrow strings are
// AnsiString, single-byte text in the system code page. Every member is
// [any].
class TVarRec {
 public:
  TVarRec(int V) : FValue(static_cast<std::int64_t>(V)), FIs64(false) {}
  TVarRec(unsigned V) : FValue(static_cast<std::int64_t>(V)), FIs64(false) {}
  TVarRec(long V) : FValue(static_cast<std::int64_t>(V)), FIs64(true) {}
  TVarRec(unsigned long V) : FValue(static_cast<std::int64_t>(V)), FIs64(true) {}
  TVarRec(long long V) : FValue(static_cast<std::int64_t>(V)), FIs64(true) {}
  TVarRec(unsigned long long V) : FValue(static_cast<std::int64_t>(V)), FIs64(true) {}
  TVarRec(short V) : TVarRec(static_cast<int>(V)) {}
  TVarRec(unsigned short V) : TVarRec(static_cast<int>(V)) {}
  TVarRec(char16_t V) : FValue(UnicodeString(1, V)) {}
  TVarRec(double V) : FValue(V) {}
  TVarRec(float V) : FValue(static_cast<double>(V)) {}
  TVarRec(const UnicodeString& V) : FValue(V) {}
  TVarRec(const char16_t* V) : FValue(UnicodeString(V ? V : u"")) {}
  TVarRec(const AnsiString& V);
  TVarRec(const char* V);
  TVarRec(const void* V) : FValue(V) {}

  bool IsInteger() const { return std::holds_alternative<std::int64_t>(FValue); }
  bool IsFloat() const { return std::holds_alternative<double>(FValue); }
  bool IsString() const { return std::holds_alternative<UnicodeString>(FValue); }
  bool IsPointer() const { return std::holds_alternative<const void*>(FValue); }
  bool Is64() const { return FIs64; }
  std::int64_t AsInteger() const { return std::get<std::int64_t>(FValue); }
  double AsFloat() const { return std::get<double>(FValue); }
  const UnicodeString& AsString() const { return std::get<UnicodeString>(FValue); }
  const void* AsPointer() const { return std::get<const void*>(FValue); }

 private:
  std::variant<std::int64_t, double, UnicodeString, const void*> FValue;
  bool FIs64 = false;
};

// [any] Formats Args into Fmt. Each specifier is
//   "%" [Index ":"] ["-"] [Width] ["." Precision] Type
// (width and precision may be "*", taken from the next integer argument) with
// the types d (decimal; precision = minimum digits), u (unsigned), x
// (upper-case hexadecimal; precision = minimum digits), f (fixed; precision =
// decimals, default 2), g (general; precision = significant digits, default
// 15), e (scientific), n (fixed with thousands separator), s (string;
// precision = maximum characters), p (pointer) and "%%". A specifier that does
// not fit its argument, or a missing argument, raises EConvertError.
UnicodeString Format(const UnicodeString& Fmt, std::initializer_list<TVarRec> Args);
UnicodeString Format(const UnicodeString& Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& Settings);

// ---------------------------------------------------------------------------
// Hints: "short|long". Without "|" both are the whole text.

// [any] The text before the first "|".
UnicodeString GetShortHint(const UnicodeString& Hint);
// [any] The text after the first "|".
UnicodeString GetLongHint(const UnicodeString& Hint);

// ---------------------------------------------------------------------------
// String conversion.

// [any] UTF-8 to UTF-16; each malformed sequence becomes U+FFFD.
UnicodeString UTF8ToString(std::string_view S);
// [any] UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string UTF8Encode(std::u16string_view S);
// [any] Windows-1252 to UTF-16 (the five unassigned bytes map to the C1
// controls of the same value, as the system does).
UnicodeString AnsiToString(std::string_view S);
// [any] UTF-16 to Windows-1252; characters the code page lacks become "?".
AnsiString StringToAnsi(std::u16string_view S);

// ---------------------------------------------------------------------------
// Case (ASCII letters only, as the run-time library does).

// [any]
UnicodeString UpperCase(const UnicodeString& S);
// [any]
UnicodeString LowerCase(const UnicodeString& S);
// [any] Equal when ASCII letters are compared without regard to case.
bool SameText(const UnicodeString& S1, const UnicodeString& S2);
// [any] Compares with ASCII letters folded to upper case: < 0, 0 or > 0.
int CompareText(const UnicodeString& S1, const UnicodeString& S2);
// [any] Removes leading and trailing characters up to the space (controls
// included).
UnicodeString Trim(const UnicodeString& S);

// ---------------------------------------------------------------------------
// The system version (read from the platform on every call).

// [any]
int Win32MajorVersion();
int Win32MinorVersion();
int Win32BuildNumber();
// [any] True when the system is version AMajor.AMinor or later.
bool CheckWin32Version(int AMajor, int AMinor = 0);

// [gui] Starts one of the system's own programs, named as the system names
// it ("charmap"): only the file of that name in the system's program folder
// (GetSystemDirectoryW), run directly, never through a shell or a search
// along a path. False, with Error saying what is missing or refused (and
// the thread's last error set), when the name is not a plain file name, no
// such program is installed there, or it cannot be started.
bool StartSystemProgram(const UnicodeString& Name, UnicodeString& Error);
