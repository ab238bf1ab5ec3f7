#include "vcl/sysutils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "win/kernel.h"
#include "win/process.h"
#include "win/text.h"

TFormatSettings FormatSettings;

// ---------------------------------------------------------------------------
// Exceptions.

Exception::Exception(UnicodeString AMessage) : FMessage(std::move(AMessage)), FWhat(UTF8Encode(FMessage)) {}

namespace {

UnicodeString Ascii(std::string_view S) { return UnicodeString(S.begin(), S.end()); }

// The native form of a path: UTF-8 with "\" read as "/".
std::string NativePath(const UnicodeString& Name) {
  UnicodeString s = Name;
  std::replace(s.begin(), s.end(), u'\\', u'/');
  return UTF8Encode(s);
}

std::size_t LastDelimiter(const UnicodeString& S) {
  for (std::size_t i = S.size(); i-- > 0;)
    if (IsPathDelimiter(S[i])) return i;
  return UnicodeString::npos;
}

// Position of the extension's dot, npos when the name has none.
std::size_t ExtensionDot(const UnicodeString& S) {
  for (std::size_t i = S.size(); i-- > 0;) {
    if (S[i] == u'.') return i;
    if (IsPathDelimiter(S[i])) break;
  }
  return UnicodeString::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// Paths.

UnicodeString ExtractFilePath(const UnicodeString& FileName) {
  std::size_t i = LastDelimiter(FileName);
  return i == UnicodeString::npos ? UnicodeString() : FileName.substr(0, i + 1);
}

UnicodeString ExtractFileDir(const UnicodeString& FileName) {
  std::size_t i = LastDelimiter(FileName);
  if (i == UnicodeString::npos) return UnicodeString();
  if (i == 0) return FileName.substr(0, 1);  // the root
  return FileName.substr(0, i);
}

UnicodeString ExtractFileName(const UnicodeString& FileName) {
  std::size_t i = LastDelimiter(FileName);
  return i == UnicodeString::npos ? FileName : FileName.substr(i + 1);
}

UnicodeString ExtractFileExt(const UnicodeString& FileName) {
  std::size_t i = ExtensionDot(FileName);
  return i == UnicodeString::npos ? UnicodeString() : FileName.substr(i);
}

UnicodeString ChangeFileExt(const UnicodeString& FileName, const UnicodeString& Extension) {
  std::size_t i = ExtensionDot(FileName);
  return (i == UnicodeString::npos ? FileName : FileName.substr(0, i)) + Extension;
}

UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& S) {
  if (!S.empty() && IsPathDelimiter(S.back())) return S;
  return S + PathDelim;
}

UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& S) {
  if (S.size() > 1 && IsPathDelimiter(S.back())) return S.substr(0, S.size() - 1);
  return S;
}

