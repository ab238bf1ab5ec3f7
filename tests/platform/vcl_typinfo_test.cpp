// The property registry: classes created by name, lookups through the parent
// chain, the property kinds that each setter style registers, method
// binding and the enumeration and colour tables.
#include <gtest/gtest.h>

#include "vcl/controls.h"
#include "vcl/typinfo.h"

namespace {

// The tests register a small hierarchy, TTiThing beside TTiBase, TTiWidget and TTiFancyWidget, and
// then use it only through the records the registry returns. Values go in through a property's
// setter and are read back from the public members, so a setter that writes to the wrong place
// shows up. The registry is shared by the whole suite: it is filled once before the first test,
// and a later test registers the same classes again. Records are compared by address, because each
// class is expected to have exactly one.
enum class TTiShape : std::uint8_t { tsRound, tsSquare, tsStar };
using TTiShapes = TEnumSet<TTiShape>;

// Persistent but no component, so it can be registered and embedded as an object property, yet
// creation by name must refuse it.
class TTiThing : public TPersistent {
 public:
  int Size = 0;
};

class TTiBase : public TComponent {
 public:
  explicit TTiBase(TComponent* AOwner) : TComponent(AOwner) {}
  // Left pure so that the class stays abstract: it can be registered and can hold properties, but
  // no instance can be made from its name.
  virtual int Kind() const = 0;
  int BaseValue = 0;
};

class TTiWidget : public TTiBase {
 public:
  explicit TTiWidget(TComponent* AOwner) : TTiBase(AOwner) {}
  int Kind() const override { return 1; }

  // A member function as setter: the property is called Size while the value lands in FSize, where
  // the test reads it.
  void SetSize(int Value) { FSize = Value; }
  int FSize = 0;
  // The narrow type matters: the property's Min and Max are expected to come from it.
  std::int16_t Small = 0;
  bool Flag = false;
  double Ratio = 0;
  UnicodeString Label;
  TTiShape Shape = TTiShape::tsRound;
  TTiShapes Shapes;
  // A plain integer registered through Set with TTiShape as its element type, so bit n stands for
  // the enumerator of value n.
  std::uint32_t Mask = 0;
  std::int32_t Color = 0;
  TTiWidget* Buddy = nullptr;
  TTiThing Thing;
  std::vector<UnicodeString> Lines;
  RECT Border{};
  TNotifyEvent OnClick;
  TEvent<void(TObject*, int)> OnValue;

