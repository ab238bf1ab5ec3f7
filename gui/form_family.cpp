/*
 * Implements the three form classes that sit on the custom-frame form. The base form adds a focus
 * hand-over for forms that have a parent, keeps the caption bar's text in step, and runs a mouse
 * hook that cancels a modal form. That hook is one module-wide handle kept with the form it
 * belongs to; it is installed on activation and removed on deactivation, on destruction and at
 * module shutdown. The skinned form draws one wallpaper record both in its client area and in its
 * frame. The plugin form fills its back buffer with its colour and forwards keys and the wheel.
 */
#include "gui/form_family.h"

#include "gui/frame_painters.h"
#include "gui/new_caption.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "vcl/typinfo.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/paint.h"
#include "win/windowing.h"

namespace {

// The modal-cancel hook and the form it was installed for.
HHOOK g_hook = nullptr;
TUnpaintedWPForm* g_hookForm = nullptr;

// Sets only the modal result, which the modal loop reads to end itself; the press still goes on
// down the hook chain. The dynamic_cast gives null when the active form is of another class, and
// such a form is left alone.
LRESULT ModalCancelMouseHook(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HC_ACTION && WParam == WM_NCRBUTTONDOWN && Screen) {
    auto* form = dynamic_cast<TUnpaintedWPForm*>(Screen->ActiveCustomForm());
    const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCT*>(LParam);
    // Only a press on the active form's own window (or one inside it): the
    // frame of any other window of the thread leaves the form alone.
    if (form && (form->UnpaintedOptions() & UPF_ModalCancel) && mouse && form->HandleAllocated() &&
        (mouse->hwnd == form->Handle() || IsChild(form->Handle(), mouse->hwnd)))
      form->SetModalResult(mrCancel);
  }
  return CallNextHookEx(g_hook, Code, WParam, LParam);
}

// Installing twice keeps the one hook (for the newest form).
void InstallModalCancelHook(TUnpaintedWPForm* Form) {
  // A null module with the current thread's id makes this a hook of this thread only. If the call
  // fails, g_hook stays null, no form is recorded, and the next activation tries again.
  if (!g_hook) g_hook = SetWindowsHookExW(WH_MOUSE, &ModalCancelMouseHook, nullptr, GetCurrentThreadId());
  if (g_hook) g_hookForm = Form;
}

// A null Form removes the hook whichever form it belongs to, as the module shutdown does.
// Otherwise only the recorded form can remove it: once activation has passed from form A to form
// B, a late call for A changes nothing.
void RemoveModalCancelHook(const TUnpaintedWPForm* Form) {
  if (!g_hook || (Form && g_hookForm != Form)) return;
  UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
  g_hookForm = nullptr;
}

}  // namespace

bool ModalCancelHookInstalled() { return g_hook != nullptr; }
TUnpaintedWPForm* ModalCancelHookForm() { return g_hookForm; }

// ---------------------------------------------------------------------------
// TUnpaintedWPForm

TUnpaintedWPForm::TUnpaintedWPForm(TComponent* AOwner) : TCustomWPForm(AOwner) {}

TUnpaintedWPForm::~TUnpaintedWPForm() {
  FCaptionBar = nullptr;
  ClearCurrentCustomForm(this);
  RemoveModalCancelHook(this);
}

TControl* TUnpaintedWPForm::CaptionBarControl() const { return FCaptionBar; }

int TUnpaintedWPForm::ShowModal() {
  ZT_ASSERT_GUI();
  if (FormStyle() == fsStayOnTop) SetFormStyle(fsNormal);
  return TCustomWPForm::ShowModal();
}

void TUnpaintedWPForm::SetFocus() {
  ZT_ASSERT_GUI();
  if (Parent() && !Active() && HandleAllocated()) ::SetFocus(Handle());
  TCustomWPForm::SetFocus();
}

void TUnpaintedWPForm::GetTabOrderList(std::vector<TWinControl*>& List) const {
  // Returning before the inherited call leaves List exactly as the caller passed it.
  if (Parent() && Screen && Screen->ActiveControl() == this) return;
  TCustomWPForm::GetTabOrderList(List);
}

void TUnpaintedWPForm::DoShow() {
  TCustomWPForm::DoShow();
  if (!Parent() || (QuickFlags() & QF_NoChildFocus)) return;
  FocusAsChild();
  if (auto* form = dynamic_cast<TCustomForm*>(ParentFormOf(Parent()))) form->SetActiveControl(this);
}

void TUnpaintedWPForm::DoHide() {
  TCustomWPForm::DoHide();
  ClearCurrentCustomForm(this);
  if (Parent()) FocusSiblingForm();
}

void TUnpaintedWPForm::Deactivate() {
  TCustomWPForm::Deactivate();
  MakeCurrent();
}

void TUnpaintedWPForm::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_ACTIVATE:
      TCustomWPForm::WndProc(Message);
      // Comes after the inherited handling and only at level 1, so a form activated in a nested
      // modal loop (level 2) installs no hook.
      if (Application && Application->ModalLevel() == 1) InstallModalCancelHook(this);
      return;
    case CM_DEACTIVATE:
      // Whatever the modal level is now: the hook never outlives the
      // activation it was made for.
      TCustomWPForm::WndProc(Message);
      RemoveModalCancelHook(this);
      return;
    case CM_TEXTCHANGED:
      TCustomWPForm::WndProc(Message);
      if (FCaptionBar) FCaptionBar->SetCaption(Caption());
      return;
    case WM_MOUSEACTIVATE:
      // A child form activates itself; a top-level one is activated by the
      // system as any window.
      if (!Parent()) break;
      if (!Active()) FocusAsChild();
      Message.Result = 0;
      return;
    default: break;
  }
  TCustomWPForm::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TWPForm

