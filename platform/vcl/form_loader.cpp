/*
 * Loads component trees from a text form language: the text is split into tokens, parsed into one
 * tree per definition, checked against the registered class information and only then built.
 * ReadChain puts the base definition first, so the checker and the builder both replay the chain
 * from base to derived. The checker writes the classes, properties and values it resolves into the
 * tree nodes, and the builder relies on them, so building requires a check without errors. A
 * failed build frees the components it created and adds its message to the result. A root that
 * loads joins the global modules, where later definitions find it for Module.Component references.
 */
#include "vcl/form_loader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "vcl/typinfo.h"

namespace {

// Bounds that keep a broken or hostile text from exhausting the stack or
// flooding the caller.
constexpr std::size_t kMaxTextSize = 4u << 20;
// Objects, blocks and collections share one depth count, since the parser, the checker and the
// builder all recurse along them. The root object has depth 0 and TooDeep refuses depth 64, so
// objects down to depth 63 are read.
constexpr int kMaxNesting = 64;
// ReadChain compares this with the definitions already read, so a definition may have sixteen
// bases in a row; naming a seventeenth is an error.
constexpr int kMaxInheritance = 16;
constexpr std::size_t kMaxErrors = 50;
// The most bytes one binary value holds (glyph strips and wallpapers are far
// smaller).
constexpr std::size_t kMaxBinarySize = 1u << 20;

// Folds ASCII letters only, whatever the locale. The result is the key form of names in the
// checker's and the builder's tables, so each lookup there has to pass through it as well.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Widens each byte to one UTF-16 unit, which is right for ASCII only. The builder passes it
// identifiers, and the lexer limits those to letters, digits and underscores.
UnicodeString AsciiToU16(std::string_view s) { return UnicodeString(s.begin(), s.end()); }

// Compares a component name with an ASCII identifier, case ignored.
bool SameName(const UnicodeString& Name, std::string_view Ident) {
  if (Name.size() != Ident.size()) return false;
  for (std::size_t i = 0; i < Name.size(); ++i) {
    char16_t a = Name[i];
    char16_t b = static_cast<unsigned char>(Ident[i]);
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
    if (a != b) return false;
  }
  return true;
}

// Searches the flat list of owned components, not the parent hierarchy. That finds nested
// components too, because BuildObject makes the root the owner of each component it creates,
// however deep it lies.
TComponent* FindOwned(const TComponent* Owner, std::string_view Name) {
  for (int i = 0; i < Owner->ComponentCount(); ++i)
    if (SameName(Owner->Components(i)->Name(), Name)) return Owner->Components(i);
  return nullptr;
}

std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

// Lines and columns count from 1. The zero default marks a message without a place in the text,
// which ToString prints without numbers.
struct TPos {
  int Line = 0;
  int Column = 0;
};

class TDiags {
 public:
  explicit TDiags(std::vector<TFormDiagnostic>& Out) : FOut(Out) {}
  // Keeps fifty messages. The next call stores the closing notice in place of its own message and
  // later calls do nothing, so the list ends at 51 entries.
  void Add(const std::string& Definition, TPos Pos, std::string Message) {
    if (FOut.size() > kMaxErrors) return;
    if (FOut.size() == kMaxErrors) {
      FOut.push_back({Definition, Pos.Line, Pos.Column, "too many errors; the rest is not reported"});
      return;
    }
    FOut.push_back({Definition, Pos.Line, Pos.Column, std::move(Message)});
  }
  std::size_t Count() const { return FOut.size(); }

