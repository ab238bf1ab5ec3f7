/*
 * Implements the window procedures of the five system control classes and the test calls that act
 * as a user choosing from a list. A message reaches its class procedure, which answers it from a
 * per-window record or passes it on to DefWindowProcW, where the window text lives. Combo and list
 * boxes first offer each message to one shared list handler, driven by a table of message numbers.
 * The records sit in one map behind a mutex, appear on first use and go with WM_NCDESTROY. Parents
 * are notified synchronously, after the record has been updated and the lock released, so a
 * handler that queries the control sees the new state.
 */
#include "win/system_controls.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "win/dialog_boxes.h"
#include "win/internal_kernel.h"
#include "win/paint.h"
#include "win/windowing.h"

namespace {

constexpr UINT kCsGlobalClass = 0x4000;
// Bits returned from WM_GETDLGCODE; they tell dialog keyboard handling which keys the control
// wants for itself and what kind of control it is.
constexpr LRESULT kDlgcWantArrows = 0x0001;
constexpr LRESULT kDlgcHasSetSel = 0x0008;
constexpr LRESULT kDlgcWantChars = 0x0080;
constexpr LRESULT kDlgcButton = 0x2000;
constexpr LRESULT kDlgcStatic = 0x0100;

// One entry of a combo or list box. Data is the caller's value, 0 until CB_SETITEMDATA sets it; it
// is handed to the parent when an owner-drawn combo box paints.
struct ListItem {
  std::u16string Text;
  ULONG_PTR Data = 0;
};

// What a control keeps beyond its window text.
struct ControlData {
  std::vector<ListItem> Items;
  // Index into Items, or -1 for no selection. Inserting, deleting and resetting adjust it, so it
  // keeps naming the same item or becomes -1.
  int Current = -1;
  int ItemHeight = 16;
  bool Dropped = false;
  // Stored exactly as BM_SETCHECK passes it.
  WPARAM Check = BST_UNCHECKED;
  // True from the left button going down on a button until the mouse capture is lost.
  bool Pressed = false;
};

// Guards the map and every record in it. It is not recursive, so code running under it must not
// send messages or call WithData again: a handler that came back to the control would lock it
// twice on one thread.
std::mutex g_dataMutex;
std::unordered_map<HWND, ControlData>& Data() {
  // Allocated once and never freed, so the map stays usable while other static objects are being
  // destroyed at exit.
  static auto* m = new std::unordered_map<HWND, ControlData>;
  return *m;
}

// Runs F on the control's data under the lock and returns its result.
template <typename F>
auto WithData(HWND Wnd, F Fn) {
  std::lock_guard lock(g_dataMutex);
  // Indexing creates a default record for a window not seen before, so controls need no set-up at
  // creation. The plain auto return type copies the result, so no reference into the map outlives
  // the lock.
  return Fn(Data()[Wnd]);
}

void Forget(HWND Wnd) {
  std::lock_guard lock(g_dataMutex);
  Data().erase(Wnd);
}

// What a control leaves to the default handling; its data goes with its
// window.
LRESULT Default(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_NCDESTROY) Forget(Wnd);
  return DefWindowProcW(Wnd, Msg, wParam, lParam);
}

DWORD StyleOf(HWND Wnd) { return static_cast<DWORD>(GetWindowLongPtrW(Wnd, GWL_STYLE)); }

// Sends rather than posts, so the parent's handler has finished when this returns and may have
// changed the control meanwhile. Call it without g_dataMutex held. For control id 100 and
// CBN_SELCHANGE (1), wParam is 0x00010064.
void Notify(HWND Wnd, WORD Code) {
  HWND parent = GetParent(Wnd);
  if (!parent) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(Wnd)), Code),
               reinterpret_cast<LPARAM>(Wnd));
}

// The list messages that combo and list boxes share, by kind; false when
// Msg is not one of them.
struct ListMessages {
  UINT Add, Insert, Delete, Reset, SetCur, GetCur, GetText, GetTextLen, GetCount, FindExact;
  DWORD SortStyle;
  LRESULT Err;
};
// The initializers are positional and must follow the field order of ListMessages. HandleList
// recognizes a combo box by the address of this object, so pass the object itself, not a copy.
constexpr ListMessages kComboList{CB_ADDSTRING, CB_INSERTSTRING,    CB_DELETESTRING, CB_RESETCONTENT,
                                  CB_SETCURSEL, CB_GETCURSEL,       CB_GETLBTEXT,    CB_GETLBTEXTLEN,
                                  CB_GETCOUNT,  CB_FINDSTRINGEXACT, CBS_SORT,        CB_ERR};
