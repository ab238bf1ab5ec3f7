// The property registry of the component library. Each class registers, by
// name, its parent class, a factory (so that a component class is created by
// name), its published properties and, for form and module classes, the
// event-handler methods and component fields that a form definition binds
// by name. Enumerations register their member names and the named colour
// constants (clBlack, clBtnFace, ...) are registered once. The form loader
// (vcl/form_loader.h) sets everything by name through this registry.
//
//   RegisterEnum<TAlignment>("TAlignment",
//       {{"taLeftJustify", taLeftJustify}, {"taCenter", taCenter}});
//   RegisterClassInfo<TMyLabel, TControl>("TMyLabel")
//       .Property<&TMyLabel::SetCaption>("Caption")      // UnicodeString
//       .Property<&TMyLabel::SetAlignment>("Alignment")  // enumeration
//       .Color<&TMyLabel::SetColor>("Color")             // colour
//       .Object<&TMyLabel::Font>("Font")                 // sub-object
//       .Property<&TMyLabel::FOnClick>("OnClick");       // event (a field)
//   RegisterClassInfo<TMyForm, TForm>("TMyForm")
//       .Method<&TMyForm::LabelClick>("LabelClick")      // handler
//       .Field<&TMyForm::Label1>("Label1");              // component field
//
// Kinds of properties and how the loader writes their values:
// - Integer (any integral type but bool; the value must lie in the type's
//   range), Boolean (true/false), Float (float or double; integers too),
//   String (UnicodeString).
// - Enum (a registered C++ enumeration, written by member name) and Set (a
//   set of such members: TEnumSet-like types, or an integral bit mask given
//   with Set<E, ...>; member value n is bit n).
// - Color (a 32-bit integer that also takes the registered colour names;
//   literals from -2^31 to 2^32 - 1 are stored as their 32-bit pattern).
// - Component (a pointer to a TComponent class): a reference by component
//   name, resolved in the same root or as "Module.Component" in another
//   loaded module; the component must be of the pointer's class.
// - Object (a TObject held by the object, reached through a getter): its
//   own properties are set with a dotted path (Font.Name) or a block.
// - Collection (a list of items with their own properties): cleared, then
//   one item added per item of the definition.
// - Strings (a list of strings): a setter taking std::vector<UnicodeString>,
//   or a container with Clear() and Add(const UnicodeString&).
// - Event (a TEvent<Sig>): bound to a method registered on the root's class
//   (or its parents) whose signature is exactly Sig. The event equals
//   TEvent<Sig>::Bind<&T::Method>(obj), T being the class that registered
//   the method.
// - Ints (a RECT or POINT record): a list of 4 or 2 integers.
// - Binary (a setter taking std::vector<std::uint8_t>): bytes written as
//   hexadecimal digits in braces; what they mean is the setter's, which
//   throws an exception for data it cannot read.
//
// A setter is a method SetX(V), a data member V, or a named function
// void(T&, V). Object, Collection and Strings take a getter: a method
// returning a pointer or reference, a data member (an object or a pointer to
// one), or a function of T&.
//
// Registration is explicit: each module calls its Register...Classes()
// function from a module initialization step, tests call them themselves;
// no static constructor registers anything. Registering again is harmless:
// the class keeps its entry and a property, method or field of the same name
// is replaced. Names (classes, properties, members, methods, fields, colours)
// are ASCII identifiers compared without regard to case.
//
// Threads: registration runs on the loading thread (module initialization)
// or in tests, before anything looks up the registry; lookups run on the GUI
// thread ([gui]). There is no lock: nothing registers while a form loads.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "vcl/classes.h"
#include "vcl/delegate.h"
#include "win/types.h"

enum class TPropKind : std::uint8_t {
  Integer,
  Boolean,
  Float,
  String,
  Enum,
  Set,
  Color,
  Component,
  Object,
  Collection,
  Strings,
  Event,
  Ints,
  Binary,
};

// [any] The kind's name for messages ("integer", "set", ...).
const char* PropKindName(TPropKind Kind);

struct TMethodInfo;