 private:
  std::vector<TFormDiagnostic>& FOut;
};

// ---------------------------------------------------------------------------
// Tokens

enum class TTok : std::uint8_t { Ident, Int, Float, String, Binary, Punct, NewLine, Bad, End };

// Kind decides which of the other fields hold something. Numbers also keep their spelling in Text,
// so that a message can quote them as written.
struct TToken {
  TTok Kind = TTok::End;
  TPos Pos;
  std::string Text;  // identifier, or the punctuation character
  std::int64_t Int = 0;
  double Float = 0;
  UnicodeString Str;
  std::vector<std::uint8_t> Bytes;
};

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void AppendUtf16(UnicodeString& Out, char32_t Cp) {
  if (Cp >= 0x10000) {
    // U+1F600 becomes 0xF600 here; its upper ten bits, 0x3D, give the unit D83D and its lower ten
    // bits, 0x200, give DE00.
    Cp -= 0x10000;
    Out.push_back(static_cast<char16_t>(0xD800 + (Cp >> 10)));
    Out.push_back(static_cast<char16_t>(0xDC00 + (Cp & 0x3FF)));
  } else {
    Out.push_back(static_cast<char16_t>(Cp));
  }
}

// Decodes one UTF-8 sequence at Text[I]; returns its length, 0 when invalid.
std::size_t DecodeUtf8(std::string_view Text, std::size_t I, char32_t& Cp) {
  unsigned char c = static_cast<unsigned char>(Text[I]);
  std::size_t n;
  char32_t min;
  if (c < 0x80) {
    Cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2, Cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, Cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, Cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; the test also keeps the loop below
  // inside Text.
  if (I + n > Text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    unsigned char d = static_cast<unsigned char>(Text[I + k]);
    if ((d & 0xC0) != 0x80) return 0;
    Cp = (Cp << 6) | (d & 0x3F);
  }
  // The minimum for each length refuses overlong forms: the bytes C0 80 decode to 0, which is
  // below the two-byte minimum 0x80. Surrogates and values above U+10FFFF are no characters and
  // fail as well.
  if (Cp < min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) return 0;
  return n;
}

class TLexer {
 public:
  TLexer(std::string_view Text, const std::string& Definition, TDiags& Diags)
      : FText(Text), FDef(Definition), FDiags(Diags) {}

  // Produces line breaks as tokens, because a statement ends with its line, and drops blanks and
  // '#' comments. An error costs only the rest of its line or binary block, so one run can report
  // several. The token list is moved out at the end, so Run works once per lexer.
  std::vector<TToken> Run() {
    while (FI < FText.size()) {
      char c = FText[FI];
      if (c == '\n') {
        Push(TTok::NewLine, Here());
        NextLine();
      } else if (c == ' ' || c == '\t' || c == '\r') {
        Advance();
      } else if (c == '#') {
        SkipToLineEnd();
      } else if (IsIdentStart(c)) {
        TToken t;
        t.Kind = TTok::Ident;
        t.Pos = Here();
        while (FI < FText.size() && IsIdentChar(FText[FI])) t.Text.push_back(Advance());
        FTokens.push_back(std::move(t));
      } else if (IsDigit(c)) {
        Number();
      } else if (c == '"') {
        // This test has to come before the punctuation branch, which accepts '{' too. After 'Name
        // {' the last token is an identifier, so that brace goes on to become punctuation.
        String();
      } else if (c == '{' && !FTokens.empty() && FTokens.back().Kind == TTok::Punct && FTokens.back().Text == "=") {
        // A brace after '=' opens binary data; elsewhere it opens a block.
        Binary();
      } else if (std::string_view("=:.,[](){}<>-+").find(c) != std::string_view::npos) {
        TToken t;
        t.Kind = TTok::Punct;
        t.Pos = Here();
        t.Text.push_back(Advance());
        FTokens.push_back(std::move(t));
      } else {
        char32_t cp = 0;
        if (DecodeUtf8(FText, FI, cp) == 0)
          Fail(Here(), "the text is not valid UTF-8");
        else if (cp < 0x20 || cp == 0x7F)
          Fail(Here(), "unexpected control character");
        else
          Fail(Here(), "unexpected character " + Quote(std::string(FText.substr(FI, CharLength()))));
      }
    }
    // A last line without a line break gets a NewLine token too, so the parser sees each statement
    // ended the same way. The End token after it is what Peek and Next stop at.
    if (FTokens.empty() || FTokens.back().Kind != TTok::NewLine) Push(TTok::NewLine, Here());
    Push(TTok::End, Here());
    return std::move(FTokens);
  }

 private:
  TPos Here() const { return TPos{FLine, FCol}; }

  // Lets a message quote a whole character instead of its first byte. An invalid sequence counts
  // as one byte, so the quoted piece is not empty.
  std::size_t CharLength() const {
    char32_t cp;
    std::size_t n = DecodeUtf8(FText, FI, cp);
    return n ? n : 1;
  }

  // Moves one byte on; columns count characters, so continuation bytes do
  // not count.
  char Advance() {
    char c = FText[FI++];
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) FCol++;
    return c;
  }

  // Moves past a line break to the next line's first column.
  void NextLine() {
    Advance();
    FLine++;
    FCol = 1;
  }

  void Push(TTok Kind, TPos Pos) {
    TToken t;
    t.Kind = Kind;
    t.Pos = Pos;
    FTokens.push_back(std::move(t));
  }

  void SkipToLineEnd() {
    while (FI < FText.size() && FText[FI] != '\n') Advance();
  }

  // Reports a lexical error and drops the rest of the line; the Bad token
  // tells the parser that the statement's error is already reported.
  void Fail(TPos Pos, std::string Message) {
    FDiags.Add(FDef, Pos, std::move(Message));
    Push(TTok::Bad, Pos);
    SkipToLineEnd();
  }

  // Takes the longest run that forms a number, then rejects it if a letter, digit, underscore or
  // dot follows directly. So '12ab' and '1.' are reported whole as malformed, instead of splitting
  // into two tokens that would give a confusing syntax error.
  void Number() {
    TPos pos = Here();
    std::size_t start = FI;
    bool isFloat = false;
    bool hex = false;
    if (FText[FI] == '0' && FI + 1 < FText.size() && (FText[FI + 1] == 'x' || FText[FI + 1] == 'X')) {
      hex = true;
      Advance();
      Advance();
      while (FI < FText.size() && IsHexDigit(FText[FI])) Advance();
    } else {
      while (FI < FText.size() && IsDigit(FText[FI])) Advance();
      if (FI + 1 < FText.size() && FText[FI] == '.' && IsDigit(FText[FI + 1])) {
        isFloat = true;
        Advance();
        while (FI < FText.size() && IsDigit(FText[FI])) Advance();
      }
      if (FI < FText.size() && (FText[FI] == 'e' || FText[FI] == 'E')) {
        std::size_t k = FI + 1;
        if (k < FText.size() && (FText[k] == '+' || FText[k] == '-')) k++;
        // The exponent counts only if a digit follows the optional sign. In '2e' nothing is
        // consumed here, and the leftover 'e' makes the number malformed below.
        if (k < FText.size() && IsDigit(FText[k])) {
          isFloat = true;
          while (FI < k) Advance();
          while (FI < FText.size() && IsDigit(FText[FI])) Advance();
        }
      }
    }
    std::string_view s = FText.substr(start, FI - start);
    // A hexadecimal number of length 2 is a bare '0x' without digits.
    if ((FI < FText.size() && (IsIdentChar(FText[FI]) || FText[FI] == '.')) || (hex && s.size() == 2)) {
      while (FI < FText.size() && (IsIdentChar(FText[FI]) || FText[FI] == '.')) Advance();
      Fail(pos, "malformed number " + Quote(FText.substr(start, FI - start)));
      return;
    }
    TToken t;
    t.Pos = pos;
    if (isFloat) {
      t.Kind = TTok::Float;
      auto r = std::from_chars(s.data(), s.data() + s.size(), t.Float);
      if (r.ec != std::errc()) return Fail(pos, "number out of range " + Quote(s));
    } else {
      t.Kind = TTok::Int;
      std::string_view digits = hex ? s.substr(2) : s;
      // A sign is a token of its own, so the digits alone must fit a signed 64-bit value:
      // 9223372036854775807 is the largest accepted. Hexadecimal digits lose their '0x' first, as
      // from_chars does not take the prefix.
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), t.Int, hex ? 16 : 10);
      if (r.ec != std::errc()) return Fail(pos, "number out of range " + Quote(s));
    }
    t.Text = std::string(s);
    FTokens.push_back(std::move(t));
  }

  // { hexadecimal digit pairs }, with spaces and line breaks between the
  // pairs. An error drops the rest of the data, up to its '}'.
  void Binary() {
    TToken t;
    t.Kind = TTok::Binary;
    t.Pos = Here();
    const TPos open = t.Pos;
    Advance();      // the '{'
    int high = -1;  // the first digit of a pair
    for (;;) {
      if (FI >= FText.size()) {
        FDiags.Add(FDef, open, "the binary data is not closed: '}' is missing");
        Push(TTok::Bad, open);
        return;
      }
      const char c = FText[FI];
      const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
      if (!IsHexDigit(c) && !space && c != '}')
        return BinaryFail(Here(), "binary data holds hexadecimal digits, not " +
                                      Quote(std::string(FText.substr(FI, CharLength()))));
      // A pending first digit must be followed at once by its second: '41 42' is two bytes, while
      // '4 1' is refused. The same test catches an odd digit before the closing brace.
      if (high >= 0 && !IsHexDigit(c)) return BinaryFail(Here(), "hexadecimal digits come in pairs");
      if (c == '}') {
        Advance();
        break;
      }
      if (space) {
        c == '\n' ? NextLine() : static_cast<void>(Advance());
        continue;
      }
      // Setting bit 0x20 turns an upper-case letter into its lower-case form, so 'F' and 'f' both
      // give 15. The pair '4F' then becomes 4 << 4 | 15, which is 79.
      const int v = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      Advance();
      if (high < 0) {
        high = v;
        continue;
      }
      // Tested before the byte is added, so data of exactly the maximum size passes.
      if (t.Bytes.size() == kMaxBinarySize)
        return BinaryFail(open, "the binary data is larger than " + std::to_string(kMaxBinarySize) + " bytes");
      t.Bytes.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
    FTokens.push_back(std::move(t));
  }

  // Recovers at the closing brace rather than at the line end, since the data may span lines and
  // its remaining rows would otherwise be read as statements. Without a '}' the rest of the text
  // is skipped.
  void BinaryFail(TPos Pos, std::string Message) {
    FDiags.Add(FDef, Pos, std::move(Message));
    Push(TTok::Bad, Pos);
    while (FI < FText.size() && FText[FI] != '}') FText[FI] == '\n' ? NextLine() : static_cast<void>(Advance());
    if (FI < FText.size()) Advance();
  }

  void String() {
    TPos pos = Here();
    Advance();
    TToken t;
    t.Kind = TTok::String;
    t.Pos = pos;
    for (;;) {
      // The line break is left in place, so Run still produces its NewLine token and the parser
      // can resume on the next line.
      if (FI >= FText.size() || FText[FI] == '\n') return Fail(pos, "the string is not closed on its line");
      char c = FText[FI];
      if (c == '"') {
        Advance();
        break;
      }
      if (c == '\\') {
        TPos epos = Here();
        Advance();
        if (FI >= FText.size() || FText[FI] == '\n') return Fail(pos, "the string is not closed on its line");
        char e = Advance();
        switch (e) {
          case '\\': t.Str.push_back(u'\\'); break;
          case '"': t.Str.push_back(u'"'); break;
          case 'n': t.Str.push_back(u'\n'); break;
          case 't': t.Str.push_back(u'\t'); break;
          case 'r': t.Str.push_back(u'\r'); break;
          case 'u': {
            // The length is tested once for all four digits, so the loop below may index the text
            // freely. A line break among them fails as a digit that is not hexadecimal.
            if (FI + 4 > FText.size()) return Fail(epos, "\\u takes four hexadecimal digits");
            std::uint32_t v = 0;
            for (int k = 0; k < 4; ++k) {
              char h = FText[FI];
              if (!IsHexDigit(h)) return Fail(epos, "\\u takes four hexadecimal digits");
              v = v * 16 + static_cast<std::uint32_t>(IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
              Advance();
            }
            t.Str.push_back(static_cast<char16_t>(v));
            break;
          }
          default: return Fail(epos, std::string("unknown escape \\") + e);
        }
        continue;
      }
      char32_t cp = 0;
      std::size_t n = DecodeUtf8(FText, FI, cp);
      if (n == 0) return Fail(Here(), "the text is not valid UTF-8");
      if (cp < 0x20 && cp != '\t') return Fail(Here(), "control character in a string (use an escape)");
      for (std::size_t k = 0; k < n; ++k) Advance();
      AppendUtf16(t.Str, cp);
    }
    FTokens.push_back(std::move(t));
  }

  std::string_view FText;
  const std::string& FDef;
  TDiags& FDiags;
  std::vector<TToken> FTokens;
  std::size_t FI = 0;
  int FLine = 1;
  int FCol = 1;
};

// ---------------------------------------------------------------------------
// Syntax tree, with what the check resolves

struct TPropNode;

struct TItemNode {
  TPos Pos;
  std::vector<TPropNode> Props;
  const TClassInfo* Class = nullptr;
};

// The parser fills the fields down to Items and the checker the resolved ones below. The checker
// and the builder keep pointers to these nodes for references they settle later, so the tree must
// not grow or move once the check has begun.
struct TValueNode {
  enum class TKind : std::uint8_t { None, Int, Float, String, Binary, Ident, Set, List, Items };
  TKind Kind = TKind::None;
  TPos Pos;
  std::int64_t Int = 0;
  double Float = 0;
  UnicodeString Str;
  std::vector<std::uint8_t> Bytes;
  std::string Ident;  // may be dotted: Module.Component
  std::vector<TValueNode> Elems;
  std::vector<TItemNode> Items;

  // Resolved: the ordinal value (Integer, Boolean, Enum, Set bits, Color),
  // the float, the lists, the method and the reference.
  std::int64_t Ord = 0;
  double Num = 0;
  std::vector<UnicodeString> Strings;
  std::vector<int> Ints;
  const TMethodInfo* Method = nullptr;
  bool Nil = false;
  std::string RefModule;  // empty: this root
  std::string RefName;    // empty: the root itself
};

// Props runs parallel to Path: after a check without errors, A.B = 5 has two entries, the property
// A and, in A's class, the property B. In a block the last entry is the sub-object that Body
// applies to.
struct TPropNode {
  TPos Pos;
  std::vector<std::pair<std::string, TPos>> Path;
  bool Block = false;
  std::vector<TPropNode> Body;  // a block's statements
  TValueNode Value;
  std::vector<const TPropInfo*> Props;  // resolved, one per path segment
};

// From is meant for an inherited root only, and Class may stay empty for an inherited child, whose
// class comes from the base definition. Info is what the later stages use, not the written Class.
struct TObjectNode {
  TPos Pos;
  bool Inherited = false;
  std::string Name;
  TPos NamePos;
  std::string Class;
  TPos ClassPos;
  std::string From;
  TPos FromPos;
  std::vector<TPropNode> Props;
  std::vector<TObjectNode> Children;
  const TClassInfo* Info = nullptr;  // resolved
};

struct TDefinitionTree {
  std::string Name;
  TObjectNode Root;
  bool Valid = false;  // a root object was read
};

// ---------------------------------------------------------------------------
// Parser

class TParser {
 public:
  TParser(std::vector<TToken> Tokens, const std::string& Definition, TDiags& Diags)
      : FTokens(std::move(Tokens)), FDef(Definition), FDiags(Diags) {}

  // A recursive descent in which a statement takes a line, apart from blocks, lists and items.
  // After an error, parsing goes on where it can, to find more of them. The tree may then lack
  // nodes, which does no harm because ParseText refuses it when messages were added.
  void Run(TDefinitionTree& Tree) {
    SkipNewLines();
    const TToken& t = Peek();
    if (t.Kind == TTok::End) {
      FDiags.Add(FDef, t.Pos, "the definition is empty");
      return;
    }
    if (!IsWord(t, "object") && !IsWord(t, "inherited")) {
      Error(t.Pos, "a definition starts with 'object' or 'inherited'");
      return;
    }
    Tree.Valid = true;
    ParseObject(Tree.Root, true, 0);
    SkipNewLines();
    if (Peek().Kind != TTok::End) Error(Peek().Pos, "text after the end of the root object");
  }

 private:
  // Looking beyond the end yields the last token, which is the lexer's End. The returned reference
  // stays valid while parsing goes on, as the token list does not change after construction.
  const TToken& Peek(std::size_t Ahead = 0) const {
    std::size_t i = std::min(FI + Ahead, FTokens.size() - 1);
    return FTokens[i];
  }
  // Does not move past the End token, so repeated calls there return it again. A loop that
  // consumes tokens therefore has to test for End itself or it would not finish.
  const TToken& Next() {
    const TToken& t = FTokens[FI];
    if (FI + 1 < FTokens.size()) FI++;
    return t;
  }
  static bool IsWord(const TToken& t, std::string_view w) { return t.Kind == TTok::Ident && t.Text == w; }
  static bool IsPunct(const TToken& t, char c) { return t.Kind == TTok::Punct && t.Text[0] == c; }
  static bool IsLineEnd(const TToken& t) { return t.Kind == TTok::NewLine || t.Kind == TTok::End; }
  bool AtLineEnd() const { return IsLineEnd(Peek()); }
  void SkipNewLines() {
    while (Peek().Kind == TTok::NewLine) Next();
  }
  void SkipLine() {
    while (!AtLineEnd()) Next();
    if (Peek().Kind == TTok::NewLine) Next();
  }
  // A keyword statement: the word alone on its line.
  bool IsKeywordLine(std::string_view w) const { return IsWord(Peek(), w) && IsLineEnd(Peek(1)); }

  // Reports a syntax error at Pos unless the lexer already reported one on
  // this line, and skips the rest of the line.
  void Error(TPos Pos, std::string Message) {
    bool reported = false;
    for (std::size_t i = FI; i < FTokens.size() && !IsLineEnd(FTokens[i]); ++i)
      if (FTokens[i].Kind == TTok::Bad) reported = true;
    if (Peek().Kind == TTok::Bad) reported = true;
    if (!reported) FDiags.Add(FDef, Pos, std::move(Message));
    SkipLine();
  }

  // The line is consumed on success and on failure alike, so the caller stands at the start of the
  // next line in both cases and must not skip another.
  bool ExpectLineEnd(const char* What) {
    if (AtLineEnd()) {
      if (Peek().Kind == TTok::NewLine) Next();
      return true;
    }
    Error(Peek().Pos, std::string("unexpected ") + Describe(Peek()) + " after " + What);
    return false;
  }

  static std::string Describe(const TToken& t) {
    switch (t.Kind) {
      case TTok::Ident: return Quote(t.Text);
      case TTok::Punct: return Quote(t.Text);
      case TTok::Int:
      case TTok::Float: return "number " + Quote(t.Text);
      case TTok::String: return "string";
      case TTok::Binary: return "binary data";
      case TTok::NewLine: return "end of line";
      case TTok::End: return "end of text";
      case TTok::Bad: return "error";
    }
    return "?";
  }

  // The message is given once per definition; further structures that are too deep are refused
  // without one.
  bool TooDeep(int Depth, TPos Pos) {
    if (Depth < kMaxNesting) return false;
    if (!FDeepReported) FDiags.Add(FDef, Pos, "nested more than " + std::to_string(kMaxNesting) + " levels deep");
    FDeepReported = true;
    return true;
  }

  // Expects to stand on the 'object' or 'inherited' word. Reads the header, then properties and
  // child objects until an 'end' alone on its line. A header with an error still has its body
  // parsed, so that the errors inside it are reported too.
  void ParseObject(TObjectNode& N, bool Root, int Depth) {
    const TToken& kw = Next();
    N.Pos = kw.Pos;
    N.Inherited = kw.Text == "inherited";
    ParseHeader(N, Root);
    bool seenChild = false;
    for (;;) {
      SkipNewLines();
      const TToken& t = Peek();
      if (t.Kind == TTok::End) {
        // At the end of the text each enclosing object arrives here in turn. The flag lets only
        // the innermost one complain, and it stays silent if an unclosed block, list or item was
        // already reported.
        if (!FUnclosedReported)
          FDiags.Add(FDef, N.Pos,
                     "'" + std::string(N.Inherited ? "inherited " : "object ") + N.Name +
                         "' is not closed: 'end' is missing");
        FUnclosedReported = true;
        return;
      }
      if (IsKeywordLine("end")) {
        Next();
        ExpectLineEnd("'end'");
        return;
      }
      // The word opens an object only when a name follows. A line such as 'object = 1' is read as
      // a property of that name.
      if ((IsWord(t, "object") || IsWord(t, "inherited")) && Peek(1).Kind == TTok::Ident) {
        if (TooDeep(Depth + 1, t.Pos)) {
          SkipBlock();
          continue;
        }
        // The child is parsed in place. The reference to it stays valid, as the recursion adds to
        // the child's own vectors and not to this one.
        N.Children.emplace_back();
        ParseObject(N.Children.back(), false, Depth + 1);
        seenChild = true;
        continue;
      }
      if (t.Kind != TTok::Ident) {
        Error(t.Pos, "a property, 'object', 'inherited' or 'end' expected, not " + Describe(t));
        continue;
      }
      if (seenChild) {
        // The builder applies an object's properties before it makes the children, so the text has
        // to keep that order. The misplaced property is still parsed, into a list that is thrown
        // away, to consume its lines and check its syntax.
        std::vector<TPropNode> dropped;
        FDiags.Add(FDef, t.Pos, "properties come before the child objects");
        ParseProp(dropped, Depth + 1, true);
        continue;
      }
      ParseProp(N.Props, Depth + 1, false);
    }
  }

  // Skips an object nested too deeply, to its matching end.
  void SkipBlock() {
    int level = 0;
    while (Peek().Kind != TTok::End) {
      if ((IsWord(Peek(), "object") || IsWord(Peek(), "inherited")) && Peek(1).Kind == TTok::Ident) level++;
      if (IsKeywordLine("end") && --level == 0) {
        SkipLine();
        return;
      }
      SkipLine();
    }
  }

  // A root and each new object must name their class; only an inherited child may leave it out.
  // 'from' belongs to an inherited root. On an error the line is dropped and the node keeps what
  // was read up to there.
  void ParseHeader(TObjectNode& N, bool Root) {
    const char* what = N.Inherited ? "'inherited Name'" : "'object Name: Class'";
    if (Peek().Kind != TTok::Ident) {
      Error(Peek().Pos, "a component name expected after '" + std::string(N.Inherited ? "inherited" : "object") + "'");
      return;
    }
    const TToken& name = Next();
    N.Name = name.Text;
    N.NamePos = name.Pos;
    if (IsPunct(Peek(), ':')) {
      Next();
      if (Peek().Kind != TTok::Ident) {
        Error(Peek().Pos, "a class name expected after ':'");
        return;
      }
      const TToken& cls = Next();
      N.Class = cls.Text;
      N.ClassPos = cls.Pos;
    } else if (!N.Inherited || Root) {
      Error(Peek().Pos, "':' and the class name expected after " + Quote(N.Name));
      return;
    }
    if (IsWord(Peek(), "from")) {
      TPos pos = Next().Pos;
      if (!(Root && N.Inherited)) {
        Error(pos, "only an inherited root names a base definition with 'from'");
        return;
      }
      if (Peek().Kind != TTok::Ident) {
        Error(Peek().Pos, "the name of the base definition expected after 'from'");
        return;
      }
      const TToken& base = Next();
      N.From = base.Text;
      N.FromPos = base.Pos;
    }
    if (!ExpectLineEnd(what)) return;
    // The line is already consumed here, so the message is added directly; Error would skip the
    // following line as well.
    if (Root && N.Inherited && N.From.empty())
      FDiags.Add(FDef, N.Pos, "an inherited root names its base: 'inherited Name: Class from Base'");
  }

  // Path = value, Path = < items >, or Path { statements }.
  void ParseProp(std::vector<TPropNode>& Out, int Depth, bool Dropped) {
    // The property is collected in a local node and stored only at the end, so one with a syntax
    // error leaves nothing in Out.
    TPropNode p;
    const TToken& first = Next();
    p.Pos = first.Pos;
    p.Path.emplace_back(first.Text, first.Pos);
    while (IsPunct(Peek(), '.')) {
      Next();
      if (Peek().Kind != TTok::Ident) return Error(Peek().Pos, "a property name expected after '.'");
      const TToken& seg = Next();
      p.Path.emplace_back(seg.Text, seg.Pos);
    }
    if (IsPunct(Peek(), '{')) {
      TPos open = Next().Pos;
      if (!ExpectLineEnd("'{'")) return;
      p.Block = true;
      if (TooDeep(Depth, open)) return;
      for (;;) {
        SkipNewLines();
        const TToken& t = Peek();
        // An 'end' inside a block means that its '}' is missing. The word is not consumed, so it
        // still closes the enclosing object or item.
        if (t.Kind == TTok::End || IsKeywordLine("end")) {
          FDiags.Add(FDef, open, "'{' is not closed: '}' is missing");
          FUnclosedReported = true;
          return;
        }
        if (IsPunct(t, '}')) {
          Next();
          ExpectLineEnd("'}'");
          break;
        }
        if (t.Kind != TTok::Ident) {
          Error(t.Pos, "a property or '}' expected, not " + Describe(t));
          continue;
        }
        ParseProp(p.Body, Depth + 1, Dropped);
      }
    } else {
      if (!IsPunct(Peek(), '=')) return Error(Peek().Pos, "'=' or '{' expected after the property name");
      Next();
      if (!ParseValue(p.Value, Depth)) return;
      // A collection has already consumed the line end after its '>', so expecting another would
      // fail on the next statement.
      if (p.Value.Kind != TValueNode::TKind::Items && !ExpectLineEnd("the value")) return;
    }
    if (!Dropped) Out.push_back(std::move(p));
  }

  bool ParseScalar(TValueNode& V) {
    const TToken& t = Peek();
    V.Pos = t.Pos;
    if (IsPunct(t, '-') || IsPunct(t, '+')) {
      bool neg = t.Text[0] == '-';
      Next();
      const TToken& n = Peek();
      if (n.Kind == TTok::Int) {
        V.Kind = TValueNode::TKind::Int;
        // The lexer's integers are not negative, so changing the sign cannot overflow.
        V.Int = neg ? -Next().Int : Next().Int;
        return true;
      }
      if (n.Kind == TTok::Float) {
        V.Kind = TValueNode::TKind::Float;
        V.Float = neg ? -Next().Float : Next().Float;
        return true;
      }
      Error(n.Pos, "a number expected after the sign");
      return false;
    }
    switch (t.Kind) {
      case TTok::Int:
        V.Kind = TValueNode::TKind::Int;
        V.Int = Next().Int;
        return true;
      case TTok::Float:
        V.Kind = TValueNode::TKind::Float;
        V.Float = Next().Float;
        return true;
      case TTok::String:
        V.Kind = TValueNode::TKind::String;
        V.Str = Next().Str;
        return true;
      case TTok::Binary:
        V.Kind = TValueNode::TKind::Binary;
        V.Bytes = Next().Bytes;
        return true;
      case TTok::Ident: {
        V.Kind = TValueNode::TKind::Ident;
        V.Ident = Next().Text;
        // Joins any number of segments into one dotted name. CheckValue decides how many the
        // property allows: one for an enumeration member, at most two for a component.
        while (IsPunct(Peek(), '.')) {
          Next();
          if (Peek().Kind != TTok::Ident) {
            Error(Peek().Pos, "a name expected after '.'");
            return false;
          }
          V.Ident += "." + Next().Text;
        }
        return true;
      }
      default: Error(t.Pos, "a value expected, not " + Describe(t)); return false;
    }
  }

  // The elements of [ ... ] or ( ... ), separated by commas or line breaks.
  bool ParseElements(TValueNode& V, char Close, bool IdentsOnly) {
    // A comma before the closing bracket or a line break is allowed, so '(1, 2,)' has two
    // elements. Two commas in a row fail, as the second is no value. An 'end' alone on its line
    // shows that the bracket was forgotten and is left for the enclosing object.
    TPos open = Next().Pos;
    for (;;) {
      SkipNewLines();
      const TToken& t = Peek();
      if (IsPunct(t, Close)) {
        Next();
        return true;
      }
      if (t.Kind == TTok::End || IsKeywordLine("end")) {
        FDiags.Add(FDef, open, std::string("'") + (Close == ']' ? '[' : '(') + "' is not closed");
        FUnclosedReported = true;
        return false;
      }
      TValueNode e;
      if (IdentsOnly && t.Kind != TTok::Ident) {
        Error(t.Pos, "a member name expected in the set, not " + Describe(t));
        return false;
      }
      if (!ParseScalar(e)) return false;
      V.Elems.push_back(std::move(e));
      if (IsPunct(Peek(), ',')) {
        Next();
      } else if (!IsPunct(Peek(), Close) && Peek().Kind != TTok::NewLine) {
        Error(Peek().Pos, std::string("',' or '") + Close + "' expected, not " + Describe(Peek()));
        return false;
      }
    }
  }

  // Chooses the form by the first token: a set, a list, a collection or a single value. Only the
  // collection form consumes its final line end; the others leave that to ParseProp.
  bool ParseValue(TValueNode& V, int Depth) {
    const TToken& t = Peek();
    V.Pos = t.Pos;
    if (IsPunct(t, '[')) {
      V.Kind = TValueNode::TKind::Set;
      return ParseElements(V, ']', true);
    }
    if (IsPunct(t, '(')) {
      V.Kind = TValueNode::TKind::List;
      return ParseElements(V, ')', false);
    }
    if (IsPunct(t, '<')) {
      V.Kind = TValueNode::TKind::Items;
      TPos open = Next().Pos;
      if (IsPunct(Peek(), '>')) {
        Next();
        return ExpectLineEnd("'<>'");
      }
      if (!ExpectLineEnd("'<'")) return false;
      if (TooDeep(Depth, open)) return false;
      for (;;) {
        SkipNewLines();
        const TToken& k = Peek();
        if (k.Kind == TTok::End || IsKeywordLine("end")) {
          FDiags.Add(FDef, open, "'<' is not closed: '>' is missing");
          FUnclosedReported = true;
          return false;
        }
        if (IsPunct(k, '>')) {
          Next();
          return ExpectLineEnd("'>'");
        }
        if (!IsKeywordLine("item")) {
          Error(k.Pos, "'item' or '>' expected, not " + Describe(k));
          continue;
        }
        TItemNode item;
        // IsKeywordLine has already seen that a line end follows the word, so both tokens can be
        // taken without a test.
        item.Pos = Next().Pos;
        Next();  // the line end
        for (;;) {
          SkipNewLines();
          const TToken& s = Peek();
          if (s.Kind == TTok::End) {
            FDiags.Add(FDef, item.Pos, "'item' is not closed: 'end' is missing");
            FUnclosedReported = true;
            return false;
          }
          if (IsKeywordLine("end")) {
            Next();
            Next();
            break;
          }
          if (s.Kind != TTok::Ident) {
            Error(s.Pos, "a property or 'end' expected in the item, not " + Describe(s));
            continue;
          }
          ParseProp(item.Props, Depth + 1, false);
        }
        V.Items.push_back(std::move(item));
      }
    }
    return ParseScalar(V);
  }

  std::vector<TToken> FTokens;
  std::size_t FI = 0;
  const std::string& FDef;
  TDiags& FDiags;
  bool FUnclosedReported = false;
  bool FDeepReported = false;
};

// Reads a text into a tree; false when it has errors.
bool ParseText(std::string_view Text, TDefinitionTree& Tree, TDiags& Diags) {
  // Comparing the count before and after makes the answer cover lexical and syntax errors alike.
  // The lexer finishes before the parser starts, so its messages come first in the list.
  std::size_t before = Diags.Count();
  if (Text.size() > kMaxTextSize) {
    Diags.Add(Tree.Name, TPos{}, "the definition is larger than " + std::to_string(kMaxTextSize) + " bytes");
    return false;
  }
  TLexer lexer(Text, Tree.Name, Diags);
  TParser parser(lexer.Run(), Tree.Name, Diags);
  parser.Run(Tree);
  return Diags.Count() == before && Tree.Valid;
}

// ---------------------------------------------------------------------------
// Definition tables and global modules

std::vector<const TFormDefinitionTable*>& DefinitionTables() {
  // A static inside the function is made on first use, so tables can be registered from the
  // initialisers of other static objects, whatever order those run in.
  static std::vector<const TFormDefinitionTable*> tables;
  return tables;
}

// Keeps the global module list free of freed modules: every module asks
// this component to be told when it goes.
class TModuleTracker : public TComponent {
 public:
  TModuleTracker() : TComponent(nullptr) {}
  std::vector<TComponent*> Modules;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation == TOperation::opRemove)
      Modules.erase(std::remove(Modules.begin(), Modules.end(), AComponent), Modules.end());
  }
};

