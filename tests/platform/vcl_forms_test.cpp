// Forms and the application's message step: two-phase life, modal loops
// driven by posted messages, the idle, message and main-window hooks, key
// pre-processing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/forms.h"
#include "win/clock.h"
#include "win/input.h"
#include "win/kernel.h"
#include "win/messages.h"
#include "win/testing_input.h"
#include "win/windowing.h"

namespace {

constexpr UINT kOpenInner = WM_APP + 1;
constexpr UINT kSetResult = WM_APP + 2;

std::vector<std::string>* g_log = nullptr;
void Log(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

// A form that reports its creation virtual, opens a nested modal form on
// kOpenInner and sets its ModalResult to WParam on kSetResult.
class ProbeForm : public TForm {
 public:
  VCL_CREATE(ProbeForm)
  explicit ProbeForm(TComponent* AOwner, std::string AName = "form") : TForm(AOwner), FName(std::move(AName)) {}
  void WndProc(TMessage& Message) override {
    if (Message.Msg == kOpenInner && Inner) {
      Log(FName + " opens inner at level " + std::to_string(Application->ModalLevel()));
      int r = Inner->ShowModal();
      Log("inner returned " + std::to_string(r));
      return;
    }
    if (Message.Msg == kSetResult) {
      Log(FName + " result " + std::to_string(Message.WParam) + " at level " +
          std::to_string(Application->ModalLevel()));
      SetModalResult(static_cast<int>(Message.WParam));
      return;
    }
    if (Message.Msg == CM_CONTROLLISTCHANGE && Message.LParam == 0)
      Log(FName + " lost a child while " + (IsDestroying() ? "destroying" : "alive"));
    TForm::WndProc(Message);
  }
  ProbeForm* Inner = nullptr;
  bool CreatedSawDerived = false;

 protected:
  void DoCreate() override {
    // Runs after construction: this override is reached, and so are the
    // derived class's other virtuals.
    CreatedSawDerived = IsFormControl() && FName.size() > 0;
    Log(FName + " created");
    TForm::DoCreate();
  }

 private:
  std::string FName;
};

class VclFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitForms();
    Application->SetQuietMessageBoxes(true);
    g_log = &LogLines;
    Drain();
  }
  void TearDown() override {
    Drain();
    g_log = nullptr;
    DoneForms();
  }
  static void Drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  std::vector<std::string> LogLines;
};

TEST_F(VclFormsTest, CreationAndDestructionReachTheDerivedClass) {
  ProbeForm* form = ProbeForm::Create(nullptr, "outer");
  EXPECT_TRUE(form->CreatedSawDerived);
  TControl* child = TControl::Create(form);
  child->SetParent(form);
  form->Free();
  EXPECT_EQ(LogLines, (std::vector<std::string>{"outer created", "outer lost a child while destroying"}));
}

TEST_F(VclFormsTest, NestedModalLoopsEndInOrder) {
  ProbeForm* outer = ProbeForm::Create(nullptr, "outer");
  ProbeForm* inner = ProbeForm::Create(nullptr, "inner");
  outer->Inner = inner;
  HWND ho = outer->Handle(), hi = inner->Handle();
  ASSERT_NE(ho, nullptr);
  ASSERT_NE(hi, nullptr);
  PostMessageW(ho, kOpenInner, 0, 0);
  PostMessageW(hi, kSetResult, mrOk, 0);
  PostMessageW(ho, kSetResult, mrYes, 0);

  EXPECT_EQ(outer->ShowModal(), mrYes);
  EXPECT_EQ(LogLines,
            (std::vector<std::string>{"outer created", "inner created", "outer opens inner at level 1",
                                      "inner result 1 at level 2", "inner returned 1", "outer result 6 at level 1"}));
  EXPECT_EQ(Application->ModalLevel(), 0);
  EXPECT_FALSE(outer->Visible());
  EXPECT_FALSE(inner->Visible());
  EXPECT_FALSE(outer->FormState().Contains(fsModal));
  inner->Free();
  outer->Free();
}