bool FileExists(const UnicodeString& FileName) {
  if (FileName.empty()) return false;
  struct stat st;
  return ::stat(NativePath(FileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const UnicodeString& Directory) {
  if (Directory.empty()) return false;
  struct stat st;
  return ::stat(NativePath(Directory).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

UnicodeString ExpandFileName(const UnicodeString& FileName) {
  if (FileName.empty()) return UnicodeString();
  UnicodeString path = FileName;
  std::replace(path.begin(), path.end(), u'\\', u'/');
  if (path[0] != u'/') {
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
      if (errno != ERANGE) return path;
      buf.resize(buf.size() * 2);
    }
    path = UTF8ToString(buf.data()) + u"/" + path;
  }
  const bool trailing = path.back() == u'/';

  std::vector<UnicodeString> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'/', start);
    if (end == UnicodeString::npos) end = path.size();
    UnicodeString part = path.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }

  UnicodeString result;
  for (const UnicodeString& part : parts) result += u"/" + part;
  if (result.empty() || trailing) result += u"/";
  return result;
}

bool SameFileName(const UnicodeString& S1, const UnicodeString& S2) {
  if (S1.size() != S2.size()) return false;
  for (std::size_t i = 0; i < S1.size(); ++i) {
    char16_t a = S1[i] == u'\\' ? u'/' : S1[i];
    char16_t b = S2[i] == u'\\' ? u'/' : S2[i];
    if (a != b) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Integers.

UnicodeString IntToStr(std::int64_t Value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return Ascii(std::string_view(buf, r.ptr - buf));
}

UnicodeString IntToHex(std::uint64_t Value, int Digits) {
  char buf[17];
  auto r = std::to_chars(buf, buf + sizeof buf, Value, 16);
  std::string s(buf, r.ptr - buf);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (Digits > 16) Digits = 16;
  if (static_cast<int>(s.size()) < Digits) s.insert(0, Digits - s.size(), '0');
  return Ascii(s);
}

namespace {

// Parses S as the run-time library does: leading blanks, a sign, then
// decimal digits, or hexadecimal digits after "$", "0x" or "x". Hexadecimal
// texts may use the whole unsigned range of Bits and wrap into it.
bool ParseInteger(const UnicodeString& S, int Bits, std::int64_t& Out) {
  std::size_t i = 0;
  while (i < S.size() && S[i] == u' ') ++i;
  bool negative = false;
  if (i < S.size() && (S[i] == u'+' || S[i] == u'-')) negative = S[i++] == u'-';
  bool hex = false;
  if (i < S.size() && S[i] == u'$') {
    hex = true;
    ++i;
  } else if (i + 1 < S.size() && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
    hex = true;
    i += 2;
  } else if (i < S.size() && (S[i] == u'x' || S[i] == u'X')) {
    hex = true;
    ++i;
  }
  if (i >= S.size()) return false;

  const std::uint64_t limit = hex ? (Bits == 64 ? ~0ull : (1ull << Bits) - 1)
                                  : (negative ? (1ull << (Bits - 1)) : (1ull << (Bits - 1)) - 1);
  const unsigned base = hex ? 16 : 10;
  std::uint64_t value = 0;
  for (; i < S.size(); ++i) {
    char16_t c = S[i];
    unsigned d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    if (value > (limit - d) / base) return false;
    value = value * base + d;
  }
  const std::uint64_t r = negative ? 0ull - value : value;
  Out = Bits == 32 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(r)) : static_cast<std::int64_t>(r);
  return true;
}

[[noreturn]] void NotAnInteger(const UnicodeString& S) {
  throw EConvertError(u"'" + S + u"' is not a valid integer value");
}

}  // namespace

bool TryStrToInt(const UnicodeString& S, std::int32_t& Value) {
  std::int64_t v;
  if (!ParseInteger(S, 32, v)) return false;
  Value = static_cast<std::int32_t>(v);
  return true;
}

std::int32_t StrToInt(const UnicodeString& S) {
  std::int32_t v;
  if (!TryStrToInt(S, v)) NotAnInteger(S);
  return v;
}

std::int32_t StrToIntDef(const UnicodeString& S, std::int32_t Default) {
  std::int32_t v;
  return TryStrToInt(S, v) ? v : Default;
}

bool TryStrToInt64(const UnicodeString& S, std::int64_t& Value) { return ParseInteger(S, 64, Value); }

std::int64_t StrToInt64(const UnicodeString& S) {
  std::int64_t v;
  if (!TryStrToInt64(S, v)) NotAnInteger(S);
  return v;
}

// ---------------------------------------------------------------------------
// Floating-point numbers.

namespace {

// A finite value rounded to a number of significant digits:
// Value = 0.Digits x 10^(Exponent + 1), i.e. Digits[0] stands at 10^Exponent.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

TDecimal ToDecimal(double Value, int Precision) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, Precision - 1);
  std::string_view s(buf, r.ptr - buf);
  TDecimal d;
  std::size_t i = 0;
  if (s[i] == '-') {
    d.Negative = true;
    ++i;
  }
  for (; i < s.size() && s[i] != 'e'; ++i)
    if (s[i] != '.') d.Digits += s[i];
  int exp = 0;
  std::from_chars(s.data() + i + 1 + (s[i + 1] == '+'), s.data() + s.size(), exp);
  d.Exponent = exp;
  return d;
}

bool AllZero(std::string_view Digits) {
  return std::all_of(Digits.begin(), Digits.end(), [](char c) { return c == '0'; });
}

UnicodeString NonFinite(double Value) {
  if (std::isnan(Value)) return u"NAN";
  return Value < 0 ? u"-INF" : u"INF";
}

// "d.dddE-x" with the trailing zeros of the mantissa removed, as the general
// format writes it.
UnicodeString GeneralScientific(TDecimal d, const TFormatSettings& Settings) {
  while (d.Digits.size() > 1 && d.Digits.back() == '0') d.Digits.pop_back();
  UnicodeString out;
  if (d.Negative) out += u'-';
  out += static_cast<char16_t>(d.Digits[0]);
  if (d.Digits.size() > 1) {
    out += Settings.DecimalSeparator;
    out += Ascii(std::string_view(d.Digits).substr(1));
  }
  out += u'E';
  out += IntToStr(d.Exponent);
  return out;
}

UnicodeString FormatGeneral(double Value, int Precision, const TFormatSettings& Settings) {
  if (Value == 0) return u"0";
  TDecimal d = ToDecimal(Value, Precision);
  if (d.Exponent >= Precision || d.Exponent < -5) return GeneralScientific(d, Settings);
  while (d.Digits.size() > 1 && d.Digits.back() == '0') d.Digits.pop_back();
  UnicodeString out;
  if (d.Negative) out += u'-';
  if (d.Exponent >= 0) {
    std::string ip = d.Digits.substr(0, std::min<std::size_t>(d.Digits.size(), d.Exponent + 1));
    ip.append(d.Exponent + 1 - ip.size(), '0');
    out += Ascii(ip);
    if (d.Digits.size() > static_cast<std::size_t>(d.Exponent) + 1) {
      out += Settings.DecimalSeparator;
      out += Ascii(std::string_view(d.Digits).substr(d.Exponent + 1));
    }
  } else {
    out += u'0';
    out += Settings.DecimalSeparator;
    out += UnicodeString(-d.Exponent - 1, u'0');
    out += Ascii(d.Digits);
  }
  return out;
}

// "-d.dddE+xx": Precision mantissa digits, at least MinExpDigits exponent
// digits, the exponent's sign always written.
UnicodeString FormatExponent(double Value, int Precision, int MinExpDigits, const TFormatSettings& Settings) {
  TDecimal d = ToDecimal(Value, Precision);
  UnicodeString out;
  if (d.Negative && !AllZero(d.Digits)) out += u'-';
  out += static_cast<char16_t>(d.Digits[0]);
  if (d.Digits.size() > 1) {
    out += Settings.DecimalSeparator;
    out += Ascii(std::string_view(d.Digits).substr(1));
  }
  out += u'E';
  out += d.Exponent < 0 ? u'-' : u'+';
  UnicodeString e = IntToStr(d.Exponent < 0 ? -d.Exponent : d.Exponent);
  if (static_cast<int>(e.size()) < MinExpDigits) e.insert(0, MinExpDigits - e.size(), u'0');
  out += e;
  return out;
}

UnicodeString FormatFixed(double Value, int Precision, int Digits, bool Thousands, const TFormatSettings& Settings) {
  TDecimal d = ToDecimal(Value, Precision);
  if (Value != 0 && d.Exponent >= Precision) return GeneralScientific(d, Settings);

  // Integer and fraction digits: rounded at the Digits-th decimal while that
  // keeps within Precision significant digits, else at Precision digits and
  // padded with zeros.
  std::string ip, fp;
  bool negative = d.Negative;
  if (Value == 0 || d.Exponent + 1 + Digits <= Precision) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Digits);
    std::string_view s(buf, r.ptr - buf);
    negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    std::size_t dot = s.find('.');
    ip = std::string(s.substr(0, dot));
    if (dot != std::string_view::npos) fp = std::string(s.substr(dot + 1));
  } else {
    // Exponent < Precision here, so the integer part lies within Digits.
    if (d.Exponent >= 0) {
      const std::size_t intDigits = static_cast<std::size_t>(d.Exponent) + 1;
      ip = d.Digits.substr(0, intDigits);
      fp = d.Digits.substr(intDigits);
    } else {
      ip.assign(1, '0');
      fp.assign(static_cast<std::size_t>(-d.Exponent - 1), '0');
      fp += d.Digits;
    }
    fp.resize(Digits, '0');
  }
  if (AllZero(ip) && AllZero(fp)) negative = false;

  if (Thousands && Settings.ThousandSeparator != 0 && ip.size() > 3) {
    std::string grouped;
    for (std::size_t i = 0; i < ip.size(); ++i) {
      if (i > 0 && (ip.size() - i) % 3 == 0) grouped += '\x01';
      grouped += ip[i];
    }
    ip = grouped;
  }
  UnicodeString out;
  if (negative) out += u'-';
  for (char c : ip) out += c == '\x01' ? Settings.ThousandSeparator : static_cast<char16_t>(c);
  if (!fp.empty()) {
    out += Settings.DecimalSeparator;
    out += Ascii(fp);
  }
  return out;
}

}  // namespace