// Creates a component of a registered class with the given owner.
using TComponentFactory = TComponent* (*)(TComponent* Owner);

// One published property. Which members are used depends on Kind; the
// others stay null.
struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Integer;
  // Enum and Set: the enumeration; Component: the referenced class; Object:
  // the sub-object's class; Collection: the item class; Event: the signature
  // (a function type).
  const std::type_info* Type = nullptr;
  // Integer: the range of the C++ type.
  std::int64_t Min = 0;
  std::int64_t Max = 0;
  // Set: the number of bits of its storage; Ints: the number of integers.
  int Width = 0;

  // Integer, Boolean, Enum (the member's value), Set (the bits), Color (the
  // 32-bit pattern, 0 .. 2^32 - 1).
  void (*SetOrd)(TObject* Obj, std::int64_t Value) = nullptr;
  void (*SetFloat)(TObject* Obj, double Value) = nullptr;
  void (*SetString)(TObject* Obj, const UnicodeString& Value) = nullptr;
  void (*SetStrings)(TObject* Obj, const std::vector<UnicodeString>& Value) = nullptr;
  // Ints: Width integers.
  void (*SetInts)(TObject* Obj, const int* Values) = nullptr;
  // Binary: the bytes.
  void (*SetBytes)(TObject* Obj, const std::vector<std::uint8_t>& Value) = nullptr;
  // Component: Value is null or accepted by Accepts.
  void (*SetComponent)(TObject* Obj, TComponent* Value) = nullptr;
  bool (*Accepts)(const TComponent* Value) = nullptr;
  // Object: the sub-object (null when the object has none).
  TObject* (*GetObject)(TObject* Obj) = nullptr;
  // Collection: empties the list; adds one item and returns it.
  void (*ClearItems)(TObject* Obj) = nullptr;
  TObject* (*AddItem)(TObject* Obj) = nullptr;
  // Event: binds Method (of Signature Type) of Target, or clears the event
  // when Method is null.
  void (*SetEvent)(TObject* Obj, TObject* Target, const TMethodInfo* Method) = nullptr;
};

// An event-handler method of a form or module class.
struct TMethodInfo {
  std::string Name;
  const std::type_info* Signature = nullptr;  // the function type R(A...)
  // Writes TEvent<Signature>::Bind<Method>(Target) into *Event, which is a
  // TEvent<Signature>; Target is of the registering class.
  void (*Bind)(TObject* Target, void* Event) = nullptr;
};

// A field of a form or module class that the loader points at the
// component of the same name.
struct TFieldInfo {
  std::string Name;
  const std::type_info* Type = nullptr;  // the component class pointed to
  bool (*Accepts)(const TComponent* Value) = nullptr;
  void (*Set)(TObject* Root, TComponent* Value) = nullptr;
};

// A registered enumeration: its member names with their values.
struct TEnumInfo {
  std::string Name;
  const std::type_info* Type = nullptr;
  std::vector<std::pair<std::string, std::int64_t>> Members;

  // [any] The value of the member Name (case ignored); false when none.
  bool FindMember(std::string_view MemberName, std::int64_t& Value) const;
};

class TClassInfo {
 public:
  TClassInfo(std::string Name, const std::type_info& Type);
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  // [any] The registered name, the C++ type, the parent class (null for a
  // root class or a parent not registered) and the factory (null for a
  // class that is not a creatable component).
  const std::string& Name() const { return FName; }
  const std::type_info& Type() const { return *FType; }
  const TClassInfo* Parent() const;
  TComponentFactory Factory() const { return FFactory; }

  // [any] True when this class is Ancestor or derives from it.
  bool InheritsFrom(const TClassInfo* Ancestor) const;
  bool IsComponent() const;

  // [any] Lookups by name (case ignored) in this class, then its parents.
  const TPropInfo* FindProperty(std::string_view Name) const;
  const TMethodInfo* FindMethod(std::string_view Name) const;
  const TFieldInfo* FindField(std::string_view Name) const;