constexpr ListMessages kListBoxList{LB_ADDSTRING, LB_INSERTSTRING,    LB_DELETESTRING, LB_RESETCONTENT,
                                    LB_SETCURSEL, LB_GETCURSEL,       LB_GETTEXT,      LB_GETTEXTLEN,
                                    LB_GETCOUNT,  LB_FINDSTRINGEXACT, LBS_SORT,        LB_ERR};

// A combo box shows its current item as its text.
void SyncComboText(HWND Wnd) {
  // The text is copied out under the lock and set after it is released; no selection gives an
  // empty text.
  std::u16string text = WithData(Wnd, [](ControlData& d) {
    return d.Current >= 0 && d.Current < static_cast<int>(d.Items.size())
               ? d.Items[static_cast<std::size_t>(d.Current)].Text
               : std::u16string();
  });
  // Goes straight to DefWindowProcW, so the control's own window procedure does not see a
  // WM_SETTEXT for this change.
  DefWindowProcW(Wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Returns true when Msg was a list message, with the answer in Result; an error answer such as
// L.Err still counts as handled. On false, Result is untouched and the caller goes on with its own
// messages.
bool HandleList(const ListMessages& L, HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam, LRESULT& Result) {
  const bool combo = &L == &kComboList;
  if (Msg == L.Add || Msg == L.Insert) {
    auto* text = reinterpret_cast<LPCWSTR>(lParam);
    const bool sorted = (StyleOf(Wnd) & L.SortStyle) != 0;
    Result = WithData(Wnd, [&](ControlData& d) -> LRESULT {
      const int count = static_cast<int>(d.Items.size());
      int at = Msg == L.Add ? count : static_cast<int>(static_cast<INT_PTR>(wParam));
      // A negative index, usually -1, means append; an index equal to the count does the same, and
      // a larger one is an error.
      if (at < 0) at = count;
      if (at > count) return L.Err;
      ListItem item{text ? text : u"", 0};
      // Only adding respects the sort style; inserting keeps the position asked for. The new item
      // goes after equal ones: adding "b" to "a", "b", "c" gives index 2. The comparison is by
      // UTF-16 code unit, so "B" sorts before "a".
      if (sorted && Msg == L.Add) {
        at = 0;
        while (at < count && !(item.Text < d.Items[static_cast<std::size_t>(at)].Text)) ++at;
      }
      d.Items.insert(d.Items.begin() + at, item);
      // Keeps the same item selected when one lands at or before it: with Current 2, an insertion
      // at 1 makes it 3. With no selection, -1 is below any position and stays.
      if (d.Current >= at) ++d.Current;
      return at;
    });
    return true;
  }
  if (Msg == L.Delete) {
    Result = WithData(Wnd, [&](ControlData& d) -> LRESULT {
      // A negative index turns into a huge unsigned value, so the one range check rejects it too.
      const auto i = static_cast<std::size_t>(wParam);
      if (i >= d.Items.size()) return L.Err;
      d.Items.erase(d.Items.begin() + static_cast<std::ptrdiff_t>(i));
      // Deleting the selected item clears the selection; deleting an earlier one shifts it down,
      // so with Current 3, removing item 1 leaves 2.
      if (d.Current == static_cast<int>(i))
        d.Current = -1;
      else if (d.Current > static_cast<int>(i))
        --d.Current;
      return static_cast<LRESULT>(d.Items.size());
    });
    if (combo) SyncComboText(Wnd);
    return true;
  }
  if (Msg == L.Reset) {
    WithData(Wnd, [](ControlData& d) {
      d.Items.clear();
      d.Current = -1;
      return 0;
    });
    if (combo) SyncComboText(Wnd);
    Result = 0;
    return true;
  }
  if (Msg == L.SetCur) {
    Result = WithData(Wnd, [&](ControlData& d) -> LRESULT {
      const auto i = static_cast<INT_PTR>(wParam);
      // Any index out of range clears the selection. The answer is still an error, except for -1
      // on a list box, where clearing is a valid request and gives 0.
      if (i < 0 || i >= static_cast<INT_PTR>(d.Items.size())) {
        d.Current = -1;
        return i == -1 && !combo ? 0 : L.Err;
      }
      d.Current = static_cast<int>(i);
      return i;
    });
    if (combo) SyncComboText(Wnd);
    // Requests a repaint, through which an owner-drawn combo box has its parent draw the new
    // current item.
    InvalidateRect(Wnd, nullptr, TRUE);
    return true;
  }
  if (Msg == L.GetCur) {
    Result = WithData(Wnd, [&](ControlData& d) -> LRESULT { return d.Current >= 0 ? d.Current : L.Err; });
    return true;
  }
  if (Msg == L.GetCount) {
    Result = WithData(Wnd, [](ControlData& d) { return static_cast<LRESULT>(d.Items.size()); });
    return true;
  }
  if (Msg == L.GetText || Msg == L.GetTextLen) {
    std::u16string text;
    bool ok = WithData(Wnd, [&](ControlData& d) {
      if (wParam >= d.Items.size()) return false;
      text = d.Items[wParam].Text;
      return true;
    });
    if (!ok) {
      Result = L.Err;
    } else {
      // A null buffer is skipped and the length is still returned. The result leaves out the
      // terminator: "abc" writes four units and returns 3.
      if (Msg == L.GetText && lParam) {
        auto* out = reinterpret_cast<WCHAR*>(lParam);  // the caller's buffer holds the whole text
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
      }
      Result = static_cast<LRESULT>(text.size());
    }
    return true;
  }
  if (Msg == L.FindExact) {
    auto* text = reinterpret_cast<LPCWSTR>(lParam);
    std::u16string want = text ? text : u"";
    Result = WithData(Wnd, [&](ControlData& d) -> LRESULT {
      const int n = static_cast<int>(d.Items.size());
      const int start = static_cast<int>(static_cast<INT_PTR>(wParam));
      // Searches from the item after wParam and wraps around, testing the start item last. With
      // three items, a start of 1 visits 2, 0, 1, and a start of -1 visits 0, 1, 2. An empty list
      // skips the loop, so the remainder is never taken by zero.
      for (int k = 1; k <= n; ++k) {
        int i = ((start < 0 ? -1 : start) + k) % n;
        if (zt::platform::internal::SameTextIgnoringCase(d.Items[static_cast<std::size_t>(i)].Text, want)) return i;
      }
      return L.Err;
    });
    return true;
  }
  return false;
}

LRESULT StaticProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_GETDLGCODE) return kDlgcStatic;
  return Default(Wnd, Msg, wParam, lParam);
}

