/*
 * Backs a windowless label and a combo box built on the system's control, with two helpers for
 * owner drawing and filling. Edits to the combo's string list come back through its change event,
 * and the whole list is then sent to the window again. While a window exists it is the authority
 * on the current index; the stored index carries the selection across the window's destruction and
 * re-creation. System notifications return through Dispatch, which brings the stored index and
 * text up to date before user events run.
 */
#include "vcl/stdctrls.h"

#include <algorithm>
#include <string>
#include <vector>

#include "vcl/menus.h"
#include "win/gdi.h"
#include "win/system_controls.h"
#include "win/windowing.h"

// Each ODS_* bit is tested on its own, so flags combine and bits outside the table are dropped.
// For example, ODS_SELECTED | ODS_FOCUS (0x01 | 0x10) yields odSelected and odFocused.
TOwnerDrawState OwnerDrawStateOf(UINT ItemState) {
  const struct {
    UINT Flag;
    TOwnerDrawStateItem Item;
  } map[] = {{ODS_SELECTED, odSelected},
             {ODS_GRAYED, odGrayed},
             {ODS_DISABLED, odDisabled},
             {ODS_CHECKED, odChecked},
             {ODS_FOCUS, odFocused},
             {ODS_DEFAULT, odDefault},
             {ODS_HOTLIGHT, odHotLight},
             {ODS_INACTIVE, odInactive},
             {ODS_NOACCEL, odNoAccel},
             {ODS_NOFOCUSRECT, odNoFocusRect},
             {ODS_COMBOBOXEDIT, odComboBoxEdit}};
  TOwnerDrawState s;
  for (const auto& m : map)
    if (ItemState & m.Flag) s.Include(m.Item);
  return s;
}

void FillRectColor(HDC DC, const RECT& Rect, TColor Color) {
  if (!DC || Color == clNone) return;
  // CreateSolidBrush needs a real RGB value, so symbolic system colours are resolved first. The
  // brush is a GDI handle owned here and must be deleted after the fill, or every call would leak
  // one.
  HBRUSH b = CreateSolidBrush(ColorToRGB(Color));
  FillRect(DC, &Rect, b);
  DeleteObject(b);
}

// ---------------------------------------------------------------------------
// TCustomLabel

TCustomLabel::TCustomLabel(TComponent* AOwner) : TControl(AOwner) {
  ControlStyle() = ControlStyle() + csReplicatable;
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  // csOpaque promises that the control covers its whole rectangle. A transparent label must drop
  // it so that what lies behind gets painted.
  ControlStyle() = Value ? ControlStyle() - csOpaque : ControlStyle() + csOpaque;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
  if (Value == FFocusControl) return;
  // The notification on the old control is withdrawn before the pointer moves, so only the current
  // target is registered by this method. Notification relies on that registration to hear of its
  // removal.
  if (FFocusControl) RemoveFreeNotification(FFocusControl);
  FFocusControl = Value;
  if (FFocusControl) FreeNotification(FFocusControl);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TControl::Notification(AComponent, Operation);
  // Without this reset the accelerator would later call CanFocus on a destroyed control.
  if (Operation == TOperation::opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGCHAR:
      // The caption's accelerator focuses the control it labels.
      if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(static_cast<WORD>(Message.WParam), Caption()) &&
          FFocusControl->CanFocus()) {
        FFocusControl->SetFocus();
        // A nonzero result marks the character as handled, which ends the search for a matching
        // accelerator.
        Message.Result = 1;
        return;
      }
      break;
    case WM_PAINT:
      // The DC to draw on arrives in WParam. A transparent label paints nothing, and in either
      // case the base class does not see the message.
      if (Message.WParam && !FTransparent) FillRectColor(reinterpret_cast<HDC>(Message.WParam), ClientRect(), Color());
      return;
    default: break;
  }
  TControl::Dispatch(Message);
}

// ---------------------------------------------------------------------------
// TCustomComboBox

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(TStringList::Create()), FItemCanvas(TCanvas::Create()) {
  // Every edit made through Items must reach ItemsChanged, or the window would go on showing the
  // old list.
  FItems->OnChange = TNotifyEvent::Bind<&TCustomComboBox::ItemsChanged>(this);
  SetColor(clWindow);
  SetTabStop(true);
  // Assigns the whole set instead of adding to it, so inherited flags not named here are lost.
  ControlStyle() = TControlStyle{csCaptureMouse, csSetCaption, csDoubleClicks, csFixedHeight};
  SetBounds(0, 0, 145, 23);
}

TCustomComboBox::~TCustomComboBox() {
  FreeAndNil(FItemCanvas);
  FreeAndNil(FItems);
}

void TCustomComboBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.WinClassName = u"ComboBox";
  // Indexed by FStyle, so the order must match TComboBoxStyle: csOwnerDrawFixed is 3 and takes the
  // fourth entry. The owner-drawn entries include CBS_HASSTRINGS so that the window stores the
  // text, which ItemsChanged reads back.
  static const DWORD kStyles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST,
                                  CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                  CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS};
  Params.Style |= WS_VSCROLL | kStyles[FStyle] | (TabStop() ? WS_TABSTOP : 0);
}

void TCustomComboBox::CreateWnd() {
  TWinControl::CreateWnd();
  if (!HandleAllocated()) return;
  // A new window knows neither the height nor the items, so both are sent again from the fields.
  SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, FItemHeight);
  FillWindow();
}

