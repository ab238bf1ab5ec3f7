// Controls, forms, the application and the screen of the component library.
#include <gtest/gtest.h>

#include <vector>

#include "vcl/controls.h"
#include "vcl/forms.h"
#include "win/messages.h"
#include "win/sysparams.h"

namespace {

// Records the messages its WndProc sees; sets *Freed when it goes.
template <typename Base>
class Recorder : public Base {
 public:
  explicit Recorder(TComponent* AOwner, bool* Freed = nullptr) : Base(AOwner), FFreed(Freed) {}
  ~Recorder() override {
    if (FFreed) *FFreed = true;
  }
  static Recorder* Create(TComponent* AOwner, bool* Freed = nullptr) {
    return TObject::Make<Recorder>(AOwner, Freed);
  }
  void WndProc(TMessage& Message) override {
    Messages.push_back(Message.Msg);
    if (Message.Msg == WM_USER + 1) {
      Message.Result = 42;
      return;
    }
    Base::WndProc(Message);
  }
  std::vector<UINT> Messages;

 private:
  bool* FFreed;
};

using ControlRecorder = Recorder<TControl>;
using WinRecorder = Recorder<TWinControl>;

bool Saw(const std::vector<UINT>& Log, UINT Msg) {
  for (UINT m : Log)
    if (m == Msg) return true;
  return false;
}

class VclControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitForms(); }
  void TearDown() override { DoneForms(); }
};

TEST_F(VclControlsTest, ShiftStateBitsAreFixed) {
  // Messages and tables carry the state as a number.
  EXPECT_EQ((TShiftState{ssShift, ssCtrl}.Bits()), 0x5u);
  EXPECT_EQ((TShiftState{ssDouble, ssTouch}.Bits()), 0xC0u);
  EXPECT_TRUE(TShiftState::FromBits(0x100).Contains(ssPen));
  TShiftState s = TShiftState{ssLeft} + ssAlt - ssLeft;
  EXPECT_EQ(s, TShiftState{ssAlt});
  EXPECT_EQ(static_cast<int>(mbX1), 3);
  EXPECT_EQ(static_cast<int>(mbX2), 4);
}

TEST_F(VclControlsTest, ClientCoordinatesFollowTheParentChain) {
  TForm* form = TForm::Create(nullptr);
  form->SetBounds(100, 50, 400, 300);
  TWinControl* panel = TWinControl::Create(form);
  panel->SetParent(form);
  panel->SetBounds(10, 20, 200, 100);
  TControl* inner = TControl::Create(form);
  inner->SetParent(panel);
  inner->SetBounds(5, 6, 10, 10);

  POINT s = inner->ClientToScreen(POINT{1, 2});
  EXPECT_EQ(s.x, 116);
  EXPECT_EQ(s.y, 78);
  POINT c = panel->ScreenToClient(s);
  EXPECT_EQ(c.x, 6);
  EXPECT_EQ(c.y, 8);
  // Negative sizes are clamped, positions are not.
  inner->SetBounds(-3, -4, -10, 5);
  EXPECT_EQ(inner->Width(), 0);
  EXPECT_EQ(inner->ClientToScreen(POINT{0, 0}).x, 107);
  form->Free();
}

TEST_F(VclControlsTest, WindowIsMadeOnDemandAndRoutesToWndProc) {
  TForm* form = TForm::Create(nullptr);
  WinRecorder* child = WinRecorder::Create(form);
  child->SetParent(form);
  EXPECT_FALSE(child->HandleAllocated());
  EXPECT_EQ(child->Perform(WM_USER + 1), 42);  // no window needed
  EXPECT_FALSE(child->HandleAllocated());

  HWND h = child->Handle();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(form->HandleAllocated());  // the parent's window came first
  EXPECT_EQ(TWinControl::FromHandle(h), child);
  EXPECT_TRUE(Saw(child->Messages, WM_NCCREATE));
  EXPECT_TRUE(Saw(child->Messages, WM_CREATE));
  EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), 42);
  // What WndProc passes on reaches the window's default procedure.
  EXPECT_EQ(SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"abc")), TRUE);
  EXPECT_EQ(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0), 3);

  // Destroying the parent's window takes the child's with it.
  form->DestroyHandle();
  EXPECT_FALSE(child->HandleAllocated());
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(TWinControl::FromHandle(h), nullptr);
  EXPECT_TRUE(Saw(child->Messages, WM_NCDESTROY));
  EXPECT_NE(child->Handle(), nullptr);  // made again on demand
  form->Free();
}