LRESULT EditProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_GETDLGCODE: return kDlgcWantChars | kDlgcHasSetSel | kDlgcWantArrows;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(Wnd, Msg, wParam, lParam);
      // Sent after the text is stored, so a parent that reads the edit in response gets the new
      // text.
      Notify(Wnd, EN_CHANGE);
      return r;
    }
    case WM_CHAR: {
      // Typing goes at the end of the text; Backspace takes the last one.
      const auto ch = static_cast<char16_t>(wParam);
      // Control characters other than Backspace, such as Tab and Enter, are swallowed without
      // changing the text.
      if (ch != 8 && ch < 0x20) return 0;
      std::u16string text(static_cast<std::size_t>(DefWindowProcW(Wnd, WM_GETTEXTLENGTH, 0, 0)), u'\0');
      // One unit more than the length, for the terminator that WM_GETTEXT writes.
      std::vector<WCHAR> buf(text.size() + 1);
      DefWindowProcW(Wnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
      text.assign(buf.data());
      if (ch == 8) {
        if (text.empty()) return 0;
        text.pop_back();
      } else {
        text.push_back(ch);
      }
      // Sent as a message to the window itself, so typing takes the WM_SETTEXT path above and
      // raises EN_CHANGE as well.
      SendMessageW(Wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      return 0;
    }
    default: break;
  }
  return Default(Wnd, Msg, wParam, lParam);
}

// Shared by BM_CLICK and a mouse release inside the button; a disabled button ignores both. An
// automatic check box flips before the parent hears of the click, so BM_GETCHECK from the
// BN_CLICKED handler gives the new state.
void ClickButton(HWND Wnd) {
  if (!IsWindowEnabled(Wnd)) return;
  DWORD type = StyleOf(Wnd) & BS_TYPEMASK;
  if (type == BS_AUTOCHECKBOX)
    WithData(Wnd, [](ControlData& d) {
      d.Check = d.Check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      return 0;
    });
  Notify(Wnd, BN_CLICKED);
}