TEST_F(VclFormsTest, QuitEndsEveryModalLoopAndStaysQueued) {
  ProbeForm* outer = ProbeForm::Create(nullptr, "outer");
  ProbeForm* inner = ProbeForm::Create(nullptr, "inner");
  outer->Inner = inner;
  PostMessageW(outer->Handle(), kOpenInner, 0, 0);
  PostQuitMessage(7);
  EXPECT_EQ(outer->ShowModal(), mrCancel);
  EXPECT_EQ(LogLines.back(), "inner returned 2");
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(Application->Terminated());
  inner->Free();
  outer->Free();
}

TEST_F(VclFormsTest, ModalFormKeepsOpenWhenOnCloseRefusesAndDisablesOthers) {
  ProbeForm* other = ProbeForm::Create(nullptr, "other");
  other->Show();
  struct Closer {
    ProbeForm* Other;
    int Calls = 0;
    bool OtherEnabled = true;
    bool OtherWindowEnabled = true;
    void OnClose(TObject*, TCloseAction& Action) {
      OtherEnabled = Other->Enabled();
      OtherWindowEnabled = IsWindowEnabled(Other->Handle()) != FALSE;  // the platform's input follows
      if (++Calls == 1) Action = caNone;
    }
  } closer{other};
  ProbeForm* dlg = ProbeForm::Create(nullptr, "dlg");
  dlg->OnClose = TCloseEvent::Bind<&Closer::OnClose>(&closer);
  PostMessageW(dlg->Handle(), kSetResult, mrOk, 0);  // refused by OnClose
  PostMessageW(dlg->Handle(), kSetResult, mrNo, 0);
  EXPECT_EQ(dlg->ShowModal(), mrNo);
  EXPECT_EQ(closer.Calls, 2);
  EXPECT_FALSE(closer.OtherEnabled);
  EXPECT_FALSE(closer.OtherWindowEnabled);
  EXPECT_TRUE(other->Enabled());
  EXPECT_TRUE(IsWindowEnabled(other->Handle()));
  // A visible form cannot be made modal.
  EXPECT_EQ(other->ShowModal(), mrNone);
  dlg->Free();
  other->Free();
}

struct HookRecorder {
  std::vector<std::string> Seen;
  bool A(TMessage& M) {
    Seen.push_back("A");
    return M.Msg == WM_USER;
  }
  bool B(TMessage& M) {
    Seen.push_back("B");
    return false;
  }
  bool SelfRemoving(TMessage& M) {
    Seen.push_back("S");
    Application->UnhookMainWindow(TWindowHook::Bind<&HookRecorder::SelfRemoving>(this));
    return false;
  }
};

// The application's window: its procedure hands every message to
// Application->WndProc, as the application window of a program does.
LRESULT AppWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (!Application || Application->Handle() != Wnd) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  TMessage m{Msg, WParam, LParam, 0};
  Application->WndProc(m);
  return m.Result;
}

constexpr UINT kAppPing = WM_APP + 20;

// Main-window hooks that run modal loops and remove hooks while they run.
struct ModalHooks {
  ProbeForm* Outer = nullptr;
  ProbeForm* Inner = nullptr;
  int OpenerCalls = 0;
  int BottomCalls = 0;
  std::vector<std::string> Seen;
  bool Opener(TMessage& M) {
    if (M.Msg != kAppPing) return false;
    ++OpenerCalls;
    if (OpenerCalls == 1) {
      // Runs a nested modal loop from inside the hook; the next ping arrives
      // in that loop and comes back here.
      Seen.push_back("opener runs inner");
      PostMessageW(Application->Handle(), kAppPing, 0, 0);
      int r = Inner->ShowModal();
      Seen.push_back("inner returned " + std::to_string(r));
      return false;
    }
    // The re-entered call unhooks itself and the hook below it; neither may
    // run again, not even for the outer call still going on.
    Seen.push_back("opener unhooks");
    Application->UnhookMainWindow(TWindowHook::Bind<&ModalHooks::Opener>(this));
    Application->UnhookMainWindow(TWindowHook::Bind<&ModalHooks::Middle>(this));
    Inner->SetModalResult(mrOk);
    return false;
  }
  bool Middle(TMessage& M) {
    if (M.Msg == kAppPing) Seen.push_back("middle");
    return false;
  }
  bool Bottom(TMessage& M) {
    if (M.Msg != kAppPing) return false;
    ++BottomCalls;
    Seen.push_back("bottom");
    if (BottomCalls == 2) PostMessageW(Application->Handle(), kAppPing, 0, 0);
    if (BottomCalls == 3) Outer->SetModalResult(mrYes);
    return true;
  }
};