// Returns a reference to the pointer, so RegisterGlobalModule can create the tracker through it
// and DoneGlobalModules can set it back to null.
TModuleTracker*& Tracker() {
  static TModuleTracker* tracker = nullptr;
  return tracker;
}

// ---------------------------------------------------------------------------
// The check: everything that can be known before anything is built.

// A component as the check knows it.
struct TSymbol {
  // Null when the class is unknown or cannot be created. The name is still recorded, so references
  // to it do not bring a second, misleading error.
  const TClassInfo* Class = nullptr;
  std::string Parent;  // lower-case name of the enclosing component; "" is the root
  // False for components the root owned before loading. Their place is not looked up, so the
  // parent comparison is left out for them.
  bool ParentKnown = true;
};

using TChain = std::vector<std::unique_ptr<TDefinitionTree>>;

class TChecker {
 public:
  TChecker(TDiags& Diags, TComponent* Root, bool CheckModules)
      : FDiags(Diags), FRoot(Root), FCheckModules(CheckModules) {}

  // Starts with the names the root already owns, then takes the definitions base first, so a
  // derived one sees the components of its bases. FSymbols and FRootNames grow along the chain,
  // while FTouched and FRefs cover one definition. References are checked last, so a property may
  // name a component that is declared further down.
  void Run(TChain& Chain) {
    if (!CheckRootClasses(Chain)) return;
    if (FRoot)
      for (int i = 0; i < FRoot->ComponentCount(); ++i) {
        TComponent* c = FRoot->Components(i);
        const UnicodeString& u = c->Name();
        // Identifiers in the text are ASCII, so no definition could refer to a name with other
        // characters, and narrowing it would garble it.
        if (u.empty() || std::any_of(u.begin(), u.end(), [](char16_t ch) { return ch >= 0x80; })) continue;
        std::string name(u.begin(), u.end());
        FSymbols[Lower(name)] = TSymbol{ClassInfoOf(c), "", false};
      }
    for (auto& def : Chain) {
      FDef = def->Name;
      FTouched.clear();
      FRefs.clear();
      // The roots of a chain all stand for the same object. If the base calls it Base and the
      // derived definition Main, both names mean the root from then on.
      FRootNames.insert(Lower(def->Root.Name));
      std::unordered_set<std::string> seen;
      CheckProps(def->Root.Info, def->Root.Props, "", seen);
      CheckChildren(def->Root.Children, "");
      CheckRefs();
    }
  }