LRESULT ButtonProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_GETDLGCODE: return kDlgcButton;
    case BM_CLICK: ClickButton(Wnd); return 0;
    case BM_GETCHECK: return static_cast<LRESULT>(WithData(Wnd, [](ControlData& d) { return d.Check; }));
    case BM_SETCHECK:
      WithData(Wnd, [&](ControlData& d) {
        d.Check = wParam;
        return 0;
      });
      InvalidateRect(Wnd, nullptr, TRUE);
      return 0;
    case BM_GETSTATE:
      // Combines both facts in one value: a checked button held down gives 1 | 4 = 5.
      return static_cast<LRESULT>(WithData(Wnd, [](ControlData& d) { return d.Check | (d.Pressed ? BST_PUSHED : 0); }));
    case WM_LBUTTONDOWN:
      // With the capture, the button also receives a release that happens outside it, so Pressed
      // does not stay set.
      SetCapture(Wnd);
      WithData(Wnd, [](ControlData& d) { return d.Pressed = true; });
      return 0;
    case WM_CAPTURECHANGED: WithData(Wnd, [](ControlData& d) { return d.Pressed = false; }); return 0;
    case WM_LBUTTONUP: {
      // Must be read before ReleaseCapture, which brings WM_CAPTURECHANGED, whose handler clears
      // Pressed.
      bool pressed = WithData(Wnd, [](ControlData& d) { return d.Pressed; });
      if (GetCapture() == Wnd) ReleaseCapture();
      RECT r{};
      GetClientRect(Wnd, &r);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Dragging off the button before releasing cancels the click. The right and bottom edges are
      // outside: in a button 75 wide, x = 74 clicks and x = 75 does not.
      if (pressed && p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom) ClickButton(Wnd);
      return 0;
    }
    default: break;
  }
  return Default(Wnd, Msg, wParam, lParam);
}

// Notifies only on a real change, so showing a list that is already open sends no second
// CBN_DROPDOWN.
void ShowDropDown(HWND Wnd, bool Show) {
  bool changed = WithData(Wnd, [&](ControlData& d) {
    if (d.Dropped == Show) return false;
    d.Dropped = Show;
    return true;
  });
  if (changed) Notify(Wnd, Show ? CBN_DROPDOWN : CBN_CLOSEUP);
}

LRESULT ComboProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleList(kComboList, Wnd, Msg, wParam, lParam, result)) return result;
  switch (Msg) {
    // The low two style bits hold the combo box kind; a drop-down list has no edit field to type
    // in, so it does not ask for characters.
    case WM_GETDLGCODE: return kDlgcWantArrows | ((StyleOf(Wnd) & 0x3) == CBS_DROPDOWNLIST ? 0 : kDlgcWantChars);
    case CB_GETITEMDATA:
    case CB_SETITEMDATA:
      // Both messages share the range check, and setting returns the value just stored.
      return WithData(Wnd, [&](ControlData& d) -> LRESULT {
        if (wParam >= d.Items.size()) return CB_ERR;
        if (Msg == CB_SETITEMDATA) d.Items[wParam].Data = static_cast<ULONG_PTR>(lParam);
        return static_cast<LRESULT>(d.Items[wParam].Data);
      });
    case CB_SETITEMHEIGHT:
      if (lParam <= 0 || lParam > 255) return CB_ERR;
      WithData(Wnd, [&](ControlData& d) { return d.ItemHeight = static_cast<int>(lParam); });
      return 0;
    case CB_GETITEMHEIGHT: return WithData(Wnd, [](ControlData& d) { return static_cast<LRESULT>(d.ItemHeight); });
    case CB_SHOWDROPDOWN: ShowDropDown(Wnd, wParam != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return WithData(Wnd, [](ControlData& d) { return static_cast<LRESULT>(d.Dropped); });
    case WM_LBUTTONDOWN:
      // The inner WithData has released the lock before ShowDropDown takes it again.
      if (IsWindowEnabled(Wnd)) ShowDropDown(Wnd, !WithData(Wnd, [](ControlData& d) { return d.Dropped; }));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      // BeginPaint and EndPaint run even when nothing is drawn, since they mark the window as
      // painted; otherwise WM_PAINT would keep coming.
      HDC dc = BeginPaint(Wnd, &ps);
      if (dc && (StyleOf(Wnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) {
        // The parent draws the current item into the edit field.
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_COMBOBOX;
        di.CtlID = static_cast<UINT>(GetDlgCtrlID(Wnd));
        int current = WithData(Wnd, [&](ControlData& d) {
          if (d.Current >= 0) di.itemData = d.Items[static_cast<std::size_t>(d.Current)].Data;
          return d.Current;
        });
        // With no selection, -1 becomes 0xFFFFFFFF and itemData stays 0, so the parent must check
        // itemID before using the data.
        di.itemID = static_cast<UINT>(current);
        di.itemAction = ODA_DRAWENTIRE;
        // A focused, enabled combo box gives 0x1000 | 0x10 | 0x1 = 0x1011.
        di.itemState = ODS_COMBOBOXEDIT | (GetFocus() == Wnd ? ODS_FOCUS | ODS_SELECTED : 0) |
                       (IsWindowEnabled(Wnd) ? 0 : ODS_DISABLED);
        di.hwndItem = Wnd;
        di.hDC = dc;
        RECT r{};
        GetClientRect(Wnd, &r);
        constexpr int kButton = 17;  // the drop-down button at the right
        // A client area of 200 by 24 gives 2, 2, 181, 22. The lower bound of 2 makes the rectangle
        // of a very small control empty rather than inverted.
        di.rcItem = RECT{2, 2, std::max<int>(r.right - kButton - 2, 2), std::max<int>(r.bottom - 2, 2)};
        if (HWND parent = GetParent(Wnd)) SendMessageW(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
      }
      EndPaint(Wnd, &ps);
      return 0;
    }
    default: break;
  }
  return Default(Wnd, Msg, wParam, lParam);
}

LRESULT ListBoxProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleList(kListBoxList, Wnd, Msg, wParam, lParam, result)) return result;
  switch (Msg) {
    case WM_GETDLGCODE: return kDlgcWantArrows | kDlgcWantChars;
    default: break;
  }
  return Default(Wnd, Msg, wParam, lParam);
}

