/*
 * Keeps the process-wide tables of classes, enumerations and colour names, and answers lookups by
 * name or C++ type. Entries live in deques while the hash maps hold plain pointers to them, so an
 * entry must keep its address once registered. Class entries refer to their parent by C++ type,
 * and member lookups climb that chain at the time of the call. Registration checks for conflicts
 * before it changes a table, and repeating it updates the existing entry instead of adding a
 * second one.
 */
#include "vcl/typinfo.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace {

// Makes the map keys. It folds only A to Z, independent of the locale, and must fold exactly as
// SameIdent does, or the maps and the linear searches would disagree about which names are equal.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Everything registered. Created on first use (registration runs from module
// initialization, never from a static constructor) and kept to the end of
// the process.
struct TRegistry {
  // TClassInfo cannot be copied or moved, so each entry is allocated on its own; the two maps
  // below point at these objects.
  std::deque<std::unique_ptr<TClassInfo>> Classes;
  std::unordered_map<std::string, TClassInfo*> ClassByName;
  std::unordered_map<std::type_index, TClassInfo*> ClassByType;
  // Held by value: a deque's push_back leaves existing elements where they are, which keeps the
  // pointers in EnumByName and EnumByType valid. A vector would move them as it grows.
  std::deque<TEnumInfo> Enums;
  std::unordered_map<std::string, TEnumInfo*> EnumByName;
  std::unordered_map<std::type_index, TEnumInfo*> EnumByType;
  std::unordered_map<std::string, std::int32_t> Colors;
};

TRegistry& Registry() {
  static TRegistry r;
  return r;
}

// Overwrites an entry of the same name in place, so it keeps its position in registration order,
// and a pointer handed out earlier now sees the new contents. Otherwise it appends, which does not
// move the existing entries.
template <class Info>
void AddOrReplace(std::deque<Info>& List, Info Item) {
  for (Info& i : List)
    if (SameIdent(i.Name, Item.Name)) {
      i = std::move(Item);
      return;
    }
  List.push_back(std::move(Item));
}

template <class Info>
const Info* FindIn(const std::deque<Info>& List, std::string_view Name) {
  for (const Info& i : List)
    if (SameIdent(i.Name, Name)) return &i;
  return nullptr;
}

}  // namespace

