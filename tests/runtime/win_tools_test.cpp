// The platform routines shared by controls and forms, and the module's start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "runtime/win_tools.h"
#include "support/test_support.h"
#include "vcl/sysutils.h"
#include "win/input.h"
#include "win/kernel.h"
#include "win/messages.h"
#include "win/sysparams.h"

namespace {

struct Received {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
};

// Records the mouse and redraw messages its WndProc sees.
template <typename Base>
class Recorder : public Base {
 public:
  explicit Recorder(TComponent* AOwner) : Base(AOwner) {}
  static Recorder* Create(TComponent* AOwner) { return TObject::Make<Recorder>(AOwner); }
  // Logs the message before the base class handles it, so the entry holds the values as they
  // arrived, whatever the handler does to Message. The range from WM_MOUSEFIRST to WM_MOUSELAST
  // takes in moves and button messages alike.
  void WndProc(TMessage& Message) override {
    if ((Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) || Message.Msg == WM_SETREDRAW)
      Log.push_back({Message.Msg, Message.WParam, Message.LParam});
    Base::WndProc(Message);
  }
  std::vector<Received> Log;
};

class WinToolsTest : public ::testing::Test {
 protected:
  // Input and system parameters are reset before the form is made, so no cursor position, key or
  // forced failure from an earlier test reaches this one. Form owns Self and Target, and TearDown
  // frees the form alone.
  void SetUp() override {
    InitForms();
    Application->SetQuietMessageBoxes(true);
    zt::platform::ResetInputState();
    zt::platform::ResetSystemParameters();
    // A form at (100, 50) on the screen with a windowed control at (10, 20)
    // and a plain control at (200, 100) inside it.
    Form = TForm::Create(nullptr);
    Form->SetBounds(100, 50, 400, 300);
    Form->Show();
    Self = Recorder<TWinControl>::Create(Form);
    Self->SetParent(Form);
    Self->SetBounds(10, 20, 100, 100);
    Target = Recorder<TControl>::Create(Form);
    Target->SetParent(Form);
    Target->SetBounds(200, 100, 50, 50);
  }
  // The form goes first, so that messages its destruction leaves in the queue are drained too.
  // DoneForms comes last as the counterpart of InitForms.
  void TearDown() override {
    Form->Free();
    DrainQueue();
    zt::platform::ResetInputState();
    zt::platform::ResetSystemParameters();
    DoneForms();
  }
  // An empty filter takes messages for any window of the thread and WM_QUIT as well; a quit
  // request left behind would reach the next test that peeks.
  static void DrainQueue() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  TForm* Form = nullptr;
  Recorder<TWinControl>* Self = nullptr;
  Recorder<TControl>* Target = nullptr;
};

TEST_F(WinToolsTest, HandOverMouseDownSendsUpThenDownAtTheSameScreenPoint) {
  // Both messages are expected with the same WParam: the MK_ bit of the button itself plus Shift
  // and Ctrl. Alt has no MK_ bit, so Ctrl+Alt with the middle button gives MK_MBUTTON |
  // MK_CONTROL. The X buttons are named in the high word and add no bit to the low word.
  struct Case {
    TMouseButton Button;
    TShiftState Shift;
    UINT Up, Down;
    WPARAM WParam;
  } cases[] = {
      {mbLeft, {}, WM_LBUTTONUP, WM_LBUTTONDOWN, MK_LBUTTON},
      {mbRight, {ssShift}, WM_RBUTTONUP, WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT},
      {mbMiddle, {ssCtrl, ssAlt}, WM_MBUTTONUP, WM_MBUTTONDOWN, MK_MBUTTON | MK_CONTROL},
      {mbX1, {}, WM_XBUTTONUP, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1)},
      {mbX2, {ssShift, ssCtrl}, WM_XBUTTONUP, WM_XBUTTONDOWN, MAKEWPARAM(MK_SHIFT | MK_CONTROL, XBUTTON2)},
  };
  for (const Case& c : cases) {
    Self->Log.clear();
    Target->Log.clear();
    // Self's (30, 40) is the screen's (140, 110), which is Target's (-160, -40).
    HandOverMouseDown(Self, Target, c.Button, c.Shift, 30, 40);
    ASSERT_EQ(Self->Log.size(), 1u) << c.Button;
    EXPECT_EQ(Self->Log[0].Msg, c.Up);
    EXPECT_EQ(Self->Log[0].WParam, c.WParam);
    EXPECT_EQ(Self->Log[0].LParam, MAKELPARAM(30, 40));
    ASSERT_EQ(Target->Log.size(), 1u);
    EXPECT_EQ(Target->Log[0].Msg, c.Down);
    EXPECT_EQ(Target->Log[0].WParam, c.WParam);
    EXPECT_EQ(GET_X_LPARAM(Target->Log[0].LParam), -160);
    EXPECT_EQ(GET_Y_LPARAM(Target->Log[0].LParam), -40);
    // The low word read without its sign is 65536 - 160 = 65376; GET_X_LPARAM above extends the
    // sign and gives back -160.
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(Target->Log[0].LParam)), 0x10000 - 160);
  }
}

