// The popup menu's opening and closing, its modal message loop, its key and
// mouse handling, the hover delay and the choice of an item.
#include <algorithm>
#include <cstdlib>

#include "controls/menu_bar.h"
#include "controls/menu_window.h"
#include "graphics/gui_settings.h"
#include "gui/quick_input.h"
#include "runtime/gui_thread.h"
#include "runtime/vista_util.h"
#include "runtime/win_tools.h"
#include "vcl/sysutils.h"
#include "win/input.h"
#include "win/kernel.h"
#include "win/messages.h"
#include "win/windowing.h"

namespace {

// Null means not installed. InstallHooks relies on that to avoid a second hook, and RemoveHooks
// restores it.
HHOOK g_callWndHook = nullptr;
HHOOK g_mouseHook = nullptr;

LRESULT MenuCallWndHook(int Code, WPARAM WParam, LPARAM LParam) {
  // Kept in a local because closing the last menu level runs RemoveHooks, which clears the global
  // before CallNextHookEx is reached.
  const HHOOK self = g_callWndHook;
  if (Code >= 0) {
    auto* cwp = reinterpret_cast<const CWPSTRUCT*>(LParam);
    if (cwp && cwp->message == WM_ACTIVATEAPP) CloseOpenMenu();
  }
  return CallNextHookEx(self, Code, WParam, LParam);
}

LRESULT MenuMouseHook(int Code, WPARAM WParam, LPARAM LParam) {
  const HHOOK self = g_mouseHook;
  // These are presses on a title bar or frame of this thread's windows; presses on client areas
  // are left to HandleMouse.
  if (Code >= 0 && (WParam == WM_NCLBUTTONDOWN || WParam == WM_NCRBUTTONDOWN || WParam == WM_NCMBUTTONDOWN))
    CloseOpenMenu();
  return CallNextHookEx(self, Code, WParam, LParam);
}

void InstallHooks() {
  const DWORD thread = GetCurrentThreadId();
  if (!g_callWndHook) g_callWndHook = SetWindowsHookExW(WH_CALLWNDPROC, &MenuCallWndHook, nullptr, thread);
  if (!g_mouseHook) g_mouseHook = SetWindowsHookExW(WH_MOUSE, &MenuMouseHook, nullptr, thread);
}

void RemoveHooks() {
  if (g_callWndHook) UnhookWindowsHookEx(g_callWndHook);
  if (g_mouseHook) UnhookWindowsHookEx(g_mouseHook);
  g_callWndHook = nullptr;
  g_mouseHook = nullptr;
}

// GetAsyncKeyState sets the top bit of its short result while the key is down, which makes the
// value negative.
bool IsDown(int Key) { return GetAsyncKeyState(Key) < 0; }

// Items without a hint whose caption says more than one character get the
// caption as hint, so that High Visibility shows it.
void SetHintsFromCaptions(TMenuItem* Item) {
  for (int i = 0; i < Item->Count(); ++i) {
    TMenuItem* c = Item->Items(i);
    // A caption starting with "-" is passed over, as is an item that already has a hint. The
    // children are visited below even when the item itself is skipped.
    if (c->Enabled() && c->Visible() && c->Hint().empty() && c->Caption().size() > 1 && c->Caption().front() != u'-') {
      UnicodeString h;
      for (char16_t ch : c->Caption())
        if (ch != u'&') h.push_back(ch);
      c->SetHint(h);
    }
    SetHintsFromCaptions(c);
  }
}

// The armed item is stored as a pointer in the timer's Tag; 0 means that no item is armed.
TMenuItem* TimerItem(const TQuickTimer* Timer) { return Timer ? reinterpret_cast<TMenuItem*>(Timer->Tag()) : nullptr; }

// The item of W under a screen point, null when none.
TMenuItem* ItemAtScreen(const TQuickPopupMenuWindow* W, POINT Screen) {
  const POINT o = W->ClientOrigin();
  return W->ItemAt(Screen.x - o.x, Screen.y - o.y);
}

}  // namespace

// ---------------------------------------------------------------------------
// Windows of the menu

TQuickPopupMenuWindow* FindMenuWindow(TQuickPopupMenu* Menu, const TMenuItem* Item, bool Containing) {
  // With Containing set, this finds the level that lists Item among its entries; otherwise the
  // level that shows Item's own children. Null when that level is not open.
  if (!Menu || !Item) return nullptr;
  for (int i = Menu->LevelWindows.Count - 1; i >= 0; --i) {
    TQuickPopupMenuWindow* w = Menu->LevelWindow(i);
    if (Containing ? w->Item == Item->Parent() : w->Item == Item) return w;
  }
  return nullptr;
}