// The length test comes first, so the loop can index B with A's positions. "clBlack" equals
// "CLBLACK"; bytes outside A to Z must match exactly.
bool SameIdent(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

const char* PropKindName(TPropKind Kind) {
  switch (Kind) {
    case TPropKind::Integer: return "integer";
    case TPropKind::Boolean: return "Boolean";
    case TPropKind::Float: return "float";
    case TPropKind::String: return "string";
    case TPropKind::Enum: return "enumeration";
    case TPropKind::Set: return "set";
    case TPropKind::Color: return "colour";
    case TPropKind::Component: return "component reference";
    case TPropKind::Object: return "sub-object";
    case TPropKind::Collection: return "collection";
    case TPropKind::Strings: return "string list";
    case TPropKind::Event: return "event";
    case TPropKind::Ints: return "integer list";
    case TPropKind::Binary: return "binary data";
  }
  return "?";
}

std::string TypeDisplayName(const std::type_info& Type) {
  int status = 0;
  // The returned buffer comes from malloc and belongs to the caller, hence the copy into a
  // std::string and the free below. On failure s is null, the mangled name is used instead, and
  // free(nullptr) does nothing.
  char* s = abi::__cxa_demangle(Type.name(), nullptr, nullptr, &status);
  std::string r = (status == 0 && s) ? s : Type.name();
  std::free(s);
  return r;
}

// Value is written only on a match, so a caller's default survives a failed lookup.
bool TEnumInfo::FindMember(std::string_view MemberName, std::int64_t& Value) const {
  for (const auto& [n, v] : Members)
    if (SameIdent(n, MemberName)) {
      Value = v;
      return true;
    }
  return false;
}

TClassInfo::TClassInfo(std::string Name, const std::type_info& Type) : FName(std::move(Name)), FType(&Type) {}

// Resolved on each call, not stored, so a class may be registered before its parent; until the
// parent is registered, the chain simply ends here.
const TClassInfo* TClassInfo::Parent() const { return FParentType ? FindClassInfo(*FParentType) : nullptr; }

bool TClassInfo::InheritsFrom(const TClassInfo* Ancestor) const {
  // Comparing pointers is enough because a type has a single entry. A null Ancestor gives false,
  // since the loop stops before c could equal it.
  for (const TClassInfo* c = this; c; c = c->Parent())
    if (c == Ancestor) return true;
  return false;
}

bool TClassInfo::IsComponent() const { return FIsComponent; }

// The nearest class wins: a property registered on a derived class hides one of the same name
// further up. FindMethod and FindField follow the same rule.
const TPropInfo* TClassInfo::FindProperty(std::string_view Name) const {
  for (const TClassInfo* c = this; c; c = c->Parent())
    if (const TPropInfo* p = FindIn(c->FProps, Name)) return p;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view Name) const {
  for (const TClassInfo* c = this; c; c = c->Parent())
    if (const TMethodInfo* m = FindIn(c->FMethods, Name)) return m;
  return nullptr;
}

const TFieldInfo* TClassInfo::FindField(std::string_view Name) const {
  for (const TClassInfo* c = this; c; c = c->Parent())
    if (const TFieldInfo* f = FindIn(c->FFields, Name)) return f;
  return nullptr;
}

// Replacement looks at this class's own list only. Adding a name that a parent also has creates a
// new entry here and leaves the parent's untouched.
void TClassInfo::AddProperty(TPropInfo Info) { AddOrReplace(FProps, std::move(Info)); }
void TClassInfo::AddMethod(TMethodInfo Info) { AddOrReplace(FMethods, std::move(Info)); }
void TClassInfo::AddField(TFieldInfo Info) { AddOrReplace(FFields, std::move(Info)); }

// Both maps are searched before anything is added, so a conflict throws with the registry
// unchanged. The same name and type return the existing entry with its properties, methods and
// fields intact, under the spelling first registered.
TClassInfo& RegisterClassEntry(std::string_view Name, const std::type_info& Type) {
  TRegistry& r = Registry();
  std::string key = Lower(Name);
  auto byName = r.ClassByName.find(key);
  auto byType = r.ClassByType.find(std::type_index(Type));
  if (byName != r.ClassByName.end()) {
    if (byName->second->Type() != Type)
      throw std::logic_error("class name " + std::string(Name) + " is already registered for " +
                             TypeDisplayName(byName->second->Type()));
    return *byName->second;
  }
  // The name is new at this point, so a known type means a second name for it.
  if (byType != r.ClassByType.end())
    throw std::logic_error(TypeDisplayName(Type) + " is already registered as " + byType->second->Name());
  r.Classes.push_back(std::make_unique<TClassInfo>(std::string(Name), Type));
  TClassInfo* info = r.Classes.back().get();
  r.ClassByName.emplace(std::move(key), info);
  r.ClassByType.emplace(std::type_index(Type), info);
  return *info;
}

const TClassInfo* FindClassInfo(std::string_view Name) {
  const TRegistry& r = Registry();
  auto it = r.ClassByName.find(Lower(Name));
  return it == r.ClassByName.end() ? nullptr : it->second;
}

const TClassInfo* FindClassInfo(const std::type_info& Type) {
  const TRegistry& r = Registry();
  auto it = r.ClassByType.find(std::type_index(Type));
  return it == r.ClassByType.end() ? nullptr : it->second;
}

// typeid on the dereferenced object gives its dynamic type; the null test is needed because typeid
// of a dereferenced null pointer throws std::bad_typeid.
const TClassInfo* ClassInfoOf(const TObject* Obj) { return Obj ? FindClassInfo(typeid(*Obj)) : nullptr; }

TComponent* CreateComponentByName(std::string_view ClassName, TComponent* Owner) {
  const TClassInfo* c = FindClassInfo(ClassName);
  return c && c->Factory() ? c->Factory()(Owner) : nullptr;
}

const TEnumInfo& RegisterEnumEntry(std::string_view Name, const std::type_info& Type,
                                   std::vector<std::pair<std::string, std::int64_t>> Members) {
  // Compares each name with the earlier ones before the registry is touched, so a duplicate leaves
  // a previous registration as it was. Case is ignored, but two names may share a value.
  for (std::size_t i = 0; i < Members.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (SameIdent(Members[i].first, Members[j].first))
        throw std::logic_error("enumeration " + std::string(Name) + " names " + Members[i].first + " twice");
  TRegistry& r = Registry();
  std::string key = Lower(Name);
  auto byType = r.EnumByType.find(std::type_index(Type));
  if (byType != r.EnumByType.end()) {
    if (!SameIdent(byType->second->Name, Name))
      throw std::logic_error(TypeDisplayName(Type) + " is already registered as " + byType->second->Name);
    // The entry stays at its address and only its list is swapped, so TEnumInfo pointers remain
    // valid while pointers into the old Members do not.
    byType->second->Members = std::move(Members);
    return *byType->second;
  }
  // The type is not registered yet, so an existing entry under this name must belong to another
  // enumeration.
  if (r.EnumByName.count(key))
    throw std::logic_error("enumeration name " + std::string(Name) + " is already registered");
  r.Enums.push_back(TEnumInfo{std::string(Name), &Type, std::move(Members)});
  TEnumInfo* info = &r.Enums.back();
  r.EnumByName.emplace(std::move(key), info);
  r.EnumByType.emplace(std::type_index(Type), info);
  return *info;
}

const TEnumInfo* FindEnumInfo(const std::type_info& Type) {
  const TRegistry& r = Registry();
  auto it = r.EnumByType.find(std::type_index(Type));
  return it == r.EnumByType.end() ? nullptr : it->second;
}

const TEnumInfo* FindEnumInfo(std::string_view Name) {
  const TRegistry& r = Registry();
  auto it = r.EnumByName.find(Lower(Name));
  return it == r.EnumByName.end() ? nullptr : it->second;
}

// Unlike classes and enumerations, a repeated colour name is no conflict: the last value wins.
void RegisterColorConstant(std::string_view Name, std::int32_t Value) { Registry().Colors[Lower(Name)] = Value; }

bool FindColorConstant(std::string_view Name, std::int32_t& Value) {
  const TRegistry& r = Registry();
  auto it = r.Colors.find(Lower(Name));
  if (it == r.Colors.end()) return false;
  Value = it->second;
  return true;
}

void RegisterStandardColors() {
  struct TColorName {
    const char* Name;
    std::uint32_t Value;
  };
  // Standard colours are 0x00BBGGRR; a system colour is 0xFF000000 plus the
  // system colour index, resolved when it is drawn.
  static constexpr TColorName kColors[] = {
      {"clBlack", 0x000000},
      {"clMaroon", 0x000080},
      {"clGreen", 0x008000},
      {"clOlive", 0x008080},
      {"clNavy", 0x800000},
      {"clPurple", 0x800080},
      {"clTeal", 0x808000},
      {"clGray", 0x808080},
      {"clSilver", 0xC0C0C0},
      {"clRed", 0x0000FF},
      {"clLime", 0x00FF00},
      {"clYellow", 0x00FFFF},
      {"clBlue", 0xFF0000},
      {"clFuchsia", 0xFF00FF},
      {"clAqua", 0xFFFF00},
      {"clWhite", 0xFFFFFF},
      {"clLtGray", 0xC0C0C0},
      {"clDkGray", 0x808080},
      {"clNone", 0x1FFFFFFF},
      {"clDefault", 0x20000000},
      {"clScrollBar", 0xFF000000},
      {"clBackground", 0xFF000001},
      {"clActiveCaption", 0xFF000002},
      {"clInactiveCaption", 0xFF000003},
      {"clMenu", 0xFF000004},
      {"clWindow", 0xFF000005},
      {"clWindowFrame", 0xFF000006},
      {"clMenuText", 0xFF000007},
      {"clWindowText", 0xFF000008},
      {"clCaptionText", 0xFF000009},
      {"clActiveBorder", 0xFF00000A},
      {"clInactiveBorder", 0xFF00000B},
      {"clAppWorkSpace", 0xFF00000C},
      {"clHighlight", 0xFF00000D},
      {"clHighlightText", 0xFF00000E},
      {"clBtnFace", 0xFF00000F},
      {"clBtnShadow", 0xFF000010},
      {"clGrayText", 0xFF000011},
      {"clBtnText", 0xFF000012},
      {"clInactiveCaptionText", 0xFF000013},
      {"clBtnHighlight", 0xFF000014},
      {"cl3DDkShadow", 0xFF000015},
      {"cl3DLight", 0xFF000016},
      {"clInfoText", 0xFF000017},
      {"clInfoBk", 0xFF000018},
      {"clHotLight", 0xFF00001A},
      {"clGradientActiveCaption", 0xFF00001B},
      {"clGradientInactiveCaption", 0xFF00001C},
      {"clMenuHighlight", 0xFF00001D},
      {"clMenuBar", 0xFF00001E},
  };
  // The cast keeps the 32 bits, so system colours become negative: clBtnFace, 0xFF00000F, is
  // stored as -16777201. Running this again writes the same values over themselves.
  for (const TColorName& c : kColors) RegisterColorConstant(c.Name, static_cast<std::int32_t>(c.Value));
}