TEST_F(WinToolsTest, HandOverMouseDownWithoutTargetOnlyReleases) {
  HandOverMouseDown(Self, nullptr, mbLeft, {}, 5, 6);
  ASSERT_EQ(Self->Log.size(), 1u);
  EXPECT_EQ(Self->Log[0].Msg, WM_LBUTTONUP);
  EXPECT_TRUE(Target->Log.empty());

  // A windowed target gets the press through its window, at its own coordinates.
  auto* other = Recorder<TWinControl>::Create(Form);
  other->SetParent(Form);
  other->SetBounds(12, 24, 10, 10);
  // Self's (5, 6) is (15, 26) in the form, and less other's corner (12, 24) that is (3, 2).
  HandOverMouseDown(Self, other, mbRight, {}, 5, 6);
  EXPECT_TRUE(other->HandleAllocated());
  ASSERT_EQ(other->Log.size(), 1u);
  EXPECT_EQ(other->Log[0].Msg, WM_RBUTTONDOWN);
  EXPECT_EQ(other->Log[0].LParam, MAKELPARAM(3, 2));
}

TEST_F(WinToolsTest, SendMouseMoveUsesTheCursorInClientCoordinates) {
  // The cursor on the corner of Target's client area, wherever the frame puts it.
  POINT corner = Target->ClientToScreen(POINT{0, 0});
  SetCursorPos(corner.x, corner.y);
  SendMouseMove(Target);
  ASSERT_EQ(Target->Log.size(), 1u);
  EXPECT_EQ(Target->Log[0].Msg, WM_MOUSEMOVE);
  EXPECT_EQ(Target->Log[0].WParam, 0u);
  EXPECT_EQ(Target->Log[0].LParam, MAKELPARAM(0, 0));

  zt::platform::SetGetCursorPosFails(true);
  SendMouseMove(Target);  // no position, no move
  EXPECT_EQ(Target->Log.size(), 1u);
}

TEST_F(WinToolsTest, RemovePendingMessageTakesOneAndKeepsAQuitRequest) {
  HWND h = Self->Handle();
  PostMessageW(h, WM_MOUSEMOVE, 0, 1);
  PostMessageW(h, WM_MOUSEMOVE, 0, 2);
  PostMessageW(h, WM_USER, 0, 3);
  EXPECT_TRUE(RemovePendingMouseMove(h));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_MOUSEMOVE);
  EXPECT_EQ(m.lParam, 2);
  EXPECT_FALSE(RemovePendingMouseMove(h));  // the WM_USER is out of range
  ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);

  // PeekMessageW returns WM_QUIT whatever message range it is given, so a filtered removal can
  // pick it up by accident. RemovePendingMessage then has to post it again with its exit code,
  // here 7, or the program would miss its request to end.
  PostQuitMessage(7);
  EXPECT_FALSE(RemovePendingMessage(WM_MOUSEMOVE, WM_MOUSEMOVE, h));  // took WM_QUIT, posted it again
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  // Nothing else was posted (the visible window's own WM_PAINT is not a posted message).
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE));
}

TEST_F(WinToolsTest, RefreshCursorPosSetsTheSamePointOnlyWhenItCanReadIt) {
  SetCursorPos(40, 30);
  int before = zt::platform::SetCursorPosCount();
  RefreshCursorPos();
  EXPECT_EQ(zt::platform::SetCursorPosCount(), before + 1);
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 30);
  zt::platform::SetGetCursorPosFails(true);
  RefreshCursorPos();
  EXPECT_EQ(zt::platform::SetCursorPosCount(), before + 1);
}

TEST_F(WinToolsTest, KeyAndTouchTests) {
  EXPECT_FALSE(IsKeyDown(VK_SHIFT));
  zt::platform::SetKeyDown(VK_SHIFT, true);
  EXPECT_TRUE(IsKeyDown(VK_SHIFT));
  zt::platform::SetKeyToggled(VK_CAPITAL, true);
  EXPECT_FALSE(IsKeyDown(VK_CAPITAL));  // toggled is not down
  EXPECT_TRUE(IsTouchShift(TShiftState::FromBits(0x80)));
  EXPECT_FALSE(IsTouchShift(TShiftState{ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssPen}));
}