  // The handlers are empty because the tests compare bindings and never fire the events. Only the
  // parameter lists count, as they decide which event a handler fits.
  void Clicked(TObject* Sender) {}
  void ValueChanged(TObject* Sender, int Value) {}
};

// The added exclamation mark proves that the setter ran: writing "Go" must leave "Go!", which a
// direct store into Label would not give.
void SetWidgetLabel(TTiWidget& W, const UnicodeString& Value) { W.Label = Value + u"!"; }
// Returns the assigned value, which covers a free setter function whose result is not void.
bool SetWidgetFlag(TTiWidget& W, bool Value) { return W.Flag = Value; }

class TTiFancyWidget : public TTiWidget {
 public:
  explicit TTiFancyWidget(TComponent* AOwner) : TTiWidget(AOwner) {}
  TTiWidget* Partner = nullptr;
};

// Runs more than once in a process, from the suite's set-up and from the test that registers
// again, so everything in it must be repeatable without throwing. Each base class comes before the
// classes derived from it.
void RegisterTiClasses() {
  RegisterEnum<TTiShape>("TTiShape", {{"tsRound", TTiShape::tsRound},
                                      {"tsSquare", TTiShape::tsSquare},
                                      {"tsStar", TTiShape::tsStar}});
  RegisterClassInfo<TTiThing, TPersistent>("TTiThing").Property<&TTiThing::Size>("Size");
  RegisterClassInfo<TTiBase, TComponent>("TTiBase").Property<&TTiBase::BaseValue>("BaseValue");
  // Three setter styles share the same Property call: a member function (SetSize), a data member
  // (Small) and a free function taking the widget by reference (SetWidgetFlag). Set, Color and
  // Object name the kind outright, where the member's type alone would not tell it.
  RegisterClassInfo<TTiWidget, TTiBase>("TTiWidget")
      .Property<&TTiWidget::SetSize>("Size")
      .Property<&TTiWidget::Small>("Small")
      .Property<&SetWidgetFlag>("Flag")
      .Property<&TTiWidget::Ratio>("Ratio")
      .Property<&SetWidgetLabel>("Label")
      .Property<&TTiWidget::Shape>("Shape")
      .Property<&TTiWidget::Shapes>("Shapes")
      .Set<TTiShape, &TTiWidget::Mask>("Mask")
      .Color<&TTiWidget::Color>("Color")
      .Property<&TTiWidget::Buddy>("Buddy")
      .Object<&TTiWidget::Thing>("Thing")
      .Property<&TTiWidget::Lines>("Lines")
      .Property<&TTiWidget::Border>("Border")
      .Property<&TTiWidget::OnClick>("OnClick")
      .Property<&TTiWidget::OnValue>("OnValue")
      .Method<&TTiWidget::Clicked>("Clicked")
      .Method<&TTiWidget::ValueChanged>("ValueChanged");
  // Partner is registered both as a property and as a field; the two are looked up separately, by
  // FindProperty and FindField.
  RegisterClassInfo<TTiFancyWidget, TTiWidget>("TTiFancyWidget")
      .Property<&TTiFancyWidget::Partner>("Partner")
      .Field<&TTiFancyWidget::Partner>("Partner");
  RegisterStandardColors();
}

class VclTypInfo : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The two library base classes are registered
  // first, since the test classes name them as parents.
  static void SetUpTestSuite() {
    RegisterClassInfo<TPersistent>("TPersistent");
    RegisterClassInfo<TComponent, TPersistent>("TComponent");
    RegisterTiClasses();
  }
};

TEST_F(VclTypInfo, CreatesRegisteredComponentClassesByNameWithTheirOwner) {
  TComponent* owner = TComponent::Create(nullptr);
  TComponent* c = CreateComponentByName("ttifancywidget", owner);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(dynamic_cast<TTiFancyWidget*>(c), nullptr);
  EXPECT_EQ(c->Owner(), owner);
  // The pointer's static type is TComponent, so this holds only if the record is found from the
  // object's dynamic type.
  EXPECT_EQ(ClassInfoOf(c), FindClassInfo("TTiFancyWidget"));

  // Abstract classes, objects that are not components and unknown names
  // cannot be created.
  EXPECT_EQ(CreateComponentByName("TTiBase", owner), nullptr);
  EXPECT_EQ(CreateComponentByName("TTiThing", owner), nullptr);
  EXPECT_EQ(CreateComponentByName("TNoSuchClass", owner), nullptr);
  // Only the fancy widget is counted: the three refused creations must leave nothing behind in the
  // owner.
  EXPECT_EQ(owner->ComponentCount(), 1);
  owner->Free();
}

TEST_F(VclTypInfo, LooksUpThroughTheParentChain) {
  const TClassInfo* fancy = FindClassInfo("TTiFancyWidget");
  // Found by type here and by name above; the parent check below shows that both ways lead to the
  // same record.
  const TClassInfo* widget = FindClassInfo(typeid(TTiWidget));
  ASSERT_NE(fancy, nullptr);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(fancy->Parent(), widget);
  EXPECT_TRUE(fancy->InheritsFrom(FindClassInfo("TComponent")));
  EXPECT_FALSE(widget->InheritsFrom(fancy));

  // Equal addresses mean that the inherited entry itself is returned, not a copy. The search
  // climbs two levels here, from TTiFancyWidget past TTiWidget to TTiBase.
  EXPECT_EQ(fancy->FindProperty("basevalue"), FindClassInfo("TTiBase")->FindProperty("BaseValue"));
  EXPECT_EQ(fancy->FindMethod("CLICKED"), widget->FindMethod("Clicked"));
  EXPECT_NE(fancy->FindField("Partner"), nullptr);
  // The search only goes up: what a derived class adds stays invisible from its parent.
  EXPECT_EQ(widget->FindProperty("Partner"), nullptr);
  EXPECT_EQ(widget->FindField("Partner"), nullptr);
}