TEST_F(VclControlsTest, ParentFreesItsChildrenAndFreedChildLeavesItsParent) {
  bool childFreed = false, otherFreed = false;
  TForm* form = TForm::Create(nullptr);
  // Parented to the form but owned by nobody: the form still frees it.
  WinRecorder* child = WinRecorder::Create(nullptr, &childFreed);
  child->SetParent(form);
  HWND h = child->Handle();
  ControlRecorder* other = ControlRecorder::Create(nullptr, &otherFreed);
  other->SetParent(form);
  ASSERT_EQ(form->ControlCount(), 2);
  other->Free();
  EXPECT_TRUE(otherFreed);
  EXPECT_EQ(form->ControlCount(), 1);
  form->Free();
  EXPECT_TRUE(childFreed);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(VclControlsTest, ParentCannotBecomeItsOwnDescendant) {
  TWinControl* a = TWinControl::Create(nullptr);
  TWinControl* b = TWinControl::Create(nullptr);
  b->SetParent(a);
  a->SetParent(b);
  EXPECT_EQ(a->Parent(), nullptr);
  a->SetParent(a);
  EXPECT_EQ(a->Parent(), nullptr);
  b->SetParent(nullptr);
  EXPECT_EQ(a->ControlCount(), 0);
  b->Free();
  a->Free();
}

TEST_F(VclControlsTest, MessageBoxIsRecordedAndAnsweredWithItsDefaultButton) {
  Application->SetQuietMessageBoxes(true);
  Application->ClearMessageBoxes();
  struct Case {
    int Flags, Want;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
  };
  for (const Case& c : cases) EXPECT_EQ(Application->MessageBox(u"text", u"caption", c.Flags), c.Want) << c.Flags;
  Application->SetNextMessageBoxResult(IDNO);
  EXPECT_EQ(Application->MessageBox(u"Save?", u"Question", MB_YESNO), IDNO);
  EXPECT_EQ(Application->MessageBox(u"Save?", u"Question", MB_YESNO), IDYES);  // only once

  const auto& log = Application->MessageBoxes();
  ASSERT_EQ(log.size(), std::size(cases) + 2);
  EXPECT_EQ(log.back().Text, u"Save?");
  EXPECT_EQ(log.back().Caption, u"Question");
  EXPECT_EQ(log.back().Flags, MB_YESNO);
}

TEST_F(VclControlsTest, ScreenFontsAreSortedAndFoundWithoutCase) {
  Screen->SetFonts({u"Tahoma", u"arial", u"Segoe UI"});
  ASSERT_EQ(Screen->Fonts().size(), 3u);
  EXPECT_EQ(Screen->Fonts()[0], u"arial");
  EXPECT_EQ(Screen->Fonts()[1], u"Segoe UI");
  EXPECT_EQ(Screen->IndexOfFont(u"SEGOE UI"), 1);
  EXPECT_EQ(Screen->IndexOfFont(u"Segoe"), -1);

  zt::platform::SetScreenSize(1024, 768);
  EXPECT_EQ(Screen->Width(), 1024);
  EXPECT_EQ(Screen->WorkAreaRect().bottom, 728);
  zt::platform::ResetSystemParameters();
}

TEST(VclFormsLifetime, InitAndDoneAreCounted) {
  ASSERT_EQ(Application, nullptr);
  InitForms();
  TApplication* app = Application;
  InitForms();
  EXPECT_EQ(Application, app);
  DoneForms();
  EXPECT_EQ(Application, app);
  DoneForms();
  EXPECT_EQ(Application, nullptr);
  EXPECT_EQ(Screen, nullptr);
  DoneForms();  // unmatched: nothing
  EXPECT_EQ(Application, nullptr);
}

}  // namespace