TEST_F(WinToolsTest, SystemSettingsAndTheirFallbacks) {
  zt::platform::SetScreenSize(1600, 900);
  RECT r = GetWorkArea();
  // The work area ends 40 above the bottom of the 900-pixel screen. That makes the fallback
  // visible below: when the query fails, the full screen size comes back and the bottom is 900.
  EXPECT_EQ(r.bottom, 860);
  zt::platform::SetSystemParametersFails(SPI_GETWORKAREA, true);
  r = GetWorkArea();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1600);
  EXPECT_EQ(r.bottom, 900);

  EXPECT_TRUE(GetMinimizeAnimation());
  SetMinimizeAnimation(false);
  EXPECT_FALSE(GetMinimizeAnimation());
  auto calls = zt::platform::SystemParametersCalls();
  // Guards the loop: with no SPI_SETANIMATION call recorded, its checks would not run at all and
  // the test would pass for nothing.
  bool sawSet = false;
  for (const auto& c : calls)
    if (c.Action == SPI_SETANIMATION) {
      sawSet = true;
      EXPECT_EQ(c.WinIni & SPIF_UPDATEINIFILE, 0u);  // never written to the profile
      EXPECT_EQ(c.UiParam, sizeof(ANIMATIONINFO));
    }
  EXPECT_TRUE(sawSet);
  // Switched on again before the query is made to fail, so that false can only come from the
  // fallback and not from the setting.
  SetMinimizeAnimation(true);
  zt::platform::SetSystemParametersFails(SPI_GETANIMATION, true);
  EXPECT_FALSE(GetMinimizeAnimation());
}

TEST_F(WinToolsTest, HintMessageBoxSplitsTheHint) {
  // The first bar splits the hint: a|b|c gives a as caption and b|c as text. Without a bar the
  // whole hint serves as both, and a bar at the start leaves the caption empty.
  struct Case {
    const char16_t* Hint;
    const char16_t* Caption;
    const char16_t* Text;
  } cases[] = {
      {u"Error|The synthesizer could not be opened.", u"Error", u"The synthesizer could not be opened."},
      {u"No bar here", u"No bar here", u"No bar here"},
      {u"a|b|c", u"a", u"b|c"},
      {u"|only long", u"", u"only long"},
  };
  Application->ClearMessageBoxes();
  for (const Case& c : cases) HintMessageBox(c.Hint, MB_OK | MB_ICONERROR);
  // Set after the loop, so the answer goes to the question box and shows that HintMessageBox
  // returns it. The log then holds the four cases and this box.
  Application->SetNextMessageBoxResult(IDNO);
  EXPECT_EQ(HintMessageBox(u"Q|Really?", MB_YESNO), IDNO);
  const auto& log = Application->MessageBoxes();
  ASSERT_EQ(log.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(log[i].Caption, cases[i].Caption) << i;
    EXPECT_EQ(log[i].Text, cases[i].Text) << i;
    EXPECT_EQ(log[i].Flags, MB_OK | MB_ICONERROR);
  }
}

TEST_F(WinToolsTest, RedrawIsSwitchedOnlyForVisibleControls) {
  zt::platform::ClearRedrawCalls();
  DisableRedraw(Self);
  EnableRedraw(Self, RDW_INVALIDATE | RDW_ALLCHILDREN);
  ASSERT_EQ(Self->Log.size(), 2u);
  EXPECT_EQ(Self->Log[0].Msg, WM_SETREDRAW);
  EXPECT_EQ(Self->Log[0].WParam, 0u);
  EXPECT_EQ(Self->Log[1].WParam, 1u);
  auto calls = zt::platform::RedrawCalls();
  // One call for the pair: DisableRedraw repaints nothing, and EnableRedraw repaints the whole
  // window, since neither rectangle nor region is given.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Wnd, Self->Handle());
  EXPECT_FALSE(calls[0].HasRect);
  EXPECT_EQ(calls[0].Rgn, nullptr);
  EXPECT_EQ(calls[0].Flags, RDW_INVALIDATE | RDW_ALLCHILDREN);

  // A hidden control must get neither message. On Windows, WM_SETREDRAW with a nonzero WParam
  // makes a hidden window visible, so the pair would show it.
  Self->Hide();
  DisableRedraw(Self);
  EnableRedraw(Self, RDW_INVALIDATE);
  EXPECT_EQ(Self->Log.size(), 2u);
  EXPECT_EQ(zt::platform::RedrawCalls().size(), 1u);
}

TEST_F(WinToolsTest, FindParentFormWalksUpToTheFirstForm) {
  auto* inner = TControl::Create(Form);
  inner->SetParent(Self);
  EXPECT_EQ(FindParentForm(inner), Form);
  EXPECT_EQ(FindParentForm(Form), Form);
  // A form inside another control is the nearest form.
  auto* embedded = TForm::Create(Form);
  embedded->SetParent(Self);
  auto* deep = TControl::Create(Form);
  deep->SetParent(embedded);
  EXPECT_EQ(FindParentForm(deep), embedded);
  // Has neither owner nor parent: the walk ends at null, and the test has to free it itself.
  auto* orphan = TControl::Create(nullptr);
  EXPECT_EQ(FindParentForm(orphan), nullptr);
  EXPECT_EQ(FindParentForm(nullptr), nullptr);
  orphan->Free();
}