 private:
  void Error(TPos Pos, std::string Message) { FDiags.Add(FDef, Pos, std::move(Message)); }

  // Requires each root class to derive from the one before it in the chain, and the actual object
  // to fit the last one. Run stops if this fails, because the checks after it need the root
  // classes.
  bool CheckRootClasses(TChain& Chain) {
    bool ok = true;
    const TClassInfo* base = nullptr;
    std::string baseDef;
    for (auto& def : Chain) {
      FDef = def->Name;
      TObjectNode& r = def->Root;
      r.Info = FindClassInfo(r.Class);
      if (!r.Info) {
        Error(r.ClassPos, "unknown class " + Quote(r.Class));
        ok = false;
      } else if (!r.Info->IsComponent()) {
        Error(r.ClassPos, Quote(r.Class) + " is not a component class");
        ok = false;
      } else if (base && !r.Info->InheritsFrom(base)) {
        Error(r.ClassPos, Quote(r.Class) + " does not derive from " + Quote(base->Name()) +
                              ", the root class of definition " + Quote(baseDef));
        ok = false;
      }
      // After an unknown class the previous known one stays the yardstick, so the mistake is not
      // reported again for the next definition.
      if (r.Info) base = r.Info;
      baseDef = def->Name;
    }
    if (!ok) return false;
    const TObjectNode& last = Chain.back()->Root;
    FMethodClass = last.Info;
    if (FRoot) {
      const TClassInfo* actual = ClassInfoOf(FRoot);
      if (!actual) {
        Error(TPos{}, "the class of the root object (" + TypeDisplayName(typeid(*FRoot)) + ") is not registered");
        return false;
      }
      if (!actual->InheritsFrom(last.Info)) {
        Error(last.ClassPos, "the root object is a " + actual->Name() + ", not a " + last.Info->Name());
        return false;
      }
      // Methods and fields are looked up in the class of the real object, which may declare more
      // than the class named in the text. Without an object, the last definition's class has to
      // do.
      FMethodClass = actual;
    }
    FRootClass = FMethodClass;
    return true;
  }