void TCustomComboBox::DestroyWnd() {
  // Must be read before the window goes, since ItemIndex asks the window while there is one.
  // FillWindow selects this index again in the next window.
  FItemIndex = ItemIndex();
  TWinControl::DestroyWnd();
}

// Rebuilds the window's list in the order of FItems, so a position in the window is also an index
// into FItems. The selection comes last because CB_RESETCONTENT discards it; an index of -1
// selects nothing.
void TCustomComboBox::FillWindow() {
  if (!HandleAllocated()) return;
  FFilling = true;
  HWND h = Handle();
  SendMessageW(h, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < FItems->Count(); ++i) {
    UnicodeString s = FItems->Strings(i);
    SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  }
  SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
  FFilling = false;
}

void TCustomComboBox::ItemsChanged(TObject*) {
  // The window shows the items again; the current item stays current where
  // it is still there (found by its text), else the same position does.
  if (HandleAllocated()) {
    HWND h = Handle();
    // The window still holds the list from before the edit, so the old current text can be read
    // from it. With A, B, C and B current, inserting X in front finds B at 2. Deleting B instead
    // finds nothing and keeps position 1, now C. Among equal texts the first one wins.
    const int current = ItemIndex();
    if (current >= 0) {
      const LRESULT length = SendMessageW(h, CB_GETLBTEXTLEN, current, 0);
      // The reported length excludes the terminator, hence the extra element. CB_ERR is -1 and is
      // raised to 0, leaving a buffer of one zero.
      std::vector<WCHAR> buf(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1);
      SendMessageW(h, CB_GETLBTEXT, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(buf.data()));
      int found = -1;
      for (int i = 0; i < FItems->Count() && found < 0; ++i)
        if (FItems->Strings(i) == buf.data()) found = i;
      FItemIndex = found >= 0 ? found : current;
    } else {
      FItemIndex = -1;
    }
  }
  // Catches a kept position that fell off the end, such as deleting the last item while it was
  // current. It also covers edits made without a window.
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  FillWindow();
}

int TCustomComboBox::ItemIndex() const {
  if (!HandleAllocated()) return FItemIndex;
  LRESULT r = SendMessageW(const_cast<TCustomComboBox*>(this)->Handle(), CB_GETCURSEL, 0, 0);
  // CB_ERR is the system's answer when nothing is selected.
  return r == CB_ERR ? -1 : static_cast<int>(r);
}

void TCustomComboBox::SetItemIndex(int Value) {
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  FItemIndex = Value;
  // CB_SETCURSEL sends no CBN_SELCHANGE, which is why Click and Select do not run for a selection
  // made by code.
  if (HandleAllocated()) SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(Value), 0);
  if (Value >= 0) SetText(FItems->Strings(Value));
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (Value == FStyle) return;
  // Stored before the window is rebuilt, because CreateParams picks the style bits from this
  // field.
  FStyle = Value;
  if (HandleAllocated()) {
    // The style is the window's: a new window takes it.
    DestroyHandle();
    HandleNeeded();
  }
}

void TCustomComboBox::SetItemHeight(int Value) {
  // Heights of zero or less are ignored. Without a window the value waits in the field for
  // CreateWnd.
  if (Value <= 0) return;
  FItemHeight = Value;
  if (HandleAllocated()) SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, Value);
}

bool TCustomComboBox::DroppedDown() const {
  return HandleAllocated() && SendMessageW(const_cast<TCustomComboBox*>(this)->Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::DrawItem(int Index, RECT Rect, TOwnerDrawState State) {
  // A handler replaces the default fill entirely, so it has to paint the background too.
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FItemCanvas->Brush().SetColor(Color());
  FItemCanvas->FillRect(Rect);
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

void TCustomComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_COMMAND:
      switch (HIWORD(Message.WParam)) {
        case CBN_SELCHANGE: {
          // The stored index and the text are updated before Click and Select, so their handlers
          // see the new choice.
          FItemIndex = ItemIndex();
          if (FItemIndex >= 0) SetText(FItems->Strings(FItemIndex));
          Click();
          Select();
          break;
        }
        case CBN_DROPDOWN:
          if (OnDropDown) OnDropDown(this);
          break;
        case CBN_CLOSEUP:
          if (OnCloseUp) OnCloseUp(this);
          break;
        default: break;
      }
      return;
    case WM_PAINT:
      // The system's combo box paints itself (and asks for owner-drawn items).
      if (Message.WParam == 0) {
        DefaultHandler(Message);
        return;
      }
      // A paint message that carries a DC goes on to the base class instead of the system's window
      // procedure.
      break;
    case CN_DRAWITEM: {
      const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
      if (!di) return;
      // The canvas only borrows the DC for this message. It is detached again below because the DC
      // is not the control's to keep.
      FItemCanvas->SetHandle(di->hDC);
      FItemCanvas->Font().Assign(Font());
      // An itemID of all ones, sent when there is no item to draw, turns into -1 here and gets
      // only a background fill.
      const int index = static_cast<int>(di->itemID);
      if (index >= 0 && index < FItems->Count()) {
        DrawItem(index, di->rcItem, OwnerDrawStateOf(di->itemState));
      } else {
        FItemCanvas->Brush().SetColor(Color());
        FItemCanvas->FillRect(di->rcItem);
      }
      FItemCanvas->SetHandle(nullptr);
      Message.Result = 1;
      return;
    }
    default: break;
  }
  TWinControl::Dispatch(Message);
}