std::once_flag g_once;

// A control of a class, by the name of its window class (a window the
// component library subclassed keeps its class).
bool IsClass(HWND Wnd, const char16_t* Name) {
  WCHAR buf[64];
  if (!Wnd || !GetClassNameW(Wnd, buf, 64)) return false;
  return zt::platform::internal::SameTextIgnoringCase(buf, Name);
}

}  // namespace

namespace zt::platform {

void EnsureSystemControlClasses() {
  // Threads that arrive during the first call wait until all the classes are registered.
  std::call_once(g_once, [] {
    const struct {
      const char16_t* Name;
      WNDPROC Proc;
    } classes[] = {{u"Static", &StaticProc},
                   {u"Edit", &EditProc},
                   {u"Button", &ButtonProc},
                   {u"ComboBox", &ComboProc},
                   {u"ListBox", &ListBoxProc}};
    for (const auto& c : classes) {
      WNDCLASSW wc{};
      wc.style = kCsGlobalClass | (c.Proc == &ButtonProc ? 0x0008u /* CS_DBLCLKS */ : 0u);
      wc.lpfnWndProc = c.Proc;
      wc.lpszClassName = c.Name;
      RegisterClassW(&wc);
    }
  });
}

}  // namespace zt::platform

namespace zt::testing {

// The steps follow the order a user would cause. CB_SETCURSEL notifies nobody by itself, so the
// selection codes are sent here, after the new item is current. If the list was already open, no
// CBN_DROPDOWN is sent, but it still closes at the end.
bool ChooseComboBoxItem(HWND Combo, int Index) {
  if (!IsClass(Combo, u"ComboBox") || !IsWindowEnabled(Combo)) return false;
  if (Index < 0 || Index >= static_cast<int>(SendMessageW(Combo, CB_GETCOUNT, 0, 0))) return false;
  SendMessageW(Combo, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageW(Combo, CB_SETCURSEL, static_cast<WPARAM>(Index), 0);
  Notify(Combo, CBN_SELCHANGE);
  Notify(Combo, CBN_SELENDOK);
  SendMessageW(Combo, CB_SHOWDROPDOWN, FALSE, 0);
  return true;
}

bool ChooseListBoxItem(HWND List, int Index, bool DoubleClick) {
  if (!IsClass(List, u"ListBox") || !IsWindowEnabled(List)) return false;
  if (Index < 0 || Index >= static_cast<int>(SendMessageW(List, LB_GETCOUNT, 0, 0))) return false;
  SendMessageW(List, LB_SETCURSEL, static_cast<WPARAM>(Index), 0);
  // Without LBS_NOTIFY the selection still changes and the call still returns true; only the
  // notifications are left out.
  if (StyleOf(List) & LBS_NOTIFY) {
    Notify(List, LBN_SELCHANGE);
    if (DoubleClick) Notify(List, LBN_DBLCLK);
  }
  return true;
}

}  // namespace zt::testing