  // Parent is the lower-case key of the enclosing component, empty for the root. An error in one
  // component does not stop its siblings or its children from being checked; only its properties
  // are left out when its class is unknown.
  void CheckChildren(std::vector<TObjectNode>& Children, const std::string& Parent) {
    for (TObjectNode& n : Children) {
      std::string key = Lower(n.Name);
      const TClassInfo* cls = nullptr;
      bool known = true;
      if (!n.Inherited) {
        cls = FindClassInfo(n.Class);
        if (!cls) {
          Error(n.ClassPos, "unknown class " + Quote(n.Class));
          known = false;
        } else if (!cls->Factory()) {
          Error(n.ClassPos, "class " + Quote(n.Class) + " cannot be created (not a component, or abstract)");
          cls = nullptr;
          known = false;
        }
        // Names must be unique in the whole form, not only within a parent, as all components
        // belong to the root. The names of the root itself are taken too.
        if (FSymbols.count(key) || FRootNames.count(key)) {
          Error(n.NamePos, "a component named " + Quote(n.Name) + " already exists");
        } else {
          FSymbols[key] = TSymbol{cls, Parent, true};
          if (cls) CheckField(n, cls);
        }
      } else {
        auto it = FSymbols.find(key);
        if (it == FSymbols.end()) {
          Error(n.NamePos, "there is no inherited component named " + Quote(n.Name));
          known = false;
        } else {
          // The base definition decides the class. A class written in the text may only repeat it;
          // even a descendant is refused, as the component already exists with its own class.
          cls = it->second.Class;
          if (!n.Class.empty()) {
            const TClassInfo* named = FindClassInfo(n.Class);
            if (!named) {
              Error(n.ClassPos, "unknown class " + Quote(n.Class));
            } else if (cls && named != cls) {
              Error(n.ClassPos, Quote(n.Name) + " is a " + cls->Name() + ", not a " + named->Name());
            }
          }
          // An inherited entry has to sit under the same parent as in its base, since the builder
          // does not move existing components.
          if (it->second.ParentKnown && it->second.Parent != Parent)
            Error(n.NamePos,
                  Quote(n.Name) + " lies " +
                      (it->second.Parent.empty() ? std::string("at the top level") : "in " + Quote(it->second.Parent)) +
                      " in its base definition");
          if (!cls) {
            Error(n.NamePos, "the class of component " + Quote(n.Name) + " is not registered");
            known = false;
          }
        }
      }
      // Counts per definition: each definition of the chain may adjust the same inherited
      // component, but only in one place.
      if (!FTouched.insert(key).second) Error(n.NamePos, Quote(n.Name) + " appears twice in this definition");
      n.Info = cls;
      if (known && cls) {
        std::unordered_set<std::string> seen;
        CheckProps(cls, n.Props, "", seen);
      }
      CheckChildren(n.Children, key);
    }
  }

  // If the root class has a field of the component's name, the builder will store the component in
  // it, so a mismatch is found here before anything is made. Having no such field is no error. If
  // the field's class is not registered, the decision falls to Accepts during the build.
  void CheckField(const TObjectNode& N, const TClassInfo* Cls) {
    const TFieldInfo* f = FMethodClass->FindField(N.Name);
    if (!f) return;
    const TClassInfo* fieldClass = FindClassInfo(*f->Type);
    if (fieldClass && !Cls->InheritsFrom(fieldClass))
      Error(N.ClassPos, "field " + Quote(f->Name) + " of " + FMethodClass->Name() + " holds a " + fieldClass->Name() +
                            ", and " + Quote(N.Class) + " is not one");
  }