UnicodeString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits,
                          const TFormatSettings& Settings) {
  if (!std::isfinite(Value)) return NonFinite(Value);
  Precision = std::clamp(Precision, 1, 17);
  switch (Format) {
    case ffGeneral: return FormatGeneral(Value, Precision, Settings);
    case ffExponent: return FormatExponent(Value, Precision, std::clamp(Digits, 0, 4), Settings);
    case ffFixed: return FormatFixed(Value, Precision, std::clamp(Digits, 0, 18), false, Settings);
    case ffNumber:
    case ffCurrency: return FormatFixed(Value, Precision, std::clamp(Digits, 0, 18), true, Settings);
  }
  return FormatGeneral(Value, Precision, Settings);
}

UnicodeString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings);
}

UnicodeString FloatToStr(double Value, const TFormatSettings& Settings) {
  return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
}

UnicodeString FloatToStr(double Value) { return FloatToStr(Value, FormatSettings); }

// ---------------------------------------------------------------------------
// Format.

TVarRec::TVarRec(const AnsiString& V) : FValue(AnsiToString(V)) {}
TVarRec::TVarRec(const char* V) : FValue(AnsiToString(V ? V : "")) {}

namespace {

[[noreturn]] void BadFormat(const UnicodeString& Fmt) {
  throw EConvertError(u"Format '" + Fmt + u"' invalid or incompatible with argument");
}

[[noreturn]] void NoArgument(const UnicodeString& Fmt) {
  throw EConvertError(u"No argument for format '" + Fmt + u"'");
}

}  // namespace