// Searches from the top level down, so a submenu overlapping its parent gets the point. The right
// and bottom edges lie outside.
TQuickPopupMenuWindow* MenuWindowAt(TQuickPopupMenu* Menu, int X, int Y) {
  if (!Menu) return nullptr;
  for (int i = Menu->LevelWindows.Count - 1; i >= 0; --i) {
    TQuickPopupMenuWindow* w = Menu->LevelWindow(i);
    const RECT r = w->ScreenBounds();
    if (X >= r.left && X < r.right && Y >= r.top && Y < r.bottom) return w;
  }
  return nullptr;
}

// Window itself stays open. Closing the level directly above it is enough, since CloseWindows
// takes along whatever lies higher.
void CloseMenuAbove(TQuickPopupMenuWindow* Window) {
  TQuickPopupMenu* menu = Window ? Window->Menu : nullptr;
  if (!menu) return;
  const int i = menu->LevelWindows.IndexOf(Window);
  if (i >= 0 && i + 1 < menu->LevelWindows.Count) menu->CloseWindows(menu->LevelWindow(i + 1));
}

// Takes a window out of the menu's bookkeeping without hiding or releasing it, and moves
// FirstWindow and HotWindow off it so that neither keeps a stale pointer.
void TQuickPopupMenu::DetachWindow(TQuickPopupMenuWindow* Window) {
  const int i = LevelWindows.IndexOf(Window);
  if (i < 0) return;
  LevelWindows.Delete(i);
  if (FirstWindow == Window) FirstWindow = LevelWindows.Count > 0 ? LevelWindow(0) : nullptr;
  if (HotWindow == Window) HotWindow = TopWindow();
}

TQuickPopupMenuWindow* TQuickPopupMenu::OpenWindow(TMenuItem* Item, int X, int Y, int Level) {
  ZT_ASSERT_GUI();
  // The menu's own root is not clicked here, because OpenQuickMenu has already called DoPopup for
  // it.
  if (Item != Items()) {
    Item->Click();  // lets an application fill the submenu as it opens
    Item->RethinkLines();
  }
  // Checked after the click, which may have changed the children. With nothing visible the
  // function returns null before a window exists.
  bool anyVisible = false;
  for (int i = 0; i < Item->Count() && !anyVisible; ++i) anyVisible = Item->Items(i)->Visible();
  if (!anyVisible) return nullptr;

  // Taken before the new window joins the list, since it supplies the properties the new level
  // inherits.
  TQuickPopupMenuWindow* below = TopWindow();
  auto* w = TQuickPopupMenuWindow::Create(this);
  LevelWindows.Add(w);
  w->Menu = this;
  w->Item = Item;
  w->Level = Level;
  w->HandleNeeded();
  CopyMenuProp(w->Prop, Level == 0 || !below ? DefaultMenuProp : below->Prop);
  // The handler runs after the properties are copied and before they are used, so its changes
  // reach the colours, the layout and any submenu opened from this level.
  if (OnOpenWindow) OnOpenWindow(this, w);
  TQuickMenuProp* p = w->Prop;
  w->SetColor(static_cast<TColor>(p->BackColor));
  w->ScrollBar->SetColor(static_cast<TColor>(BlendColors(p->HeaderBackColor, p->BackColor, 128)));
  w->ScrollBar->QuickFont()->SetColor(p->HotBackColor);

  TPopupAlignment align = Item == Items() ? Alignment() : paLeft;
  w->Layout(X, Y, align);
  // OpensLeft is inherited with the properties, so once a submenu had to turn to the other side,
  // deeper levels go on in that direction.
  if (p->OpensLeft && Level > 0) w->LayoutOtherSide(align);
  if (Level > 0 && (align == paLeft || align == paRight)) {
    if (TQuickPopupMenuWindow* parent = FindMenuWindow(this, Item, true)) {
      const RECT itemRect = parent->ItemScreenRect(Item);
      RECT wr = w->ScreenBounds();
      // The frame may touch the parent item, so it is left out of the test: with a border of 2, an
      // item ending at 200 and a window starting at 199, the shrunk window starts at 201 and does
      // not count as covering.
      InflateRect(&wr, -p->BorderWidth, -p->BorderWidth);
      RECT both{};
      if (IntersectRect(&both, &itemRect, &wr)) {
        // The window still covers the item that opened it, so it is laid out on the other side,
        // and the flipped flag is there for its submenus to inherit.
        w->LayoutOtherSide(align);
        p->OpensLeft = !p->OpensLeft;
      }
    }
  }

  w->SetOpacity(p->Alpha);
  ApplyLevelAlpha();
  w->RegisterAnimation();
  w->ShowNoActivate();

  GetCursorPos(&OpenPoint);
  // A button still held from opening the menu must not choose an item when released. For the right
  // button this holds wherever the cursor is, for the left only when the cursor is already inside
  // the new window.
  IgnoreUp = IgnoreUp || IsDown(VK_RBUTTON);
  if (!IgnoreUp && IsDown(VK_LBUTTON)) {
    RECT wr = w->ScreenBounds();
    InflateRect(&wr, -p->BorderWidth, -p->BorderWidth);
    IgnoreUp = PtInRect(&wr, OpenPoint) != FALSE;
  }
  // Tells the parent level which item has its submenu open; SetHotWindow and the hover rule read
  // it.
  if (TQuickPopupMenuWindow* shower = FindMenuWindow(this, Item, true)) shower->OpenedItem = Item;
  return w;
}