  // [any] What this class itself registered, in registration order.
  const std::deque<TPropInfo>& OwnProperties() const { return FProps; }

  // [gui] Registration (TClassRegistrar calls these); an entry of
  // the same name is replaced.
  void AddProperty(TPropInfo Info);
  void AddMethod(TMethodInfo Info);
  void AddField(TFieldInfo Info);
  void SetParentType(const std::type_info* Parent) { FParentType = Parent; }
  void SetFactory(TComponentFactory Factory) { FFactory = Factory; }
  void SetIsComponent(bool Value) { FIsComponent = Value; }

 private:
  std::string FName;
  const std::type_info* FType;
  const std::type_info* FParentType = nullptr;
  TComponentFactory FFactory = nullptr;
  bool FIsComponent = false;
  std::deque<TPropInfo> FProps;
  std::deque<TMethodInfo> FMethods;
  std::deque<TFieldInfo> FFields;
};

// [any] Registered classes by name (case ignored), by C++ type, and by the
// dynamic type of an object (null when that exact type is not registered).
const TClassInfo* FindClassInfo(std::string_view Name);
const TClassInfo* FindClassInfo(const std::type_info& Type);
const TClassInfo* ClassInfoOf(const TObject* Obj);
// [gui] Creates a component of the named class with Owner; null when the
// class is unknown or cannot be created.
TComponent* CreateComponentByName(std::string_view ClassName, TComponent* Owner);

// [any] Registered enumerations by C++ type or by name.
const TEnumInfo* FindEnumInfo(const std::type_info& Type);
const TEnumInfo* FindEnumInfo(std::string_view Name);

// [gui] Registers a colour name (clBlack ...) for every colour
// property. [any] Looks one up; false when unknown.
void RegisterColorConstant(std::string_view Name, std::int32_t Value);
bool FindColorConstant(std::string_view Name, std::int32_t& Value);
// [gui] The component library's colour names: the sixteen
// standard colours, clNone (0x1FFFFFFF), clDefault and the system colours
// (0xFF000000 or the system colour index: clBtnFace, clWindow, ...).
void RegisterStandardColors();

// [gui] Registers the component library's own classes (TPersistent,
// TComponent, TControl, TWinControl, TCustomForm, TForm) with their
// published properties, and the colour names. The module that starts the
// component library calls it; calling it again is harmless.
void RegisterStandardClasses();

// [any] A readable C++ type name for messages ("void (TObject*)").
std::string TypeDisplayName(const std::type_info& Type);

// [any] ASCII case-insensitive comparison of identifiers.
bool SameIdent(std::string_view A, std::string_view B);

// ---------------------------------------------------------------------------
// Registration templates.

namespace zt::vcl::typinfo_detail {

// What a setter writes: the class it belongs to and the value type.
template <class S, class = void>
struct SetterTraits;
template <class R, class C, class P>
struct SetterTraits<R (C::*)(P)> {
  using Class = C;
  using Value = std::remove_cvref_t<P>;
};
template <class R, class C, class P>
struct SetterTraits<R (C::*)(P) noexcept> : SetterTraits<R (C::*)(P)> {};
template <class V, class C>
struct SetterTraits<V C::*, std::enable_if_t<!std::is_function_v<V>>> {
  using Class = C;
  using Value = std::remove_cv_t<V>;
};
template <class R, class C, class P>
struct SetterTraits<R (*)(C&, P)> {
  using Class = C;
  using Value = std::remove_cvref_t<P>;
};
template <class R, class C, class P>
struct SetterTraits<R (*)(C&, P) noexcept> : SetterTraits<R (*)(C&, P)> {};

template <auto S, class T, class V>
void CallSetter(T& Obj, V&& Value) {
  using ST = decltype(S);
  if constexpr (std::is_member_function_pointer_v<ST>)
    (Obj.*S)(std::forward<V>(Value));
  else if constexpr (std::is_member_object_pointer_v<ST>)
    Obj.*S = std::forward<V>(Value);
  else
    S(Obj, std::forward<V>(Value));
}

// A getter's result as a pointer: methods and functions of T& returning a
// pointer or a reference, data members holding an object or a pointer.
template <auto G, class T>
auto* CallGetter(T& Obj) {
  using GT = decltype(G);
  if constexpr (std::is_member_object_pointer_v<GT>) {
    auto& m = Obj.*G;
    if constexpr (std::is_pointer_v<std::remove_reference_t<decltype(m)>>)
      return m;
    else
      return &m;
  } else {
    decltype(auto) r = [&]() -> decltype(auto) {
      if constexpr (std::is_member_function_pointer_v<GT>)
        return (Obj.*G)();
      else
        return G(Obj);
    }();
    if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(r)>>)
      return r;
    else
      return &r;
  }
}