  // Follows each path from class to class and records the property found at each step. For A.B =
  // 5, A must be a sub-object; its class is then searched for B, whose kind decides how the value
  // is checked. In a block the last segment must be a sub-object too.
  void CheckProps(const TClassInfo* Cls, std::vector<TPropNode>& Props, const std::string& Prefix,
                  std::unordered_set<std::string>& Seen) {
    for (TPropNode& p : Props) {
      const TClassInfo* cls = Cls;
      std::string shown = Prefix;
      bool ok = true;
      for (std::size_t i = 0; i < p.Path.size(); ++i) {
        const auto& [name, pos] = p.Path[i];
        const TPropInfo* prop = cls->FindProperty(name);
        if (!prop) {
          Error(pos, "class " + cls->Name() + " has no property " + Quote(name));
          ok = false;
          break;
        }
        p.Props.push_back(prop);
        shown += (i ? "." : "") + name;
        bool needObject = i + 1 < p.Path.size() || p.Block;
        if (!needObject) break;
        if (prop->Kind != TPropKind::Object) {
          Error(pos, Quote(name) + " is a " + std::string(PropKindName(prop->Kind)) +
                         " property, not a sub-object with properties");
          ok = false;
          break;
        }
        cls = FindClassInfo(*prop->Type);
        if (!cls) {
          Error(pos,
                "the class of sub-object " + Quote(name) + " (" + TypeDisplayName(*prop->Type) + ") is not registered");
          ok = false;
          break;
        }
      }
      if (!ok) continue;
      if (p.Block) {
        CheckProps(cls, p.Body, shown + ".", Seen);
        continue;
      }
      // The key is the full path with its block prefix, so A.B = 1 and a B = 2 inside A { } both
      // give 'a.b' and the second is refused. Blocks themselves may be repeated.
      if (!Seen.insert(Lower(shown)).second) {
        Error(p.Pos, "property " + Quote(shown) + " is set twice");
        continue;
      }
      CheckValue(*p.Props.back(), p.Path.back().first, p.Value);
    }
  }

  void ValueError(const TValueNode& V, const std::string& Prop, const char* Wanted) {
    Error(V.Pos, "property " + Quote(Prop) + " takes " + Wanted);
  }

  bool IdentIs(const TValueNode& V, std::string_view W) {
    return V.Kind == TValueNode::TKind::Ident && SameIdent(V.Ident, W);
  }

  // Checks the value against the property's kind and stores the converted result in the node. The
  // builder reads those resolved fields without testing them, so a kind that is added needs its
  // case here and in SetValue.
  void CheckValue(const TPropInfo& P, const std::string& Name, TValueNode& V) {
    using K = TValueNode::TKind;
    switch (P.Kind) {
      case TPropKind::Integer:
        if (V.Kind != K::Int) return ValueError(V, Name, "an integer");
        if (V.Int < P.Min || V.Int > P.Max)
          return Error(V.Pos, "value " + std::to_string(V.Int) + " is out of the range " + std::to_string(P.Min) +
                                  ".." + std::to_string(P.Max) + " of property " + Quote(Name));
        V.Ord = V.Int;
        return;
      case TPropKind::Boolean:
        if (IdentIs(V, "true"))
          V.Ord = 1;
        else if (IdentIs(V, "false"))
          V.Ord = 0;
        else
          ValueError(V, Name, "true or false");
        return;
      case TPropKind::Float:
        if (V.Kind == K::Float)
          V.Num = V.Float;
        else if (V.Kind == K::Int)
          V.Num = static_cast<double>(V.Int);
        else
          ValueError(V, Name, "a number");
        return;
      case TPropKind::String:
        if (V.Kind != K::String) return ValueError(V, Name, "a string in double quotes");
        return;
      case TPropKind::Enum: {
        const TEnumInfo* e = FindEnumInfo(*P.Type);
        if (!e)
          return Error(V.Pos, "the enumeration of property " + Quote(Name) + " (" + TypeDisplayName(*P.Type) +
                                  ") is not registered");
        if (V.Kind != K::Ident || V.Ident.find('.') != std::string::npos)
          return ValueError(V, Name, ("a member of " + e->Name).c_str());
        if (!e->FindMember(V.Ident, V.Ord)) Error(V.Pos, Quote(V.Ident) + " is not a member of " + e->Name);
        return;
      }
      case TPropKind::Set: {
        const TEnumInfo* e = FindEnumInfo(*P.Type);
        if (!e)
          return Error(V.Pos, "the enumeration of set property " + Quote(Name) + " (" + TypeDisplayName(*P.Type) +
                                  ") is not registered");
        if (V.Kind != K::Set) return ValueError(V, Name, ("a set of " + e->Name + " members: [a, b]").c_str());
        std::uint64_t bits = 0;
        for (const TValueNode& m : V.Elems) {
          std::int64_t v = 0;
          if (!e->FindMember(m.Ident, v)) {
            Error(m.Pos, Quote(m.Ident) + " is not a member of " + e->Name);
            // The remaining members are still checked, so that each wrong name gets its own
            // message.
            continue;
          }
          if (v < 0 || v >= P.Width) {
            Error(m.Pos,
                  Quote(m.Ident) + " does not fit the " + std::to_string(P.Width) + " bits of set " + Quote(Name));
            continue;
          }
          // Members with the values 0 and 3 give 1 | 8, which is 9; naming one twice changes
          // nothing. With a width of 8 the largest member value is 7.
          bits |= std::uint64_t{1} << v;
        }
        V.Ord = static_cast<std::int64_t>(bits);
        return;
      }
      case TPropKind::Color: {
        if (V.Kind == K::Int) {
          // Accepts both the signed and the unsigned way of writing 32 bits and brings them to one
          // form: -1 and 0xFFFFFFFF both become 4294967295.
          if (V.Int < INT32_MIN || V.Int > static_cast<std::int64_t>(UINT32_MAX))
            return Error(V.Pos, "colour value " + std::to_string(V.Int) + " does not fit 32 bits");
          V.Ord = static_cast<std::int64_t>(static_cast<std::uint32_t>(V.Int));
          return;
        }
        std::int32_t c = 0;
        if (V.Kind == K::Ident && FindColorConstant(V.Ident, c)) {
          V.Ord = static_cast<std::int64_t>(static_cast<std::uint32_t>(c));
          return;
        }
        if (V.Kind == K::Ident) return Error(V.Pos, "unknown colour " + Quote(V.Ident));
        return ValueError(V, Name, "a colour: a number or a colour name");
      }
      case TPropKind::Component: {
        if (IdentIs(V, "nil")) {
          V.Nil = true;
          return;
        }
        if (V.Kind != K::Ident) return ValueError(V, Name, "a component name, Module.Component or nil");
        std::size_t dot = V.Ident.find('.');
        if (dot == std::string::npos) {
          V.RefName = V.Ident;
        } else if (V.Ident.find('.', dot + 1) != std::string::npos) {
          return ValueError(V, Name, "a component name, Module.Component or nil");
        } else {
          V.RefModule = V.Ident.substr(0, dot);
          V.RefName = V.Ident.substr(dot + 1);
        }
        // The target may be declared later in the text, so only the reference is noted here and
        // CheckRefs looks it up when the whole definition has been read.
        FRefs.push_back({&V, &P, Name});
        return;
      }
      case TPropKind::Object:
        return Error(V.Pos, Quote(Name) + " is a sub-object: set its properties (" + Name + ".Name = ...) or use a " +
                                "block (" + Name + " { ... })");
      case TPropKind::Collection: {
        if (V.Kind != K::Items) return ValueError(V, Name, "a collection: < item ... end >");
        const TClassInfo* cls = FindClassInfo(*P.Type);
        if (!cls)
          return Error(V.Pos, "the item class of collection " + Quote(Name) + " (" + TypeDisplayName(*P.Type) +
                                  ") is not registered");
        for (TItemNode& item : V.Items) {
          item.Class = cls;
          // Each item has its own set, so that several items can set the same property.
          std::unordered_set<std::string> seen;
          CheckProps(cls, item.Props, "", seen);
        }
        return;
      }
      case TPropKind::Strings:
        if (V.Kind != K::List) return ValueError(V, Name, "a list of strings: (\"a\", \"b\")");
        for (const TValueNode& e : V.Elems) {
          if (e.Kind != K::String) return ValueError(e, Name, "a list of strings: (\"a\", \"b\")");
          V.Strings.push_back(e.Str);
        }
        return;
      case TPropKind::Event: {
        if (IdentIs(V, "nil")) {
          V.Nil = true;
          return;
        }
        if (V.Kind != K::Ident || V.Ident.find('.') != std::string::npos)
          return ValueError(V, Name, "the name of a method of the form, or nil");
        const TMethodInfo* m = FMethodClass->FindMethod(V.Ident);
        if (!m) return Error(V.Pos, FMethodClass->Name() + " has no method " + Quote(V.Ident));
        // The types have to be identical, with no conversion between event signatures, because the
        // method is later bound to the event by this information alone.
        if (*m->Signature != *P.Type)
          return Error(V.Pos, "method " + Quote(V.Ident) + " is " + TypeDisplayName(*m->Signature) + ", but event " +
                                  Quote(Name) + " takes " + TypeDisplayName(*P.Type));
        V.Method = m;
        return;
      }
      case TPropKind::Binary:
        if (V.Kind != K::Binary) return ValueError(V, Name, "binary data: { hexadecimal digit pairs }");
        return;
      case TPropKind::Ints: {
        std::string wanted = "a list of " + std::to_string(P.Width) + " integers";
        // The exact count matters: SetValue passes only a pointer to the integers, so nothing
        // after this point could notice a short list.
        if (V.Kind != K::List || static_cast<int>(V.Elems.size()) != P.Width)
          return ValueError(V, Name, wanted.c_str());
        for (const TValueNode& e : V.Elems) {
          if (e.Kind != K::Int || e.Int < INT32_MIN || e.Int > INT32_MAX) return ValueError(e, Name, wanted.c_str());
          V.Ints.push_back(static_cast<int>(e.Int));
        }
        return;
      }
    }
  }