// Closes Window and the levels above it, topmost first; null closes the whole menu. When the last
// level goes while the loop runs, the closing events fire and Running is cleared, which ends
// RunLoop.
void TQuickPopupMenu::CloseWindows(TQuickPopupMenuWindow* Window) {
  ZT_ASSERT_GUI();
  if (!Window && LevelWindows.Count > 0) Window = LevelWindow(0);
  if (Window) {
    if (OnCloseWindow) OnCloseWindow(this, Window);
    const int index = LevelWindows.IndexOf(Window);
    // The handler above may itself have closed this window, and then nothing is left to do.
    if (index < 0) return;
    while (LevelWindows.Count > index + 1) CloseWindows(TopWindow());
    LevelWindows.Delete(LevelWindows.IndexOf(Window));
    if (FirstWindow == Window) FirstWindow = nullptr;
    // A closing level keeps no capture (its scroll bar's, or its own, which
    // it took over from the control that opened the menu).
    if (GetCapture() && (GetCapture() == Window->Handle() ||
                         (Window->ScrollBar->HandleAllocated() && GetCapture() == Window->ScrollBar->Handle())))
      ReleaseCapture();
    if (HotWindow == Window) {
      HotWindow = nullptr;
      if (LevelWindows.Count > 0) SetHotWindow(TopWindow());
    }
    Window->Hide();
    // The window an item is being dragged from is hidden but not released here.
    if (Window != DragWindow) Window->Release();
  }
  if (LevelWindows.Count == 0 && Running) {
    if (OnSelectItem) OnSelectItem(this, nullptr);
    if (MenuBar) ReleaseCapture();
    if (OnCloseMenu) OnCloseMenu(this);
    StopHoverTimer();
    RemoveHooks();
    // Cleared after the events, so their handlers still see a running menu; a later call skips
    // this block and does not fire them again.
    Running = false;
  }
}

void TQuickPopupMenu::SetHotWindow(TQuickPopupMenuWindow* Window) {
  // A pending hover for an item that is not in the new hot window is dropped, or it would act on a
  // level the mouse has left.
  if (HoverTimer && HoverTimer->Enabled() && Window && Window->IndexOfItem(TimerItem(HoverTimer)) < 0) StopHoverTimer();
  HotWindow = Window;
  const int index = LevelWindows.IndexOf(Window);
  // In the levels below, the item whose submenu is open becomes hot again, which keeps the path to
  // Window highlighted.
  for (int i = 0; i < index; ++i) {
    TQuickPopupMenuWindow* w = LevelWindow(i);
    if (w->OpenedItem) w->SetHotItem(w->OpenedItem, false, false);
  }
  ApplyLevelAlpha();
}

// ---------------------------------------------------------------------------
// Opening