TEST_F(WinToolsTest, SafeFileExistsRestoresTheErrorMode) {
  zt::test::TempDir dir;
  auto file = dir.Write("a.dls", "x");
  std::filesystem::create_symlink(file, dir / "link.dls");
  // The error mode holds for the whole process. Setting a nonzero one first shows that
  // SafeFileExists puts back what it found, and not just 0; the test's own change is undone at the
  // end.
  UINT old = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  EXPECT_TRUE(SafeFileExists(zt::test::W(file.string())));
  EXPECT_TRUE(SafeFileExists(zt::test::W((dir / "link.dls").string())));
  EXPECT_FALSE(SafeFileExists(zt::test::W((dir / "missing.dls").string())));
  EXPECT_FALSE(SafeFileExists(zt::test::W(dir.Path().string())));  // a folder is not a file
  EXPECT_FALSE(SafeFileExists(u""));
  EXPECT_EQ(GetErrorMode(), SEM_NOOPENFILEERRORBOX);
  SetErrorMode(old);
}

TEST_F(WinToolsTest, ShellFolderFallsBackToTheTempFolderWithOneDelimiter) {
  UnicodeString temp = GetTempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), u'/');
  // 0x7FFF serves as a folder id that cannot be resolved, so the temp folder is returned. The
  // check on the last character but one shows that no second delimiter was added to the one
  // GetTempFolder ends with.
  UnicodeString bad = GetShellFolder(0x7FFF);
  EXPECT_EQ(bad, temp);
  ASSERT_GE(bad.size(), 2u);
  EXPECT_NE(bad[bad.size() - 2], u'/');

  UnicodeString fonts = GetShellFolder(CSIDL_FONTS);
  ASSERT_FALSE(fonts.empty());
  EXPECT_EQ(fonts.back(), u'/');
  EXPECT_NE(fonts[fonts.size() - 2], u'/');
}

TEST_F(WinToolsTest, PopupPointIsStored) {
  SetLastPopupPoint(-5, 2147483647);
  EXPECT_EQ(LastPopupPoint.x, -5);
  EXPECT_EQ(LastPopupPoint.y, 2147483647);
}

// Start-up with and without Segoe UI among the installed fonts.
class WinToolsStartupTest : public ::testing::TestWithParam<bool> {};

TEST_P(WinToolsStartupTest, FontSubstitutesNumberFormatAndDialogs) {
  const bool segoe = GetParam();
  InitForms();  // the test's own use, so that the fonts can be set before start-up
  if (segoe)
    Screen->SetFonts({u"Arial", u"Segoe UI", u"Tahoma"});
  else
    Screen->SetFonts({u"Arial", u"Tahoma"});
  // Values that start-up must replace. With the comma and point left in place the two numbers
  // would read 1234,5 and 1.234.567,25; the expected texts have a point for the decimals and no
  // grouping. The dialog flag and popup point are set for the same reason.
  FormatSettings.DecimalSeparator = u',';
  FormatSettings.ThousandSeparator = u'.';
  UseLatestCommonDialogs = true;
  SetLastPopupPoint(3, 4);

  ASSERT_TRUE(WinTools_Init());
  EXPECT_EQ(UIFontFile, segoe ? u"segoeui" : u"arial");
  EXPECT_EQ(EllipsisChar, segoe ? u'\u22EF' : u'-');
  EXPECT_EQ(FloatToStr(1234.5), u"1234.5");
  EXPECT_EQ(FloatToStrF(1234567.25, ffNumber, 15, 2), u"1234567.25");
  // Kept off, since otherwise a change of the system's settings would let Application load the
  // locale's format over the one set here.
  EXPECT_FALSE(Application->UpdateFormatSettings());
  EXPECT_FALSE(UseLatestCommonDialogs);
  EXPECT_EQ(LastPopupPoint.x, 0);

  WinTools_Fini();
  EXPECT_TRUE(UIFontFile.empty());
  EXPECT_EQ(UpdateLayeredWindowProc, nullptr);
  EXPECT_NE(Application, nullptr);  // the test's use still holds it
  DoneForms();
  // Leave the module started, as the program's start-up left it.
  ASSERT_TRUE(WinTools_Init());
}

INSTANTIATE_TEST_SUITE_P(SegoeInstalled, WinToolsStartupTest, ::testing::Bool());

}  // namespace