TEST_F(VclTypInfo, EverySetterStyleWritesItsKindThroughTheRegistry) {
  TTiFancyWidget* w = TTiFancyWidget::Make<TTiFancyWidget>(nullptr);
  TTiWidget* buddy = TTiWidget::Make<TTiWidget>(nullptr);
  const TClassInfo* c = ClassInfoOf(w);
  // Looks a property up from the derived class, checks its kind and hands it back for the write.
  // It uses EXPECT because gtest's ASSERT macros return without a value, which a lambda returning
  // a pointer cannot do.
  auto prop = [&](const char* Name, TPropKind Kind) {
    const TPropInfo* p = c->FindProperty(Name);
    EXPECT_NE(p, nullptr) << Name;
    if (p) {
      EXPECT_EQ(p->Kind, Kind) << Name;
    }
    return p;
  };

  prop("Size", TPropKind::Integer)->SetOrd(w, 42);
  const TPropInfo* small = prop("Small", TPropKind::Integer);
  EXPECT_EQ(small->Min, -32768);
  EXPECT_EQ(small->Max, 32767);
  small->SetOrd(w, -7);
  prop("Flag", TPropKind::Boolean)->SetOrd(w, 1);
  prop("Ratio", TPropKind::Float)->SetFloat(w, 0.25);
  prop("Label", TPropKind::String)->SetString(w, u"Go");
  const TPropInfo* shape = prop("Shape", TPropKind::Enum);
  EXPECT_EQ(*shape->Type, typeid(TTiShape));
  // Ordinal 2 is tsStar, as the enumerators count from 0.
  shape->SetOrd(w, 2);
  const TPropInfo* shapes = prop("Shapes", TPropKind::Set);
  // The width is that of the set's 32 bits, not the number of enumerators, which is three.
  EXPECT_EQ(shapes->Width, 32);
  // Bits 0 and 2 are set, so the set must hold tsRound and tsStar and leave out tsSquare.
  shapes->SetOrd(w, 0b101);
  prop("Mask", TPropKind::Set)->SetOrd(w, 0b110);
  // Too large for a signed 32-bit integer, so Color holds it as a negative number; the check below
  // casts back to unsigned to compare the bits.
  prop("Color", TPropKind::Color)->SetOrd(w, 0xFF4D483F);
  const TPropInfo* ref = prop("Buddy", TPropKind::Component);
  EXPECT_TRUE(ref->Accepts(buddy));
  ref->SetComponent(w, buddy);
  // An object property yields the address of the embedded member, so there is nothing to assign.
  EXPECT_EQ(prop("Thing", TPropKind::Object)->GetObject(w), &w->Thing);
  prop("Lines", TPropKind::Strings)->SetStrings(w, {u"a", u"b"});
  const TPropInfo* border = prop("Border", TPropKind::Ints);
  // Fatal on failure, because SetInts is given an array of exactly four numbers, in the order
  // left, top, right, bottom.
  ASSERT_EQ(border->Width, 4);
  const int ints[4] = {1, 2, 3, 4};
  border->SetInts(w, ints);
  // A reference property of a derived class accepts only that class.
  EXPECT_FALSE(prop("Partner", TPropKind::Component)->Accepts(w->Owner()));

  EXPECT_EQ(w->FSize, 42);
  EXPECT_EQ(w->Small, -7);
  EXPECT_TRUE(w->Flag);
  // 0.25 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(w->Ratio, 0.25);
  EXPECT_EQ(w->Label, u"Go!");
  EXPECT_EQ(w->Shape, TTiShape::tsStar);
  EXPECT_TRUE(w->Shapes == (TTiShapes{TTiShape::tsRound, TTiShape::tsStar}));
  EXPECT_EQ(w->Mask, 0b110u);
  EXPECT_EQ(static_cast<std::uint32_t>(w->Color), 0xFF4D483Fu);
  EXPECT_EQ(w->Buddy, buddy);
  EXPECT_EQ(w->Lines, (std::vector<UnicodeString>{u"a", u"b"}));
  EXPECT_EQ(w->Border.left, 1);
  EXPECT_EQ(w->Border.bottom, 4);
  buddy->Free();
  w->Free();
}