void OpenQuickMenu(TQuickPopupMenu* Menu, int X, int Y, TNewMenu* Bar, TMenuItem* Item) {
  ZT_ASSERT_GUI();
  CloseOpenMenu();
  Menu->IgnoreUp = false;
  // Still having levels after CloseOpenMenu means this menu could not be closed, so a second set
  // of windows is not started on top.
  if (Menu->LevelWindows.Count > 0) return;
  if (Bar) Menu->SetPopupComponent(Bar);

  // A re-entered opening of the same menu replaces the timer of the one it
  // closed; that one finds no timer left when it ends.
  FreeAndNil(Menu->HoverTimer);
  TQuickTimer* timer = TQuickTimer::Create(Menu);
  timer->SetEnabled(false);
  timer->SetOnTimer(TNotifyEvent::Bind<&TQuickPopupMenu::HoverTimerFired>(Menu));
  Menu->HoverTimer = timer;
  Menu->SetPopupPoint(POINT{X, Y});

  // Runs on each early return and on an exception as well. Hooks stay when the loop is still
  // running, because CloseWindows removes them at its end.
  struct TCleanUp {
    TQuickPopupMenu* Menu;
    TQuickTimer* Timer;
    ~TCleanUp() {
      if (Menu->HoverTimer == Timer) FreeAndNil(Menu->HoverTimer);
      Menu->RootItem = nullptr;
      if (OpenMenu == Menu) OpenMenu = nullptr;
      if (!Menu->Running) RemoveHooks();
      if (Screen) Screen->SetCursor(crDefault);
    }
  } cleanUp{Menu, timer};

  if (Item) {
    Menu->RootItem = Item;
    // An item from a bar belongs to the mirrored menu, so that menu gets its popup event first.
    // Enabled is read afterwards because the handler may have changed it.
    if (auto* owner = dynamic_cast<TQuickPopupMenu*>(Item->GetParentMenu())) {
      owner->SetPopupComponent(Menu->PopupComponent());
      owner->DoPopup(owner);
    }
    if (!Item->Enabled()) return;
    if (Menu->OnSelectItem) Menu->OnSelectItem(Menu, Item);
  } else {
    Menu->RootItem = Menu->Items();
    Menu->DoPopup(Menu);
  }
  if (HighVisibilitySwitch) SetHintsFromCaptions(Menu->RootItem);

  // Remembered so that SelectItem can make this window active again after it has opened a submenu.
  ActiveWindowAtOpen = GetActiveWindow();
  if (Screen) Screen->SetCursor(crArrow);
  // INT_MAX stands for "no position yet", so the first mouse move counts as real motion.
  LastMousePoint.x = INT_MAX;
  OpenMenu = Menu;
  Menu->FirstWindow = Menu->OpenWindow(Menu->RootItem, X, Y, 0);
  if (!Menu->FirstWindow) return;
  // If another control holds the capture, the first level takes it over so that the mouse input
  // comes to the menu. A menu opened from a bar leaves the capture alone.
  if (!Bar && !MenuBar && GetCapture()) SetCapture(Menu->FirstWindow->Handle());
  Menu->ButtonDown = 0;
  LastPopupPoint.x = INT_MAX;
  InstallHooks();
  Menu->RunLoopOnce();
}

// ---------------------------------------------------------------------------
// The loop

void TQuickPopupMenu::RunLoopOnce() {
  if (!Running) RunLoop();
  StopHoverTimer();
}

// Pumps the thread's messages until Running is cleared. Keys go straight to HandleKey and are not
// dispatched, since the menu windows are shown without activation and the focus stays elsewhere.
void TQuickPopupMenu::RunLoop() {
  if (Running) return;
  Running = true;
  // Windows counts caret hides, so this call needs one matching ShowCaret on both the normal and
  // the exception exit.
  HideCaret(nullptr);
  try {
    while (Running) {
      MSG msg{};
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // With an empty queue the thread sleeps in WaitMessage, unless the idle handler or a
        // synchronized call reports more work; then the queue is looked at again at once.
        bool done = true;
        if (Application && Application->OnIdle) Application->OnIdle(this, done);
        if (GetCurrentThreadId() == MainThreadID() && CheckSynchronize()) done = false;
        // A wait that fails (nothing will ever come) closes the menu instead of
        // spinning.
        if (done && !WaitMessage()) CloseWindows(nullptr);
        continue;
      }
      if (Application && Application->OnMessage) {
        bool handled = false;
        Application->OnMessage(msg, handled);
        if (handled) continue;
      }
      switch (msg.message) {
        case WM_QUIT:
          // The quit request ends the menu and goes on to the loop outside.
          CloseWindows(nullptr);
          Running = false;
          PostQuitMessage(static_cast<int>(msg.wParam));
          break;
        case WM_CLOSE:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
          // The menu closes first and the message is then dispatched, so the same press still acts
          // on the window it was meant for.
          CloseWindows(nullptr);
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
          break;
        case WM_KEYF1: HandleHelpKey(); break;
        default:
          if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
            HandleKey(msg);
          } else if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            HandleMouse(msg);
          } else {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
          }
          break;
      }
    }
  } catch (...) {
    CloseWindows(nullptr);
    Running = false;
    ShowCaret(nullptr);
    throw;
  }
  CloseWindows(nullptr);
  ShowCaret(nullptr);
}