template <auto F, class T>
decltype(auto) CallNullary(T& Obj) {
  if constexpr (std::is_member_function_pointer_v<decltype(F)>)
    return (Obj.*F)();
  else
    return F(Obj);
}

// TEnumSet-like types: Tmpl<Enum, Storage> with a static FromBits(Storage).
template <class S>
struct EnumSetTraits {
  static constexpr bool Is = false;
};
template <template <class, class> class Tmpl, class E, class St>
requires std::is_enum_v<E> && std::is_integral_v<St> && requires(St b) { Tmpl<E, St>::FromBits(b); }
struct EnumSetTraits<Tmpl<E, St>> {
  static constexpr bool Is = true;
  using Element = E;
  using Storage = St;
};

template <class S>
struct EventTraits {
  static constexpr bool Is = false;
};
template <class Sig>
struct EventTraits<TEvent<Sig>> {
  static constexpr bool Is = true;
  using Signature = Sig;
};

template <class M>
struct MethodTraits;
template <class R, class C, class... A>
struct MethodTraits<R (C::*)(A...)> {
  using Class = C;
  using Signature = R(A...);
};
template <class R, class C, class... A>
struct MethodTraits<R (C::*)(A...) const> : MethodTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct MethodTraits<R (C::*)(A...) noexcept> : MethodTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct MethodTraits<R (C::*)(A...) const noexcept> : MethodTraits<R (C::*)(A...)> {};

template <class T>
T& Self(TObject* Obj) {
  return *dynamic_cast<T*>(Obj);
}

template <class P>
bool AcceptsComponent(const TComponent* C) {
  return dynamic_cast<const P*>(C) != nullptr;
}

}  // namespace zt::vcl::typinfo_detail

template <class T>
class TClassRegistrar {
 public:
  explicit TClassRegistrar(TClassInfo& Info) : FInfo(Info) {}
  TClassInfo& Info() const { return FInfo; }