TEST_F(VclTypInfo, RegisteredMethodsBindEventsEqualToBind) {
  TTiWidget* w = TTiWidget::Make<TTiWidget>(nullptr);
  const TClassInfo* c = ClassInfoOf(w);
  const TPropInfo* onClick = c->FindProperty("OnClick");
  const TPropInfo* onValue = c->FindProperty("OnValue");
  const TMethodInfo* clicked = c->FindMethod("Clicked");
  const TMethodInfo* changed = c->FindMethod("ValueChanged");
  // All four pointers are dereferenced below, so the test must stop here if one is null.
  ASSERT_TRUE(onClick && onValue && clicked && changed);

  // The signatures tell which method fits which event.
  EXPECT_EQ(*onClick->Type, *clicked->Signature);
  EXPECT_EQ(*onValue->Type, *changed->Signature);
  EXPECT_NE(*onClick->Type, *changed->Signature);

  // The widget is both the object that holds the event and the receiver of the call.
  onClick->SetEvent(w, w, clicked);
  onValue->SetEvent(w, w, changed);
  EXPECT_TRUE(w->OnClick == TNotifyEvent::Bind<&TTiWidget::Clicked>(w));
  EXPECT_TRUE(w->OnValue == (TEvent<void(TObject*, int)>::Bind<&TTiWidget::ValueChanged>(w)));
  EXPECT_TRUE(w->OnClick.IsOf(w));
  // A null method clears the event, which then tests as false.
  onClick->SetEvent(w, w, nullptr);
  EXPECT_FALSE(w->OnClick);
  w->Free();
}

TEST_F(VclTypInfo, RegisteringAgainKeepsOneEntryAndConflictsThrow) {
  const TClassInfo* before = FindClassInfo("TTiWidget");
  // Counted before the second registration: a property registered again under its name must not
  // add a second entry.
  std::size_t props = before->OwnProperties().size();
  RegisterTiClasses();
  EXPECT_EQ(FindClassInfo("TTiWidget"), before);
  EXPECT_EQ(before->OwnProperties().size(), props);

  // Conflicts are refused both ways: a known name for another type, then a known type under
  // another name. The refused name must not be left in the registry.
  EXPECT_THROW(RegisterClassInfo<TTiFancyWidget>("TTiWidget"), std::logic_error);
  EXPECT_THROW(RegisterClassInfo<TTiWidget>("TTiOtherName"), std::logic_error);
  EXPECT_EQ(FindClassInfo("TTiOtherName"), nullptr);
  // The two names differ only in case but carry the values 0 and 2, so a lookup that ignores case
  // could not tell them apart.
  EXPECT_THROW(RegisterEnum<TTiShape>("TTiShape", {{"tsRound", TTiShape::tsRound}, {"TSROUND", TTiShape::tsStar}}),
               std::logic_error);
}

TEST_F(VclTypInfo, EnumMembersAndColourNamesIgnoreCase) {
  const TEnumInfo* e = FindEnumInfo(typeid(TTiShape));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(FindEnumInfo("ttishape"), e);
  // Starts at a value no enumerator has, so the 1 checked below must have been written by
  // FindMember.
  std::int64_t v = -1;
  EXPECT_TRUE(e->FindMember("TSSQUARE", v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(e->FindMember("tsOval", v));

  struct {
    const char* Name;
    // Unsigned so that entries with the top byte set, such as 0xFF00000F, can be written as they
    // are; the signed result is cast before comparing. Red sits in the lowest byte.
    std::uint32_t Value;
  } const colours[] = {{"clBlack", 0},         {"CLWHITE", 0xFFFFFF},
                       {"clRed", 0x0000FF},    {"clBtnFace", 0xFF00000F},
                       {"clNone", 0x1FFFFFFF}, {"clWindowText", 0xFF000008}};
  for (const auto& c : colours) {
    std::int32_t value = 0;
    EXPECT_TRUE(FindColorConstant(c.Name, value)) << c.Name;
    EXPECT_EQ(static_cast<std::uint32_t>(value), c.Value) << c.Name;
  }
  std::int32_t value = 0;
  EXPECT_FALSE(FindColorConstant("clPink", value));
}

}  // namespace