void TQuickPopupMenu::HandleHelpKey() {
  TQuickPopupMenuWindow* top = TopWindow();
  if (!top) return;
  // F1 is ignored while a modifier key or a mouse button is held.
  for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON})
    if (GetKeyState(key) < 0) return;
  THelpContext context = top->HotItem ? top->HotItem->HelpContext() : 0;
  // The first nonzero context wins: the hot item's, then those of the level's item and its
  // parents, then the menu's own.
  for (TMenuItem* i = top->Item; context == 0 && i; i = i->Parent()) context = i->HelpContext();
  if (context == 0) context = HelpContext();
  if (context != 0 && Application) Application->HelpContext(context);
}

// ---------------------------------------------------------------------------
// Keys

void TQuickPopupMenu::KeyMoveHot(TQuickPopupMenuWindow* Top, int Steps, int StartIndex) {
  // Each step goes to the next selectable item and wraps at the ends. With five selectable items,
  // eight steps down from index 1 end at 4. A start of -1 going down reaches the first item, a
  // start of 0 going up the last, which is how Home and End work.
  TMenuItem* level = Top->Item;
  const int count = level ? level->Count() : 0;
  if (count == 0) return;
  int index = StartIndex;
  const int dir = Steps > 0 ? 1 : -1;
  for (int s = 0; s < std::abs(Steps); ++s) {
    int tries = 0;
    do {
      index = dir > 0 ? (index + 1) % count : (index - 1 + count) % count;
      // Counting the tries ends the search after one full round when no item is selectable.
      ++tries;
    } while (!IsMenuItemSelectable(level->Items(index)) && tries < count);
    if (!IsMenuItemSelectable(level->Items(index))) return;  // nothing can be hot
  }
  Top->SetHotItem(level->Items(index), true, true);
}

void TQuickPopupMenu::HandleKey(MSG& Msg) {
  ZT_ASSERT_GUI();
  // A key takes over from the mouse, so a pending hover must not open or close a submenu
  // afterwards.
  StopHoverTimer();
  TQuickPopupMenuWindow* top = TopWindow();
  if (Msg.message == WM_SYSKEYUP && Msg.wParam == VK_MENU) {
    CloseWindows(nullptr);
    return;
  }
  if (Msg.message != WM_KEYDOWN || !top) return;
  TMenuItem* hot = top->HotItem;
  const int hotIndex = top->IndexOfItem(hot);
  auto toBar = [&] {
    if (MenuBar) MenuBar->Perform(WM_KEYDOWN, Msg.wParam, Msg.lParam);
  };
  switch (Msg.wParam) {
    case VK_RETURN:
      if (hot && !MenuItemFlags(hot).Contains(qmfNoClick)) SelectItem(hot, true, TShiftState{});
      break;
    case VK_ESCAPE:
    case VK_F3: CloseWindows(top); break;
    case VK_DOWN: KeyMoveHot(top, 1, hot ? hotIndex : -1); break;
    case VK_UP: KeyMoveHot(top, -1, hot ? hotIndex : 0); break;
    case VK_NEXT: KeyMoveHot(top, 8, hot ? hotIndex : -1); break;
    case VK_PRIOR: KeyMoveHot(top, -8, hot ? hotIndex : 0); break;
    case VK_HOME: KeyMoveHot(top, 1, -1); break;
    case VK_END: KeyMoveHot(top, -1, 0); break;
    case VK_LEFT: {
      // Left closes a submenu with a single column. On the root level, or with several columns, it
      // moves to the neighbouring column, and failing that the key goes to the bar.
      if (hot && hot->Parent() != RootItem && top->ColumnCount == 1) {
        CloseWindows(top);
      } else if (!hot && top->Level > 0) {
        CloseWindows(top);
      } else {
        TMenuItem* n = top->ColumnNeighbour(hot, -1);
        if (n && n != hot)
          top->SetHotItem(n, true, true);
        else
          toBar();
      }
      break;
    }
    case VK_RIGHT: {
      if (hot && hot->Count() > 0 && IsMenuItemSelectable(hot)) {
        SelectItem(hot, true, TShiftState{});
      } else {
        TMenuItem* n = top->ColumnNeighbour(hot, 1);
        if (n && n != hot)
          top->SetHotItem(n, true, true);
        else
          toBar();
      }
      break;
    }
    default:
      if (const WCHAR c = AccelChar(static_cast<int>(Msg.wParam))) AccelSelect(this, top, c);
      break;
  }
}