  // [gui] A property whose kind follows the setter's value type
  // (see the top of this file).
  template <auto Setter>
  TClassRegistrar& Property(std::string_view Name) {
    namespace d = zt::vcl::typinfo_detail;
    using Tr = d::SetterTraits<decltype(Setter)>;
    using V = typename Tr::Value;
    static_assert(std::is_base_of_v<typename Tr::Class, T>, "the setter belongs to another class");
    TPropInfo p;
    p.Name = std::string(Name);
    if constexpr (std::is_same_v<V, bool>) {
      p.Kind = TPropKind::Boolean;
      p.SetOrd = [](TObject* o, std::int64_t v) { d::CallSetter<Setter>(d::Self<T>(o), v != 0); };
    } else if constexpr (std::is_enum_v<V>) {
      p.Kind = TPropKind::Enum;
      p.Type = &typeid(V);
      p.SetOrd = [](TObject* o, std::int64_t v) { d::CallSetter<Setter>(d::Self<T>(o), static_cast<V>(v)); };
    } else if constexpr (std::is_integral_v<V>) {
      p.Kind = TPropKind::Integer;
      p.Min = static_cast<std::int64_t>(std::numeric_limits<V>::min());
      p.Max = std::numeric_limits<V>::max() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                  ? std::numeric_limits<std::int64_t>::max()
                  : static_cast<std::int64_t>(std::numeric_limits<V>::max());
      p.SetOrd = [](TObject* o, std::int64_t v) { d::CallSetter<Setter>(d::Self<T>(o), static_cast<V>(v)); };
    } else if constexpr (std::is_floating_point_v<V>) {
      p.Kind = TPropKind::Float;
      p.SetFloat = [](TObject* o, double v) { d::CallSetter<Setter>(d::Self<T>(o), static_cast<V>(v)); };
    } else if constexpr (std::is_same_v<V, UnicodeString>) {
      p.Kind = TPropKind::String;
      p.SetString = [](TObject* o, const UnicodeString& v) { d::CallSetter<Setter>(d::Self<T>(o), v); };
    } else if constexpr (d::EnumSetTraits<V>::Is) {
      using St = typename d::EnumSetTraits<V>::Storage;
      p.Kind = TPropKind::Set;
      p.Type = &typeid(typename d::EnumSetTraits<V>::Element);
      p.Width = static_cast<int>(sizeof(St) * 8);
      p.SetOrd = [](TObject* o, std::int64_t v) {
        d::CallSetter<Setter>(d::Self<T>(o), V::FromBits(static_cast<St>(static_cast<std::uint64_t>(v))));
      };
    } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<TComponent, std::remove_pointer_t<V>>) {
      using P = std::remove_pointer_t<V>;
      p.Kind = TPropKind::Component;
      p.Type = &typeid(P);
      p.Accepts = &d::AcceptsComponent<P>;
      p.SetComponent = [](TObject* o, TComponent* v) { d::CallSetter<Setter>(d::Self<T>(o), dynamic_cast<P*>(v)); };
    } else if constexpr (d::EventTraits<V>::Is) {
      p.Kind = TPropKind::Event;
      p.Type = &typeid(typename d::EventTraits<V>::Signature);
      p.SetEvent = [](TObject* o, TObject* target, const TMethodInfo* m) {
        V e;
        if (m) m->Bind(target, &e);
        d::CallSetter<Setter>(d::Self<T>(o), e);
      };
    } else if constexpr (std::is_same_v<V, std::vector<UnicodeString>>) {
      p.Kind = TPropKind::Strings;
      p.SetStrings = [](TObject* o, const std::vector<UnicodeString>& v) { d::CallSetter<Setter>(d::Self<T>(o), v); };
    } else if constexpr (std::is_same_v<V, std::vector<std::uint8_t>>) {
      p.Kind = TPropKind::Binary;
      p.SetBytes = [](TObject* o, const std::vector<std::uint8_t>& v) { d::CallSetter<Setter>(d::Self<T>(o), v); };
    } else if constexpr (std::is_same_v<V, RECT>) {
      p.Kind = TPropKind::Ints;
      p.Width = 4;
      p.SetInts = [](TObject* o, const int* v) { d::CallSetter<Setter>(d::Self<T>(o), RECT{v[0], v[1], v[2], v[3]}); };
    } else if constexpr (std::is_same_v<V, POINT>) {
      p.Kind = TPropKind::Ints;
      p.Width = 2;
      p.SetInts = [](TObject* o, const int* v) { d::CallSetter<Setter>(d::Self<T>(o), POINT{v[0], v[1]}); };
    } else {
      static_assert(sizeof(V) == 0, "no property kind for this value type");
    }
    FInfo.AddProperty(std::move(p));
    return *this;
  }

  // [gui] A colour property: a 32-bit integer that also takes the
  // registered colour names.
  template <auto Setter>
  TClassRegistrar& Color(std::string_view Name) {
    namespace d = zt::vcl::typinfo_detail;
    using V = typename d::SetterTraits<decltype(Setter)>::Value;
    static_assert(std::is_integral_v<V> && sizeof(V) == 4, "a colour is a 32-bit integer");
    TPropInfo p;
    p.Name = std::string(Name);
    p.Kind = TPropKind::Color;
    p.SetOrd = [](TObject* o, std::int64_t v) {
      d::CallSetter<Setter>(d::Self<T>(o), static_cast<V>(static_cast<std::uint32_t>(v)));
    };
    FInfo.AddProperty(std::move(p));
    return *this;
  }

  // [gui] A set of members of E kept as an integral bit mask.
  template <class E, auto Setter>
  TClassRegistrar& Set(std::string_view Name) {
    namespace d = zt::vcl::typinfo_detail;
    using V = typename d::SetterTraits<decltype(Setter)>::Value;
    static_assert(std::is_enum_v<E> && std::is_integral_v<V>, "a set mask is an integer of enum bits");
    TPropInfo p;
    p.Name = std::string(Name);
    p.Kind = TPropKind::Set;
    p.Type = &typeid(E);
    p.Width = static_cast<int>(sizeof(V) * 8);
    p.SetOrd = [](TObject* o, std::int64_t v) {
      d::CallSetter<Setter>(d::Self<T>(o), static_cast<V>(static_cast<std::uint64_t>(v)));
    };
    FInfo.AddProperty(std::move(p));
    return *this;
  }

  // [gui] A sub-object reached through Getter.
  template <auto Getter>
  TClassRegistrar& Object(std::string_view Name) {
    namespace d = zt::vcl::typinfo_detail;
    using P = std::remove_cv_t<std::remove_pointer_t<decltype(d::CallGetter<Getter>(std::declval<T&>()))>>;
    static_assert(std::is_base_of_v<TObject, P>, "a sub-object is a TObject");
    TPropInfo p;
    p.Name = std::string(Name);
    p.Kind = TPropKind::Object;
    p.Type = &typeid(P);
    p.GetObject = [](TObject* o) -> TObject* { return d::CallGetter<Getter>(d::Self<T>(o)); };
    FInfo.AddProperty(std::move(p));
    return *this;
  }

  // [gui] A collection reached through Getter: an object with
  // Clear() and Add() (returning the new item, a TObject).
  template <auto Getter>
  TClassRegistrar& Collection(std::string_view Name) {
    namespace d = zt::vcl::typinfo_detail;
    using C = std::remove_pointer_t<decltype(d::CallGetter<Getter>(std::declval<T&>()))>;
    using I = std::remove_pointer_t<decltype(std::declval<C&>().Add())>;
    static_assert(std::is_base_of_v<TObject, I>, "a collection item is a TObject");
    TPropInfo p;
    p.Name = std::string(Name);
    p.Kind = TPropKind::Collection;
    p.Type = &typeid(I);
    p.ClearItems = [](TObject* o) { d::CallGetter<Getter>(d::Self<T>(o))->Clear(); };
    p.AddItem = [](TObject* o) -> TObject* { return d::CallGetter<Getter>(d::Self<T>(o))->Add(); };
    FInfo.AddProperty(std::move(p));
    return *this;
  }

  // [gui] A collection kept by the class itself: Clear empties it
  // and Add appends an item and returns it (methods, or functions of T&).
  template <auto Clear, auto Add>
  TClassRegistrar& Collection(std::string_view Name) {
    namespace d = zt::vcl::typinfo_detail;
    using I = std::remove_pointer_t<decltype(d::CallNullary<Add>(std::declval<T&>()))>;
    static_assert(std::is_base_of_v<TObject, I>, "a collection item is a TObject");
    TPropInfo p;
    p.Name = std::string(Name);
    p.Kind = TPropKind::Collection;
    p.Type = &typeid(I);
    p.ClearItems = [](TObject* o) { d::CallNullary<Clear>(d::Self<T>(o)); };
    p.AddItem = [](TObject* o) -> TObject* { return d::CallNullary<Add>(d::Self<T>(o)); };
    FInfo.AddProperty(std::move(p));
    return *this;
  }

  // [gui] A string list reached through Getter: an object with
  // Clear() and Add(const UnicodeString&).
  template <auto Getter>
  TClassRegistrar& Strings(std::string_view Name) {
    namespace d = zt::vcl::typinfo_detail;
    TPropInfo p;
    p.Name = std::string(Name);
    p.Kind = TPropKind::Strings;
    p.SetStrings = [](TObject* o, const std::vector<UnicodeString>& v) {
      auto* list = d::CallGetter<Getter>(d::Self<T>(o));
      list->Clear();
      for (const UnicodeString& s : v) list->Add(s);
    };
    FInfo.AddProperty(std::move(p));
    return *this;
  }

  // [gui] An event-handler method that definitions bind by name.
  template <auto M>
  TClassRegistrar& Method(std::string_view Name) {
    namespace d = zt::vcl::typinfo_detail;
    using Tr = d::MethodTraits<decltype(M)>;
    using Sig = typename Tr::Signature;
    static_assert(std::is_base_of_v<typename Tr::Class, T>, "the method belongs to another class");
    TMethodInfo m;
    m.Name = std::string(Name);
    m.Signature = &typeid(Sig);
    m.Bind = [](TObject* target, void* event) {
      *static_cast<TEvent<Sig>*>(event) = TEvent<Sig>::template Bind<M>(dynamic_cast<T*>(target));
    };
    FInfo.AddMethod(std::move(m));
    return *this;
  }

  // [gui] A field (pointer to a component class) that the loader
  // points at the component of the same name.
  template <auto F>
  TClassRegistrar& Field(std::string_view Name) {
    namespace d = zt::vcl::typinfo_detail;
    using V = typename d::SetterTraits<decltype(F)>::Value;
    static_assert(std::is_member_object_pointer_v<decltype(F)> && std::is_pointer_v<V> &&
                      std::is_base_of_v<TComponent, std::remove_pointer_t<V>>,
                  "a field is a data member pointing to a component");
    using P = std::remove_pointer_t<V>;
    TFieldInfo f;
    f.Name = std::string(Name);
    f.Type = &typeid(P);
    f.Accepts = &d::AcceptsComponent<P>;
    f.Set = [](TObject* root, TComponent* v) { d::Self<T>(root).*F = dynamic_cast<P*>(v); };
    FInfo.AddField(std::move(f));
    return *this;
  }

 private:
  TClassInfo& FInfo;
};