TEST_F(VclFormsTest, HooksUnhookedInsideNestedModalLoopsNeverRunAgain) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &AppWindowProc;
  wc.lpszClassName = u"VclFormsTestApp";
  ASSERT_TRUE(RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  HWND app = CreateWindowExW(0, u"VclFormsTestApp", u"app", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(app, nullptr);
  Application->SetHandle(app);

  ModalHooks h;
  h.Outer = ProbeForm::Create(nullptr, "outer");
  h.Inner = ProbeForm::Create(nullptr, "inner");
  Application->HookMainWindow(TWindowHook::Bind<&ModalHooks::Bottom>(&h));
  Application->HookMainWindow(TWindowHook::Bind<&ModalHooks::Middle>(&h));
  Application->HookMainWindow(TWindowHook::Bind<&ModalHooks::Opener>(&h));
  PostMessageW(app, kAppPing, 0, 0);

  EXPECT_EQ(h.Outer->ShowModal(), mrYes);
  EXPECT_EQ(h.Seen, (std::vector<std::string>{"opener runs inner", "opener unhooks", "bottom", "inner returned 1",
                                              "bottom", "bottom"}));
  EXPECT_EQ(Application->MainWindowHookCount(), 1);
  EXPECT_EQ(Application->ModalLevel(), 0);
  EXPECT_FALSE(h.Inner->Visible());

  Application->UnhookMainWindow(TWindowHook::Bind<&ModalHooks::Bottom>(&h));
  Application->SetHandle(nullptr);
  DestroyWindow(app);
  UnregisterClassW(u"VclFormsTestApp", nullptr);
  h.Inner->Free();
  h.Outer->Free();
}

TEST_F(VclFormsTest, MainWindowHooksCompareByObjectAndMethod) {
  HookRecorder r, other;
  Application->HookMainWindow(TWindowHook::Bind<&HookRecorder::A>(&r));
  Application->HookMainWindow(TWindowHook::Bind<&HookRecorder::A>(&r));  // once only
  Application->HookMainWindow(TWindowHook::Bind<&HookRecorder::B>(&r));
  Application->HookMainWindow(TWindowHook::Bind<&HookRecorder::A>(&other));
  Application->HookMainWindow(TWindowHook::Bind<&HookRecorder::SelfRemoving>(&r));
  EXPECT_EQ(Application->MainWindowHookCount(), 4);

  TMessage m{WM_USER + 5, 0, 0, 0};
  Application->WndProc(m);  // newest first; the self-removing one goes
  EXPECT_EQ(r.Seen, (std::vector<std::string>{"S", "B", "A"}));
  EXPECT_EQ(other.Seen, (std::vector<std::string>{"A"}));
  EXPECT_EQ(Application->MainWindowHookCount(), 3);

  // A hook that handles the message stops the ones below it.
  r.Seen.clear();
  TMessage handled{WM_USER, 0, 0, 0};
  Application->UnhookMainWindow(TWindowHook::Bind<&HookRecorder::A>(&other));
  Application->UnhookMainWindow(TWindowHook::Bind<&HookRecorder::B>(&other));  // not there: nothing
  Application->WndProc(handled);
  EXPECT_EQ(r.Seen, (std::vector<std::string>{"B", "A"}));
  Application->UnhookMainWindow(TWindowHook::Bind<&HookRecorder::A>(&r));
  Application->UnhookMainWindow(TWindowHook::Bind<&HookRecorder::B>(&r));
  EXPECT_EQ(Application->MainWindowHookCount(), 0);
}

class KeyControl : public TWinControl {
 public:
  VCL_CREATE(KeyControl)
  explicit KeyControl(TComponent* AOwner) : TWinControl(AOwner) {}
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CN_KEYDOWN && Message.WParam == static_cast<WPARAM>(VK_F5)) {
      Taken.push_back(VK_F5);
      Message.Result = 1;
      return;
    }
    TWinControl::Dispatch(Message);
  }
  void KeyDown(WORD& Key, TShiftState Shift) override { Reached.push_back(Key); }
  std::vector<WORD> Taken, Reached;
};