  // Components of this form do not exist yet, so they are compared by registered class; those of
  // another module are live and are asked through Accepts. If the property's class is not
  // registered, the builder's own Accepts test decides.
  void CheckRefs() {
    for (const TRef& r : FRefs) {
      const TValueNode& v = *r.Value;
      if (v.RefModule.empty() || FRootNames.count(Lower(v.RefModule))) {
        const TClassInfo* cls = nullptr;
        if (FRootNames.count(Lower(v.RefName))) {
          cls = FRootClass;
        } else {
          auto it = FSymbols.find(Lower(v.RefName));
          if (it == FSymbols.end()) {
            Error(v.Pos, "no component named " + Quote(v.RefName));
            continue;
          }
          cls = it->second.Class;
        }
        const TClassInfo* wanted = FindClassInfo(*r.Prop->Type);
        if (cls && wanted && !cls->InheritsFrom(wanted))
          Error(v.Pos, Quote(v.Ident) + " is a " + cls->Name() + ", but property " + Quote(r.Name) + " takes a " +
                           wanted->Name());
        continue;
      }
      // Without a root object only the definition itself is being checked, and which modules are
      // loaded says nothing about that.
      if (!FCheckModules) continue;
      TComponent* m = FindGlobalModule(v.RefModule);
      if (!m) {
        Error(v.Pos, "no loaded module named " + Quote(v.RefModule));
        continue;
      }
      TComponent* c = FindOwned(m, v.RefName);
      if (!c) {
        Error(v.Pos, "module " + Quote(v.RefModule) + " has no component named " + Quote(v.RefName));
        continue;
      }
      // Uses the property's own test on the live component, which works even if its class is not
      // registered.
      if (!r.Prop->Accepts(c))
        Error(v.Pos, Quote(v.Ident) + " does not fit property " + Quote(r.Name) + " (it takes a " +
                         TypeDisplayName(*r.Prop->Type) + ")");
    }
  }

  struct TRef {
    TValueNode* Value;
    const TPropInfo* Prop;
    std::string Name;
  };

  TDiags& FDiags;
  TComponent* FRoot;
  bool FCheckModules;
  std::string FDef;
  const TClassInfo* FMethodClass = nullptr;
  const TClassInfo* FRootClass = nullptr;
  std::unordered_map<std::string, TSymbol> FSymbols;
  std::unordered_set<std::string> FRootNames;
  std::unordered_set<std::string> FTouched;
  std::vector<TRef> FRefs;
};

// ---------------------------------------------------------------------------
// Building

struct TBuildFailure {
  TPos Pos;
  std::string Message;
};

class TBuilder {
 public:
  TBuilder(TComponent* Root) : FRoot(Root) {}

  // Builds the checked chain; on failure undoes what it made and reports.
  bool Run(const TChain& Chain, TDiags& Diags) {
    // The old name and loading state are kept for Undo. The definitions are then applied in turn
    // to the same root, which ends up with the name given by the last one.
    FOldName = FRoot->Name();
    bool rootWasLoading = FRoot->IsLoading();
    MarkLoading(FRoot);
    for (const auto& def : Chain) FRootNames.insert(Lower(def->Root.Name));
    try {
      for (const auto& def : Chain) {
        FDef = def->Name;
        FRoot->SetName(AsciiToU16(def->Root.Name));
        BuildObject(def->Root, FRoot);
        // By now each component of this definition exists, so forward references can be settled.
        // Doing it before the next definition keeps FDef right for the messages.
        ResolveFixups();
      }
    } catch (const TBuildFailure& f) {
      Diags.Add(FDef, f.Pos, f.Message);
      Undo(rootWasLoading);
      return false;
    } catch (const std::exception& e) {
      // An exception from a setter or a factory carries no position, so the last one noted in FPos
      // is reported. Code that calls into components has to set FPos first.
      Diags.Add(FDef, FPos, std::string("setting the property failed: ") + e.what());
      Undo(rootWasLoading);
      return false;
    }
    // Runs only when the whole chain is built and its references are set. The root comes first,
    // then the components in the order they were first marked, so a parent is told before its
    // children.
    for (TComponent* c : FLoaded) c->Loaded();
    return true;
  }

 private:
  [[noreturn]] void Fail(TPos Pos, std::string Message) { throw TBuildFailure{Pos, std::move(Message)}; }

  void MarkLoading(TComponent* C) {
    // A component that several definitions adjust is marked once, so its BeginLoading is matched
    // by a single Loaded or CancelLoading.
    if (!FLoadedSet.insert(C).second) return;
    C->BeginLoading();
    FLoaded.push_back(C);
  }

  void Undo(bool RootWasLoading) {
    // The root's fields are cleared before the components are freed, so they do not keep pointers
    // to them.
    for (const auto& [field, comp] : FFields)
      if (comp) field->Set(FRoot, nullptr);
    // Last created first: a child goes before the parent that might free it.
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) (*it)->Free();
    // Most of these pointers may be dangling by now; the set only compares them. Components that
    // existed before the load are released from the loading state, except a root that was already
    // loading, which its own caller will finish. Property values are left as they were set.
    std::unordered_set<TComponent*> created(FCreated.begin(), FCreated.end());
    for (TComponent* c : FLoaded)
      if (!created.count(c) && (c != FRoot || !RootWasLoading)) c->CancelLoading();
    FRoot->SetName(FOldName);
  }

  // Applies the object's own properties, then creates or finds each child and descends into it.
  // Parent and owner differ: C becomes the child's parent, while the root is its owner.
  void BuildObject(const TObjectNode& N, TComponent* C) {
    ApplyProps(C, N.Props);
    for (const TObjectNode& child : N.Children) {
      TComponent* c = nullptr;
      FPos = child.Pos;
      if (child.Inherited) {
        c = FindOwned(FRoot, child.Name);
        if (!c) Fail(child.NamePos, "inherited component " + Quote(child.Name) + " is gone");
        MarkLoading(c);
      } else {
        c = child.Info->Factory()(FRoot);
        if (!c) Fail(child.ClassPos, "class " + Quote(child.Class) + " made no component");
        // Noted at once, before any step that can fail, so Undo frees the component whatever goes
        // wrong next.
        FCreated.push_back(c);
        MarkLoading(c);
        c->SetName(AsciiToU16(child.Name));
        if (const TFieldInfo* f = ClassInfoOf(FRoot)->FindField(child.Name)) {
          if (!f->Accepts(c)) Fail(child.ClassPos, "field " + Quote(f->Name) + " cannot hold a " + child.Info->Name());
          f->Set(FRoot, c);
          FFields.emplace_back(f, c);
        }
        // The parent is set before the child's properties are applied, so the setters already see
        // the component in its place.
        c->SetParentComponent(C);
      }
      BuildObject(child, c);
    }
  }

  void ApplyProps(TObject* Obj, const std::vector<TPropNode>& Props) {
    for (const TPropNode& p : Props) {
      TObject* target = Obj;
      // A plain assignment walks to the object before the last segment and a block walks through
      // all of them: A.B = 5 fetches A and sets B on it, while A.B { } fetches A and then B.
      std::size_t walk = p.Block ? p.Props.size() : p.Props.size() - 1;
      for (std::size_t i = 0; i < walk; ++i) {
        FPos = p.Path[i].second;
        target = p.Props[i]->GetObject(target);
        if (!target) Fail(FPos, "sub-object " + Quote(p.Path[i].first) + " is missing");
      }
      if (p.Block) {
        ApplyProps(target, p.Body);
      } else {
        FPos = p.Value.Pos;
        SetValue(target, *p.Props.back(), p.Value);
      }
    }
  }

  // Passes on the result CheckValue stored for the kind: Ord for the ordinal kinds, Num for floats
  // and so on. Strings and binary data need no conversion and come straight from the parsed
  // fields.
  void SetValue(TObject* Obj, const TPropInfo& P, const TValueNode& V) {
    switch (P.Kind) {
      case TPropKind::Integer:
      case TPropKind::Boolean:
      case TPropKind::Enum:
      case TPropKind::Set:
      case TPropKind::Color: P.SetOrd(Obj, V.Ord); return;
      case TPropKind::Float: P.SetFloat(Obj, V.Num); return;
      case TPropKind::String: P.SetString(Obj, V.Str); return;
      case TPropKind::Strings: P.SetStrings(Obj, V.Strings); return;
      case TPropKind::Ints: P.SetInts(Obj, V.Ints.data()); return;
      case TPropKind::Binary: P.SetBytes(Obj, V.Bytes); return;
      case TPropKind::Event: P.SetEvent(Obj, FRoot, V.Nil ? nullptr : V.Method); return;
      case TPropKind::Component:
        if (V.Nil) {
          P.SetComponent(Obj, nullptr);
        } else if (TComponent* c = Resolve(V)) {
          SetReference(Obj, P, V, c);
        } else {
          // The component may be created later in this definition. The node and the property
          // outlive the build step, so pointers to them are enough until ResolveFixups runs.
          FFixups.push_back({Obj, &P, &V});
        }
        return;
      case TPropKind::Collection:
        // A collection is replaced, not extended: a derived definition that sets it has to list
        // the inherited items again to keep them.
        P.ClearItems(Obj);
        for (const TItemNode& item : V.Items) {
          TObject* it = P.AddItem(Obj);
          if (!it) Fail(item.Pos, "the collection made no item");
          ApplyProps(it, item.Props);
        }
        return;
      case TPropKind::Object: break;  // rejected by the check
    }
  }

  // A name without a module, or with one of the root's own names as its module, is searched in
  // this form; other modules must be loaded. Null means not found, which SetValue takes as not yet
  // and ResolveFixups as an error.
  TComponent* Resolve(const TValueNode& V) const {
    if (V.RefModule.empty() || FRootNames.count(Lower(V.RefModule))) {
      if (FRootNames.count(Lower(V.RefName))) return FRoot;
      return FindOwned(FRoot, V.RefName);
    }
    TComponent* m = FindGlobalModule(V.RefModule);
    return m ? FindOwned(m, V.RefName) : nullptr;
  }

  void SetReference(TObject* Obj, const TPropInfo& P, const TValueNode& V, TComponent* C) {
    if (!P.Accepts(C)) Fail(V.Pos, Quote(V.Ident) + " does not fit property " + Quote(P.Name));
    // Set right before the setter runs, so that an exception it throws is reported at the value
    // and not at an earlier statement.
    FPos = V.Pos;
    P.SetComponent(Obj, C);
  }

  void ResolveFixups() {
    for (const TFixup& f : FFixups) {
      TComponent* c = Resolve(*f.Value);
      if (!c) Fail(f.Value->Pos, "no component named " + Quote(f.Value->Ident));
      SetReference(f.Target, *f.Prop, *f.Value, c);
    }
    FFixups.clear();
  }

  struct TFixup {
    TObject* Target;
    const TPropInfo* Prop;
    const TValueNode* Value;
  };

  TComponent* FRoot;
  UnicodeString FOldName;
  std::string FDef;
  TPos FPos;
  std::unordered_set<std::string> FRootNames;
  std::vector<TComponent*> FCreated;
  std::vector<TComponent*> FLoaded;
  std::unordered_set<TComponent*> FLoadedSet;
  std::vector<std::pair<const TFieldInfo*, TComponent*>> FFields;
  std::vector<TFixup> FFixups;
};