// [gui] Registers (or finds again) the class entry of T. The
// entry keeps the name; a second name for the same type, or one name for two
// types, throws std::logic_error (a registration fault).
TClassInfo& RegisterClassEntry(std::string_view Name, const std::type_info& Type);

// [gui] Registers class T with parent class P (void: none) and,
// for a component class with a public constructor taking the owner, its
// factory.
template <class T, class P = void>
TClassRegistrar<T> RegisterClassInfo(std::string_view Name) {
  static_assert(std::is_base_of_v<TObject, T>, "registered classes derive from TObject");
  TClassInfo& info = RegisterClassEntry(Name, typeid(T));
  if constexpr (!std::is_void_v<P>) {
    static_assert(std::is_base_of_v<P, T> && !std::is_same_v<P, T>, "P must be a base class of T");
    info.SetParentType(&typeid(P));
  }
  info.SetIsComponent(std::is_base_of_v<TComponent, T>);
  if constexpr (std::is_base_of_v<TComponent, T> && !std::is_abstract_v<T> && std::is_constructible_v<T, TComponent*>) {
    info.SetFactory([](TComponent* Owner) -> TComponent* { return TObject::Make<T>(Owner); });
  }
  return TClassRegistrar<T>(info);
}

// [gui] Registers the enumeration E with its members. A member
// name is unique within its enumeration; the same name may appear in
// several enumerations.
const TEnumInfo& RegisterEnumEntry(std::string_view Name, const std::type_info& Type,
                                   std::vector<std::pair<std::string, std::int64_t>> Members);

template <class E>
const TEnumInfo& RegisterEnum(std::string_view Name, std::initializer_list<std::pair<const char*, E>> Members) {
  static_assert(std::is_enum_v<E>, "RegisterEnum takes an enumeration");
  std::vector<std::pair<std::string, std::int64_t>> m;
  m.reserve(Members.size());
  for (const auto& [n, v] : Members) m.emplace_back(n, static_cast<std::int64_t>(v));
  return RegisterEnumEntry(Name, typeid(E), std::move(m));
}