UnicodeString Format(const UnicodeString& Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& Settings) {
  const TVarRec* args = Args.begin();
  const std::size_t count = Args.size();
  std::size_t next = 0;
  UnicodeString out;

  auto takeArg = [&]() -> const TVarRec& {
    if (next >= count) NoArgument(Fmt);
    return args[next++];
  };
  // A number or "*" (taken from the next integer argument); -1 when absent.
  auto number = [&](std::size_t& i) -> int {
    if (i < Fmt.size() && Fmt[i] == u'*') {
      ++i;
      const TVarRec& a = takeArg();
      if (!a.IsInteger()) BadFormat(Fmt);
      return static_cast<int>(a.AsInteger());
    }
    if (i >= Fmt.size() || Fmt[i] < u'0' || Fmt[i] > u'9') return -1;
    int v = 0;
    while (i < Fmt.size() && Fmt[i] >= u'0' && Fmt[i] <= u'9') {
      v = std::min(v * 10 + (Fmt[i] - u'0'), 1 << 20);
      ++i;
    }
    return v;
  };

  std::size_t i = 0;
  while (i < Fmt.size()) {
    char16_t c = Fmt[i++];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (i < Fmt.size() && Fmt[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    // [index ":"]: digits followed by a colon.
    {
      std::size_t j = i;
      std::size_t index = 0;
      while (j < Fmt.size() && Fmt[j] >= u'0' && Fmt[j] <= u'9')
        index = std::min<std::size_t>(index * 10 + (Fmt[j++] - u'0'), 1u << 20);
      if (j > i && j < Fmt.size() && Fmt[j] == u':') {
        next = index;
        i = j + 1;
      }
    }
    bool left = false;
    if (i < Fmt.size() && Fmt[i] == u'-') {
      left = true;
      ++i;
    }
    int width = number(i);
    int prec = -1;
    if (i < Fmt.size() && Fmt[i] == u'.') {
      ++i;
      prec = number(i);
      if (prec < 0) prec = 0;
    }
    if (i >= Fmt.size()) BadFormat(Fmt);
    char16_t type = Fmt[i++];
    if (type >= u'A' && type <= u'Z') type = static_cast<char16_t>(type + 32);

    const TVarRec& a = takeArg();
    UnicodeString s;
    switch (type) {
      case u'd':
      case u'u': {
        if (!a.IsInteger()) BadFormat(Fmt);
        std::int64_t v = a.AsInteger();
        bool negative = false;
        std::uint64_t mag;
        if (type == u'u')
          mag = a.Is64() ? static_cast<std::uint64_t>(v) : static_cast<std::uint32_t>(v);
        else {
          negative = v < 0;
          mag = negative ? 0ull - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        }
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, mag);
        s = Ascii(std::string_view(buf, r.ptr - buf));
        if (prec > static_cast<int>(s.size())) s.insert(0, prec - s.size(), u'0');
        if (negative) s.insert(0, 1, u'-');
        break;
      }
      case u'x': {
        if (!a.IsInteger()) BadFormat(Fmt);
        std::int64_t v = a.AsInteger();
        std::uint64_t bits = a.Is64() ? static_cast<std::uint64_t>(v) : static_cast<std::uint32_t>(v);
        s = IntToHex(bits, 0);
        if (prec > static_cast<int>(s.size())) s.insert(0, prec - s.size(), u'0');
        break;
      }
      case u'f':
      case u'n':
        if (!a.IsFloat()) BadFormat(Fmt);
        s = FloatToStrF(a.AsFloat(), type == u'f' ? ffFixed : ffNumber, 17, prec < 0 ? 2 : prec, Settings);
        break;
      case u'g':
        if (!a.IsFloat()) BadFormat(Fmt);
        s = FloatToStrF(a.AsFloat(), ffGeneral, prec < 0 ? 15 : prec, 0, Settings);
        break;
      case u'e':
        if (!a.IsFloat()) BadFormat(Fmt);
        if (!std::isfinite(a.AsFloat()))
          s = NonFinite(a.AsFloat());
        else
          s = FormatExponent(a.AsFloat(), std::clamp(prec < 0 ? 15 : prec, 1, 17), 3, Settings);
        break;
      case u's':
        if (!a.IsString()) BadFormat(Fmt);
        s = a.AsString();
        if (prec >= 0 && static_cast<std::size_t>(prec) < s.size()) s.resize(prec);
        break;
      case u'p':
        if (!a.IsPointer()) BadFormat(Fmt);
        s = IntToHex(reinterpret_cast<std::uintptr_t>(a.AsPointer()), 16);
        break;
      default: BadFormat(Fmt);
    }
    if (width > static_cast<int>(s.size())) {
      UnicodeString pad(width - s.size(), u' ');
      s = left ? s + pad : pad + s;
    }
    out += s;
  }
  return out;
}

UnicodeString Format(const UnicodeString& Fmt, std::initializer_list<TVarRec> Args) {
  return Format(Fmt, Args, FormatSettings);
}

// ---------------------------------------------------------------------------
// Hints.

UnicodeString GetShortHint(const UnicodeString& Hint) {
  std::size_t i = Hint.find(u'|');
  return i == UnicodeString::npos ? Hint : Hint.substr(0, i);
}

UnicodeString GetLongHint(const UnicodeString& Hint) {
  std::size_t i = Hint.find(u'|');
  return i == UnicodeString::npos ? Hint : Hint.substr(i + 1);
}

// ---------------------------------------------------------------------------
// String conversion.

UnicodeString UTF8ToString(std::string_view S) { return zt::platform::Utf8ToUtf16(S); }

std::string UTF8Encode(std::u16string_view S) { return zt::platform::Utf16ToUtf8(S); }

UnicodeString AnsiToString(std::string_view S) { return zt::platform::Cp1252ToUtf16(S); }

AnsiString StringToAnsi(std::u16string_view S) { return zt::platform::Utf16ToCp1252(S); }

// ---------------------------------------------------------------------------
// Case.

namespace {
constexpr char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
constexpr char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
}  // namespace

UnicodeString UpperCase(const UnicodeString& S) {
  UnicodeString out = S;
  for (char16_t& c : out) c = Upper(c);
  return out;
}

UnicodeString LowerCase(const UnicodeString& S) {
  UnicodeString out = S;
  for (char16_t& c : out) c = Lower(c);
  return out;
}

int CompareText(const UnicodeString& S1, const UnicodeString& S2) {
  std::size_t n = std::min(S1.size(), S2.size());
  for (std::size_t i = 0; i < n; ++i) {
    int d = static_cast<int>(Upper(S1[i])) - static_cast<int>(Upper(S2[i]));
    if (d != 0) return d;
  }
  return static_cast<int>(S1.size()) - static_cast<int>(S2.size());
}

bool SameText(const UnicodeString& S1, const UnicodeString& S2) {
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

UnicodeString Trim(const UnicodeString& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  return S.substr(b, e - b);
}

// ---------------------------------------------------------------------------
// Numbers from text

bool TryStrToFloat(const UnicodeString& S, double& Value, const TFormatSettings& Settings) {
  std::size_t b = 0, e = S.size();
  while (b < e && (S[b] == u' ' || S[b] == u'\t')) ++b;
  while (e > b && (S[e - 1] == u' ' || S[e - 1] == u'\t')) --e;
  if (b == e) return false;
  bool negative = false;
  if (S[b] == u'+' || S[b] == u'-') negative = S[b++] == u'-';
  std::string text;
  bool separator = false, digits = false, exponent = false;
  for (std::size_t i = b; i < e; ++i) {
    const char16_t c = S[i];
    if (c >= u'0' && c <= u'9') {
      text.push_back(static_cast<char>(c));
      if (!exponent) digits = true;
    } else if (c == Settings.DecimalSeparator && !separator && !exponent) {
      text.push_back('.');
      separator = true;
    } else if ((c == u'e' || c == u'E') && digits && !exponent) {
      text.push_back('e');
      exponent = true;
      if (i + 1 < e && (S[i + 1] == u'+' || S[i + 1] == u'-')) text.push_back(static_cast<char>(S[++i]));
    } else {
      return false;
    }
  }
  if (!digits || text.back() == 'e' || text.back() == '+' || text.back() == '-') return false;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  Value = negative ? -v : v;
  return true;
}

bool TryStrToFloat(const UnicodeString& S, double& Value) { return TryStrToFloat(S, Value, FormatSettings); }

double StrToFloatDef(const UnicodeString& S, double Default, const TFormatSettings& Settings) {
  double v = Default;
  return TryStrToFloat(S, v, Settings) ? v : Default;
}

double StrToFloatDef(const UnicodeString& S, double Default) { return StrToFloatDef(S, Default, FormatSettings); }

// ---------------------------------------------------------------------------
// The system's programs

bool StartSystemProgram(const UnicodeString& Name, UnicodeString& Error) {
  if (Name.empty() || Name == u"." || Name == u".." || Name.find_first_of(u"/\\") != UnicodeString::npos ||
      Name.find(u'\0') != UnicodeString::npos) {
    Error = u"\"" + Name + u"\" is not the name of a system program.";
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  WCHAR folder[MAX_PATH];
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    Error = u"The system's program folder is not known.";
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const UnicodeString path = UnicodeString(folder) + u"/" + Name;
  std::u16string command = u"\"" + path + u"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    const DWORD e = GetLastError();
    Error = e == ERROR_FILE_NOT_FOUND
                ? u"The system program \"" + Name + u"\" is not installed (" + path + u" is missing)."
                : u"The system program " + path + u" cannot be started.";
    SetLastError(e);
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  Error.clear();
  return true;
}

// ---------------------------------------------------------------------------
// The system version

namespace {
OSVERSIONINFOW SystemVersion() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(&v)) v = OSVERSIONINFOW{};
  return v;
}
}  // namespace

int Win32MajorVersion() { return static_cast<int>(SystemVersion().dwMajorVersion); }
int Win32MinorVersion() { return static_cast<int>(SystemVersion().dwMinorVersion); }
int Win32BuildNumber() { return static_cast<int>(SystemVersion().dwBuildNumber); }

bool CheckWin32Version(int AMajor, int AMinor) {
  const OSVERSIONINFOW v = SystemVersion();
  const int major = static_cast<int>(v.dwMajorVersion), minor = static_cast<int>(v.dwMinorVersion);
  return major > AMajor || (major == AMajor && minor >= AMinor);
}