struct MessageFilter {
  int Seen = 0;
  void OnMessage(MSG& Msg, bool& Handled) {
    if (Msg.message == WM_APP + 9) {
      ++Seen;
      Handled = true;
    }
  }
  int Idles = 0;
  void OnIdle(TObject*, bool& Done) {
    ++Idles;
    Done = false;  // no waiting
  }
};

TEST_F(VclFormsTest, MessageStepRunsHooksAndKeyPreprocessing) {
  TForm* form = TForm::Create(nullptr);
  KeyControl* keys = KeyControl::Create(form);
  keys->SetParent(form);
  HWND h = keys->Handle();
  ASSERT_NE(h, nullptr);
  MessageFilter filter;
  Application->OnMessage = TMessageEvent::Bind<&MessageFilter::OnMessage>(&filter);
  Application->OnIdle = TIdleEvent::Bind<&MessageFilter::OnIdle>(&filter);

  PostMessageW(h, WM_KEYDOWN, VK_F5, 0);  // taken by the CN_KEYDOWN answer
  PostMessageW(h, WM_KEYDOWN, 'A', 0);
  PostMessageW(h, WM_APP + 9, 0, 0);  // taken by OnMessage
  Application->ProcessMessages();
  EXPECT_EQ(keys->Taken, (std::vector<WORD>{VK_F5}));
  EXPECT_EQ(keys->Reached, (std::vector<WORD>{'A'}));
  EXPECT_EQ(filter.Seen, 1);
  EXPECT_EQ(filter.Idles, 0);  // ProcessMessages never idles

  Application->HandleMessage();  // empty queue: the idle step
  EXPECT_EQ(filter.Idles, 1);
  Application->OnMessage = nullptr;
  Application->OnIdle = nullptr;
  form->Free();
}

// A focusable control that may claim every key through WM_GETDLGCODE.
class DialogKeyControl : public TWinControl {
 public:
  VCL_CREATE(DialogKeyControl)
  explicit DialogKeyControl(TComponent* AOwner) : TWinControl(AOwner) {}
  bool WantsAllKeys = false;
  std::vector<WORD> Reached;
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_GETDLGCODE) {
      Message.Result = WantsAllKeys ? DLGC_WANTALLKEYS : 0;
      return;
    }
    TWinControl::Dispatch(Message);
  }
  void KeyDown(WORD& Key, TShiftState) override { Reached.push_back(Key); }
};

// The idle step of the modal loop below: injects Escape once the form is up,
// then ends the loop with mrAbort if it is still running.
TCustomForm* g_escapeForm = nullptr;
int g_escapeSteps = 0;
bool EscapeStep() {
  ++g_escapeSteps;
  if (g_escapeSteps == 1) {
    zt::testing::KeyDown(VK_ESCAPE);
    zt::testing::KeyUp(VK_ESCAPE);
    return true;
  }
  if (g_escapeSteps == 2) {
    g_escapeForm->SetModalResult(mrAbort);
    PostMessageW(g_escapeForm->Handle(), WM_NULL, 0, 0);  // wakes the loop
    return true;
  }
  return false;
}