// Turns a wheel step into an Up or Down key and then puts the cursor on the item that became hot.
void KeyStep(TQuickPopupMenuWindow* Window, int N) {
  if (!Window || !Window->Menu) return;
  MSG msg{};
  msg.message = WM_KEYDOWN;
  msg.wParam = N > 0 ? VK_DOWN : VK_UP;
  Window->Menu->HandleKey(msg);
  // Read again because the key handling may have changed the open levels.
  TQuickPopupMenuWindow* top = Window->Menu->TopWindow();
  if (!top || !top->HotItem) return;
  const RECT r = top->ItemScreenRect(top->HotItem);
  POINT cursor{};
  GetCursorPos(&cursor);
  POINT p{cursor.x, (r.top + r.bottom) / 2};
  // The cursor keeps its column unless it is outside the item or within a few pixels of its side
  // edges: for an item from 100 to 300 and a cursor at 50, x becomes 250.
  if (cursor.x < r.left + 4 || cursor.x > r.right - 5) p.x = r.left + (r.right - r.left) * 3 / 4;
  if (top->HandleAllocated()) LogicalToPhysicalPt(top->Handle(), p);
  if (SetPhysicalCursorPos)
    SetPhysicalCursorPos(p.x, p.y);
  else
    SetCursorPos(p.x, p.y);
}

// ---------------------------------------------------------------------------
// Mouse

void TQuickPopupMenu::HandleMouse(MSG& Msg) {
  ZT_ASSERT_GUI();
  const TShiftState origin = MouseOriginToShiftState();
  const POINT pt = Msg.pt;
  // The scroll bar of a level handles its own input.
  for (int i = 0; i < LevelWindows.Count; ++i) {
    TQuickPopupMenuWindow* w = LevelWindow(i);
    if (w->HandleAllocated() && Msg.hwnd && Msg.hwnd != w->Handle() && IsChild(w->Handle(), Msg.hwnd)) {
      DispatchMessageW(&Msg);
      return;
    }
  }
  if (Msg.message == WM_LBUTTONUP || Msg.message == WM_RBUTTONUP) {
    ReleaseCapture();
    if (IgnoreUp) {
      IgnoreUp = false;
      return;
    }
  }
  TQuickPopupMenuWindow* window = MenuWindowAt(this, pt.x, pt.y);
  bool closeClick = false;
  switch (Msg.message) {
    case WM_MOUSEMOVE: {
      // Moving more than 16 pixels with the opening button held turns the gesture into press, drag
      // and release, so the release may choose an item after all.
      if (IgnoreUp && (std::abs(pt.x - OpenPoint.x) > 16 || std::abs(pt.y - OpenPoint.y) > 16)) IgnoreUp = false;
      // Windows can send a mouse move without any motion, for example when a window appears under
      // the cursor; the comparison keeps that from taking the hot item away from the keyboard.
      if (window && (pt.x != LastMousePoint.x || pt.y != LastMousePoint.y)) {
        if (LastPopupPoint.x == INT_MAX) {
          SetHotWindow(window);
          TMenuItem* item = ItemAtScreen(window, pt);
          if (item && !item->Caption().empty())
            if (TMenuInfo* info = window->InfoOf(item)) info->Selectable = item->Enabled() && !item->IsLine();
          if (item && item != window->HotItem) {
            TMenuItem* armed = TimerItem(HoverTimer);
            TMenuItem* opened = window->OpenedItem;
            window->SetHotItem(item, false, false);
            // The hover rule: items with children open after the delay; a
            // leaf closes a sibling's submenu after its longer delay.
            if (item->Count() > 0 && item->Enabled()) {
              StopHoverTimer();
              HoverTimerStart(window, item);
            } else if (armed && armed->Count() > 0) {
              StopHoverTimer();
              if (item != armed || (opened && opened != item)) HoverTimerStart(window, item);
            } else if (armed) {
              // The timer already runs for another leaf, so it now carries this one.
              HoverTimerStart(window, item);
            } else if (opened && opened != item) {
              // No timer runs, but a sibling's submenu is open; this start is what closes it while
              // the mouse rests on the leaf.
              HoverTimerStart(window, item);
            }
          }
        } else if (std::abs(pt.x - LastPopupPoint.x) > 8 || std::abs(pt.y - LastPopupPoint.y) > 8) {
          TMenuItem* hot = window->HotItem;
          if (hot && MenuItemFlags(hot).Contains(qmfDraggable) && IsMenuItemSelectable(hot)) {
            POINT at{};
            // The image must be drawn and DragWindow set before SelectItem, which can close the
            // menu; CloseWindows then hides this window without releasing it.
            window->RenderItemImage(hot, DragImage, at);
            DragOffset = POINT{pt.x - at.x + 1, pt.y - at.y + 1};
            DragWindow = window;
            NoFlyOut = true;
            SelectItem(hot, true, TShiftState{});
          }
          LastPopupPoint.x = INT_MAX;
        }
      } else if (MenuBar && Msg.hwnd && Msg.hwnd == MenuBarWindow) {
        DispatchMessageW(&Msg);  // the bar follows the mouse
      }
      LastMousePoint = pt;
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // A press inside is just noted, and the choice is made on release. For a draggable item the
      // point is stored too, and moving more than 8 pixels from it starts a drag.
      if (window) {
        window->ScrollBar->StopInertia();
        if (Msg.message == WM_LBUTTONDOWN) {
          ButtonDown = 1;
          TMenuItem* item = ItemAtScreen(window, pt);
          if (item && MenuItemFlags(item).Contains(qmfDraggable)) SetLastPopupPoint(pt.x, pt.y);
        } else {
          ButtonDown = 2;
        }
      } else {
        CloseWindows(nullptr);
        closeClick = true;
      }
      break;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: {
      LastPopupPoint.x = INT_MAX;
      const bool dbl = Msg.message == WM_LBUTTONDBLCLK || Msg.message == WM_RBUTTONDBLCLK;
      if (window) {
        TMenuItem* item = ItemAtScreen(window, pt);
        if (item && !MenuItemFlags(item).Contains(qmfNoClick)) {
          TShiftState flags = KeysToShiftState(Msg.wParam) + origin;
          if (dbl) flags.Include(ssDouble);
          flags.Include(Msg.message == WM_RBUTTONUP || Msg.message == WM_RBUTTONDBLCLK ? ssRight : ssLeft);
          SelectItem(item, false, flags);
        }
      } else if (ButtonDown != 0 || dbl) {
        // A release outside the menu closes it only after a press was seen inside, or for a double
        // click.
        StopHoverTimer();
        CloseWindows(nullptr);
      }
      break;
    }
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      if (!window) {
        CloseWindows(nullptr);
        closeClick = true;
      }
      break;
    case WM_MOUSEWHEEL:
      if (FOptions.Contains(poScrollOnMouseWheel))
        if (TQuickPopupMenuWindow* top = TopWindow()) {
          // The cast to short keeps the sign: a high word of 0xFF88 is -120, a turn towards the
          // user.
          const int delta = static_cast<short>(HIWORD(Msg.wParam));
          if (top->ScrollBar->Visible()) {
            // The bar's own wheel handling, without keys.
            TMessage wheel{WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(delta)) << 16,
                           MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)), 0};
            DeliverMouseWheel(top->ScrollBar, wheel);
          } else {
            KeyStep(top, delta < 0 ? 1 : -1);
          }
        }
      break;
    default: break;
  }
  // Closing the last level has cleared Running by now, so the outside press is passed on only once
  // the menu is really gone and clicks are not to be swallowed.
  if (!Running && closeClick && !FOptions.Contains(poEatClicks)) PassClickOn(Msg, origin);
}