TWPForm::TWPForm(TComponent* AOwner) : TUnpaintedWPForm(AOwner) { FRec.Owner = this; }

void TWPForm::SetWindowBorder(const RECT& Border) {
  // The picture is laid out from the window's corner, not the client area's. With a border of 8 on
  // the left and 30 on top, the offset is (-8, -30), so the client area starts 8 and 30 pixels
  // into the picture.
  FRec.Offset = POINT{-Border.left, -Border.top};
  TUnpaintedWPForm::SetWindowBorder(Border);
}

void TWPForm::Paint() {
  HDC dc = FCanvas ? FCanvas->Handle() : nullptr;
  RECT clip{};
  if (!dc || GetClipBox(dc, &clip) == NULLREGION || IsRectEmpty(&clip)) return;
  if (Options().Contains(wpPlainBackground)) {
    FillRectColor(dc, clip, ColorToRGB(Color()));
  } else {
    // A copy, so that the border in force replaces the picture's own margins for this draw only.
    // WM_NCPAINT passes FRec itself and still needs those margins.
    TWallpaperRec rec = FRec;
    rec.Border = NCBorder();
    DrawWallpaperDC(rec, dc, Width(), Height());
  }
  if (OnPaint) OnPaint(this);
}

void TWPForm::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCPAINT:
      if (FirstShowFrameRepaint()) {
        // Must be cleared before the redraw: RDW_UPDATENOW with RDW_FRAME sends WM_NCPAINT again
        // before RedrawWindow returns, and with the flag still set that would recurse without end.
        ClearFirstShowFrameRepaint();
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
      }
      DrawWindowBorder(this, reinterpret_cast<HRGN>(Message.WParam), FRec, FFrameLines);
      Message.Result = 0;
      return;
    case WM_NCACTIVATE:
      TUnpaintedWPForm::WndProc(Message);
      if (CaptionBar()) CaptionBar()->SetFocusFade(Message.WParam ? 1.0f : 0.0f);
      return;
    default: break;
  }
  TUnpaintedWPForm::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TPluginSupportForm

void TPluginSupportForm::InitializeForm() {
  TCustomWPForm::InitializeForm();
  ResetMinMax();
  SetBorderStyle(bsNone);
  SetOldCreateOrder(false);
  SetScaled(false);
  SetScreenSnap(false);
  SetPixelsPerInch(96);
}

void TPluginSupportForm::SetFocus() {
  ZT_ASSERT_GUI();
  if (ParentWindow() && !ActiveControl()) {
    ::SetFocus(ParentWindow());
    return;
  }
  TCustomWPForm::SetFocus();
}

void TPluginSupportForm::WndProc(TMessage& Message) {
  // Both functions name the class in the call, which bypasses virtual dispatch; a plain WndProc
  // call would come back here. kInherited runs the custom-frame handling, while kPlatform skips it
  // and goes straight to TForm.
  static constexpr auto kInherited = [](TWinControl* C, TMessage& M) {
    static_cast<TPluginSupportForm*>(C)->TCustomWPForm::WndProc(M);
  };
  static constexpr auto kPlatform = [](TWinControl* C, TMessage& M) {
    static_cast<TPluginSupportForm*>(C)->TForm::WndProc(M);
  };
  if (Message.Msg >= CN_KEYDOWN && Message.Msg <= CN_KEYDOWN + 9) {
    // The focused control (an edit box, say) has the key first.
    if (TWinControl* focused = FindControl(GetFocus()); focused && focused != this) {
      const LRESULT r = focused->Perform(Message.Msg, Message.WParam, Message.LParam);
      // An answer of 0 means the focused control did not use the key, so the message goes on to
      // the switch below.
      if (r != 0) {
        Message.Result = r;
        return;
      }
    }
  }
  switch (Message.Msg) {
    case CM_DIALOGKEY: Broadcast(Message); return;
    case CN_KEYDOWN:
    case CN_KEYUP: HandleReflectedKey(this, Message, kInherited); return;
    case CM_MOUSEWHEEL:
    case WM_MOUSEWHEEL: HandleWheelMessage(this, Message, kPlatform); return;
    default: break;
  }
  TCustomWPForm::WndProc(Message);
}

void TPluginSupportForm::Paint() {
  auto* canvas = QuickCanvasOf(this);
  if (canvas && canvas->DIB)
    canvas->DIB->FillRectAlpha(RECT{0, 0, Width(), Height()}, WinColorToPixel(ColorToRGB(Color())), 256);
}

namespace {
// Takes the rect by value, as a plain function that the property registration below can use as its
// setter.
void SetBorderOf(TWPForm& F, RECT V) { F.SetBorder(V); }
}  // namespace

bool WPFormFamily_Init() {
  ZT_ASSERT_GUI();
  RegisterClassInfo<TUnpaintedWPForm, TCustomWPForm>("TUnpaintedWPForm");
  RegisterClassInfo<TWPForm, TUnpaintedWPForm>("TWPForm").Property<&SetBorderOf>("Border");
  RegisterClassInfo<TPluginSupportForm, TCustomWPForm>("TPluginSupportForm");
  return true;
}

void WPFormFamily_Fini() {
  ZT_ASSERT_GUI();
  RemoveModalCancelHook(nullptr);
}