// A windowless child that cancels its modal form on Escape, as a cancel
// button does when the dialog key reaches it.
class CancelControl : public TControl {
 public:
  VCL_CREATE(CancelControl)
  explicit CancelControl(TComponent* AOwner) : TControl(AOwner) {}
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_DIALOGKEY && Message.WParam == static_cast<WPARAM>(VK_ESCAPE)) {
      static_cast<TCustomForm*>(ParentFormOf(this))->SetModalResult(mrCancel);
      Message.Result = 1;
      return;
    }
    TControl::Dispatch(Message);
  }
};

TEST_F(VclFormsTest, InjectedEscapeGoesToTheFocusedControlThenToTheFormsChildren) {
  const struct {
    bool ControlWantsAllKeys;
    bool CancelChild;
    int Result;
    std::size_t KeysReached;
  } cases[] = {
      {false, true, mrCancel, 0},  // a dialog key the child takes: the key message is dropped
      {true, true, mrAbort, 1},    // the focused control takes it; the form stays until the step ends it
      {false, false, mrAbort,
       1},  // nobody takes the dialog key: the key message goes on; the form itself keeps it open
  };
  zt::platform::Clock::SetManual(true);
  zt::testing::SetIdleStep(&EscapeStep);
  for (const auto& c : cases) {
    TForm* form = TForm::Create(nullptr);
    auto* ctl = DialogKeyControl::Create(form);
    ctl->SetParent(form);
    ctl->SetBounds(0, 0, 50, 20);
    ctl->WantsAllKeys = c.ControlWantsAllKeys;
    if (c.CancelChild) CancelControl::Create(form)->SetParent(form);
    form->SetActiveControl(ctl);
    g_escapeForm = form;
    g_escapeSteps = 0;
    EXPECT_EQ(form->ShowModal(), c.Result) << c.ControlWantsAllKeys << c.CancelChild;
    EXPECT_EQ(ctl->Reached.size(), c.KeysReached) << c.ControlWantsAllKeys << c.CancelChild;
    if (!ctl->Reached.empty()) {
      EXPECT_EQ(ctl->Reached[0], VK_ESCAPE);
    }
    form->Free();
  }
  zt::testing::SetIdleStep(nullptr);
  zt::testing::ClearPendingInput();
  zt::platform::Clock::SetManual(false);
}

TEST_F(VclFormsTest, FocusAndActiveControlFollowEachOther) {
  TForm* form = TForm::Create(nullptr);
  TWinControl* a = TWinControl::Create(form);
  a->SetParent(form);
  TWinControl* b = TWinControl::Create(form);
  b->SetParent(form);
  form->Show();
  EXPECT_EQ(Screen->ActiveForm(), form);
  b->SetFocus();
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(form->ActiveControl(), b);
  EXPECT_EQ(Screen->ActiveControl(), b);
  form->SetActiveControl(a);
  EXPECT_TRUE(a->Focused());
  a->Hide();
  EXPECT_FALSE(a->CanFocus());
  EXPECT_EQ(FocusedControl(), nullptr);
  a->Free();
  EXPECT_EQ(form->ActiveControl(), nullptr);  // the freed control is forgotten
  form->Free();
  EXPECT_EQ(Screen->ActiveForm(), nullptr);
}

TEST_F(VclFormsTest, ReleaseFreesTheFormFromTheQueue) {
  bool freed = false;
  struct Watch : TForm {
    explicit Watch(TComponent* O, bool* F) : TForm(O), Freed(F) {}
    ~Watch() override { *Freed = true; }
    bool* Freed;
  };
  Watch* w = TObject::Make<Watch>(nullptr, &freed);
  w->Release();
  EXPECT_FALSE(freed);
  Application->ProcessMessages();
  EXPECT_TRUE(freed);
}

}  // namespace