// A press on the control that popped the menu up is not repeated unless poClickAnyOutside is set,
// since it could open the menu again.
void TQuickPopupMenu::PassClickOn(const MSG& Msg, TShiftState Origin) {
  if (PopupComponent() && !FOptions.Contains(poClickAnyOutside) && FindDragTarget(Msg.pt, true) == PopupComponent())
    return;
  HWND target = Msg.hwnd;
  LPARAM lParam = Msg.lParam;
  // A press taken while a level window held the capture came to that window,
  // which is closing: it goes to the window under the point instead.
  if (!target || !IsWindow(target) || MenuWindowOf(FindControl(target))) {
    target = WindowFromPoint(Msg.pt);
    if (!target) return;
    POINT c = Msg.pt;
    ScreenToClient(target, &c);
    // Client coordinates belong to one window, so they are worked out anew for the new target.
    lParam = MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y));
  }
  WPARAM wParam = Msg.wParam;
  if (Origin.Contains(ssTouch)) wParam += 0x4000;
  if (Origin.Contains(ssPen)) {
    wParam += 0x8000;
    if (Origin.Contains(ssCommand)) wParam += 0x10000;
  }
  // The move goes first so that the target knows the position before the press. Both are posted,
  // not sent, and so are handled after this call has returned.
  PostMessageW(target, WM_MOUSEMOVE, wParam, lParam);
  PostMessageW(target, Msg.message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Hover and choice

void TQuickPopupMenu::HoverTimerStart(TQuickPopupMenuWindow* Window, TMenuItem* Item) {
  if (!HoverTimer) return;
  HoverTimer->SetTag(reinterpret_cast<std::intptr_t>(Item));
  // A leaf waits half as long again as an item with children: a HoverDelay of 400 gives 600.
  HoverTimer->SetInterval(Item->Count() > 0 ? HoverDelay : HoverDelay * 3 / 2);
  HoverTimer->SetEnabled(true);
}

void TQuickPopupMenu::StopHoverTimer() {
  if (!HoverTimer) return;
  HoverTimer->SetEnabled(false);
  HoverTimer->SetTag(0);
}

void TQuickPopupMenu::HoverTimerFired(TObject*) {
  if (!HoverTimer) return;
  // The timer is disarmed before acting, so it fires once per start and a hover armed during
  // SelectItem is not wiped out afterwards.
  HoverTimer->SetEnabled(false);
  TMenuItem* item = TimerItem(HoverTimer);
  HoverTimer->SetTag(0);
  if (!item) return;
  if (item->Count() == 0) {
    CloseMenuAbove(FindMenuWindow(this, item, true));
  } else {
    SelectItem(item, true, TShiftState{});
  }
}

// The message carries the command number rather than the item pointer, and the command runs when
// the message is dispatched, not inside this call.
void PostItemCommand(TMenuItem* Item) {
  if (HWND h = zt::vcl::PopupListWindow()) PostMessageW(h, WM_COMMAND, Item->Command(), 0);
}

void ExecuteItem(TQuickPopupMenu* Menu, TMenuItem* Item) {
  if (AnimationLevel > 0)
    if (TQuickPopupMenuWindow* w = FindMenuWindow(Menu, Item, true)) w->FlyOut(Item);
  PostItemCommand(Item);
}

// A leaf posts its command, and an item with children opens its submenu. A double click on an item
// with children runs its default child instead.
void TQuickPopupMenu::SelectItem(TMenuItem* Item, bool FromKey, TShiftState Flags) {
  ZT_ASSERT_GUI();
  if (!Item || !IsMenuItemSelectable(Item)) return;
  TQuickPopupMenuWindow* shower = FindMenuWindow(this, Item, true);
  if (Item->Count() == 0) {
    const bool byTouch = Flags.Contains(ssTouch) || Flags.Contains(ssPen);
    // The flag keeps the menu open for right clicks, touch and pen; a left click or a key still
    // closes it.
    const bool noClose = MenuItemFlags(Item).Contains(qmfNoClose) && (Flags.Contains(ssRight) || byTouch);
    // The first click of the pair has already posted the command, so the second does not post it
    // again and at most closes a menu that had stayed open.
    if (Flags.Contains(ssDouble)) {
      if (noClose) CloseWindows(nullptr);
      return;
    }
    // The animation comes before CloseWindows because it needs the level window that shows the
    // item.
    if (!noClose && shower) shower->FlyOut(Item);
    PostItemCommand(Item);
    if (!noClose) {
      CloseWindows(nullptr);
      return;
    }
    if (shower) {
      shower->InvalidateRect(shower->ItemAreaRect());
      if (!byTouch && shower->AddAnimatedItem(Item))
        if (TMenuInfo* info = shower->InfoOf(Item)) info->Hover = 0;
    }
    return;
  }
  if (Flags.Contains(ssDouble)) {
    for (int i = 0; i < Item->Count(); ++i) {
      TMenuItem* c = Item->Items(i);
      if (!c->Default()) continue;
      if (IsMenuItemSelectable(c)) {
        ExecuteItem(this, c);
        CloseWindows(nullptr);
      }
      // The search ends at the first default child, even when that one cannot be selected.
      break;
    }
    return;
  }
  // A submenu that is already open is not opened again; otherwise the levels above the shower are
  // closed first, so one submenu at a time hangs from a level.
  if (!FindMenuWindow(this, Item, false) && shower) {
    CloseMenuAbove(shower);
    if (shower->AddAnimatedItem(Item))
      if (TMenuInfo* info = shower->InfoOf(Item)) info->Press = 1;
    const RECT r = shower->ItemScreenRect(Item);
    const TQuickMenuProp* p = shower->Prop;
    // The window is raised by its border and top margin to line its first item up with the parent
    // item: a top of 100, a border of 1 and a margin of 2 give y = 97.
    OpenWindow(Item, r.right + p->Margins.right, r.top - p->BorderWidth - p->Margins.top, shower->Level + 1);
    RemovePendingMouseMove(nullptr);
  }
  // Opening the submenu runs application handlers that may change the active window, so the one
  // from the start is made active again if it still exists.
  if (ActiveWindowAtOpen && IsWindow(ActiveWindowAtOpen)) SetActiveWindow(ActiveWindowAtOpen);
}