// Reads a definition and every definition it inherits from, base first.
bool ReadChain(std::string_view Name, std::string_view Text, TChain& Chain, TDiags& Diags) {
  // Parses the given text, then follows 'from' to one registered definition after another. Any
  // error ends the walk, so the later stages see a complete chain or are not reached.
  std::string name(Name);
  std::string_view text = Text;
  std::vector<std::string> seen;
  for (;;) {
    auto tree = std::make_unique<TDefinitionTree>();
    tree->Name = name;
    if (!ParseText(text, *tree, Diags)) return false;
    seen.push_back(Lower(name));
    const TObjectNode& root = tree->Root;
    std::string from = root.From;
    TPos fromPos = root.FromPos;
    // Inserting at the front puts the base first. The trees are held by pointer, so shifting the
    // vector does not move their nodes.
    Chain.insert(Chain.begin(), std::move(tree));
    if (from.empty()) return true;
    // The list includes the definition just read, so both a direct self-reference and a loop such
    // as A from B from A end here.
    if (std::find(seen.begin(), seen.end(), Lower(from)) != seen.end()) {
      Diags.Add(name, fromPos, "definition " + Quote(from) + " inherits from itself");
      return false;
    }
    if (static_cast<int>(seen.size()) > kMaxInheritance) {
      Diags.Add(name, fromPos, "more than " + std::to_string(kMaxInheritance) + " levels of inheritance");
      return false;
    }
    const TFormDefinition* base = FindFormDefinition(from);
    if (!base) {
      Diags.Add(name, fromPos, "no form definition named " + Quote(from));
      return false;
    }
    name = base->Name;
    text = std::string_view(base->Text, base->Size);
  }
}

TFormLoadResult Load(TComponent* Root, std::string_view Name, std::string_view Text, bool Build) {
  TFormLoadResult result;
  TDiags diags(result.Errors);
  TChain chain;
  if (!ReadChain(Name, Text, chain, diags)) return result;
  // The check runs to its end and collects its errors; only a result without any goes on to the
  // builder, so a wrong definition leaves the root untouched.
  TChecker(diags, Root, Root != nullptr).Run(chain);
  if (!result.Ok() || !Build) return result;
  // Registered after the build, so other definitions can refer to this module only once it is
  // complete.
  if (TBuilder(Root).Run(chain, diags)) RegisterGlobalModule(Root);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------

void RegisterFormDefinitions(const TFormDefinitionTable& Table) {
  // Only the address is kept, so the table has to live until it is unregistered. Registering it
  // again changes nothing.
  auto& tables = DefinitionTables();
  if (std::find(tables.begin(), tables.end(), &Table) == tables.end()) tables.push_back(&Table);
}

void UnregisterFormDefinitions(const TFormDefinitionTable& Table) {
  auto& tables = DefinitionTables();
  tables.erase(std::remove(tables.begin(), tables.end(), &Table), tables.end());
}

const TFormDefinition* FindFormDefinition(std::string_view Name) {
  const auto& tables = DefinitionTables();
  // Searches the tables from the last registered to the first, so a later table can replace a
  // definition of the same name.
  for (auto it = tables.rbegin(); it != tables.rend(); ++it)
    for (std::size_t i = 0; i < (*it)->Count; ++i)
      if (SameIdent((*it)->Items[i].Name, Name)) return &(*it)->Items[i];
  return nullptr;
}

std::string TFormDiagnostic::ToString() const {
  if (Line <= 0) return Definition + ": " + Message;
  return Definition + ":" + std::to_string(Line) + ":" + std::to_string(Column) + ": " + Message;
}

std::string TFormLoadResult::Message() const {
  std::string s;
  for (const TFormDiagnostic& d : Errors) {
    if (!s.empty()) s += "\n";
    s += d.ToString();
  }
  return s;
}

TFormLoadResult LoadFormDefinition(TComponent* Root, std::string_view Name) {
  const TFormDefinition* def = FindFormDefinition(Name);
  if (!def) {
    TFormLoadResult r;
    r.Errors.push_back({std::string(Name), 0, 0, "no form definition named " + Quote(Name)});
    return r;
  }
  return Load(Root, def->Name, std::string_view(def->Text, def->Size), true);
}

TFormLoadResult LoadFormDefinitionText(TComponent* Root, std::string_view Name, std::string_view Text) {
  if (!Root) {
    TFormLoadResult r;
    r.Errors.push_back({std::string(Name), 0, 0, "no root object to load into"});
    return r;
  }
  return Load(Root, Name, Text, true);
}

// Runs without a root object: nothing is built, references to other modules are not looked up, and
// events are checked against the class the definition itself names.
TFormLoadResult CheckFormDefinition(std::string_view Name) {
  const TFormDefinition* def = FindFormDefinition(Name);
  if (!def) {
    TFormLoadResult r;
    r.Errors.push_back({std::string(Name), 0, 0, "no form definition named " + Quote(Name)});
    return r;
  }
  return Load(nullptr, def->Name, std::string_view(def->Text, def->Size), false);
}

// The base class is initialised before the member, so the message is taken from AResult before it
// is moved into Result.
EFormError::EFormError(TFormLoadResult AResult) : std::runtime_error(AResult.Message()), Result(std::move(AResult)) {}

void ReadFormDefinition(TComponent* Root, std::string_view Name) {
  // Only LoadFormDefinitionText tests for a null root, so a null one is sent there to get its
  // error, and both cases throw the same way below.
  TFormLoadResult r = Root ? LoadFormDefinition(Root, Name) : LoadFormDefinitionText(nullptr, Name, {});
  if (!r.Ok()) throw EFormError(std::move(r));
}

void RegisterGlobalModule(TComponent* Module) {
  if (!Module) return;
  TModuleTracker*& t = Tracker();
  if (!t) t = TObject::Make<TModuleTracker>();
  if (std::find(t->Modules.begin(), t->Modules.end(), Module) != t->Modules.end()) return;
  t->Modules.push_back(Module);
  // Asks the module to tell the tracker when it is freed, which then drops it from the list.
  // Modules are not owned here.
  t->FreeNotification(Module);
}

void UnregisterGlobalModule(TComponent* Module) {
  TModuleTracker* t = Tracker();
  if (!t || !Module) return;
  t->Modules.erase(std::remove(t->Modules.begin(), t->Modules.end(), Module), t->Modules.end());
  // Takes back the request made on registration, so the module no longer notifies the tracker.
  t->RemoveFreeNotification(Module);
}

// Compares the names the modules have at the time of the call, so a renamed module is found under
// its new name. If two share a name, the one registered first wins.
TComponent* FindGlobalModule(std::string_view Name) {
  TModuleTracker* t = Tracker();
  if (!t) return nullptr;
  for (TComponent* m : t->Modules)
    if (SameName(m->Name(), Name)) return m;
  return nullptr;
}

// Frees the tracker but not the modules in it. Afterwards lookups find nothing, and a new
// registration creates a fresh tracker.
void DoneGlobalModules() {
  TModuleTracker*& t = Tracker();
  FreeAndNil(t);
}
