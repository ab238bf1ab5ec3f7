/*
 * Cuts a picture into nine-slice cells, draws them onto a DC, a back buffer or a window frame, and
 * runs a panel built on that drawing. WallpaperSpans computes the runs of one axis; ForEachCell
 * crosses columns with rows, clips each cell to the picture and hands it to the painter's draw
 * callback. TWPControl keeps picture, margins and offset in one TWallpaperRec, which its client
 * painting and its frame painting both read. TWPControlForm adds key and wheel routing through two
 * free functions that take the base window procedure as a callback.
 */
#include "gui/wallpaper.h"

#include <algorithm>

#include "gui/form_family.h"
#include "gui/frame_painters.h"
#include "gui/new_caption.h"
#include "gui/quick_input.h"
#include "runtime/gui_thread.h"
#include "runtime/helpers.h"
#include "vcl/typinfo.h"
#include "win/gdi.h"
#include "win/paint.h"
#include "win/windowing.h"

namespace {

// Null is tested before GetEmpty is called, so a record without a bitmap counts as having no
// picture.
bool HasPicture(const TWallpaperRec& Rec) { return Rec.Bmp && !Rec.Bmp->GetEmpty(); }

// A cell's source clipped to the picture, the target moved with it; false
// when nothing of it lies on the picture.
bool ClipCell(const TDIB* Bmp, TWallpaperSpan& Col, TWallpaperSpan& Row) {
  // A negative Source lies before the picture: Source -3, Target 0, Length 10 becomes Source 0,
  // Target 3, Length 7, so the remaining pixels keep their place.
  auto clip = [](TWallpaperSpan& S, int Size) {
    if (S.Source < 0) {
      S.Target -= S.Source;
      S.Length += S.Source;
      S.Source = 0;
    }
    // A Source at or past Size gives a length of zero or less, which the return value reports as
    // nothing to draw.
    S.Length = std::min(S.Length, Size - S.Source);
    return S.Length > 0;
  };
  return clip(Col, Bmp->Width) && clip(Row, Bmp->Height);
}

// Every cell of the tiling over Width x Height within the clip's far edges.
template <typename DrawCell>
void ForEachCell(const TWallpaperRec& Rec, int Width, int Height, const RECT& Clip, bool DIBRows, DrawCell Draw) {
  const TDIBmp* bmp = Rec.Bmp;
  // Rec.Offset is stored negated, so negating it again gives the picture position of the area's
  // first pixel. Only the clip's far edges limit the runs; cells before its near edges are still
  // made and handed to Draw.
  const std::vector<TWallpaperSpan> cols =
      WallpaperSpans(Width, bmp->Width, Rec.Border.left, Rec.Border.right, -Rec.Offset.x, Clip.right, false);
  const std::vector<TWallpaperSpan> rows =
      WallpaperSpans(Height, bmp->Height, Rec.Border.top, Rec.Border.bottom, -Rec.Offset.y, Clip.bottom, DIBRows);
  for (TWallpaperSpan row : rows)
    for (TWallpaperSpan col : cols) {
      // ClipCell changes both spans, and the same row serves every column of the inner loop, so it
      // gets copies.
      TWallpaperSpan c = col, r = row;
      if (ClipCell(bmp, c, r)) Draw(c, r);
    }
}

}  // namespace

void SetWallpaperBorder(TWallpaperRec& Rec, const RECT& Rect) {
  // The flag rejects nothing: the margins are stored whatever it says, and the tiling reads only
  // Border.
  Rec.ValidBorder = Rect.left < Rect.right && Rect.top < Rect.bottom;
  Rec.Border = Rect;
}

// Size 100, BitmapSize 30, both margins 5, Offset 0 and no tighter Limit give, as source, target,
// length: (0, 0, 25), then the 20-pixel strip as (5, 25, 20), (5, 45, 20), (5, 65, 20) and cut as
// (5, 85, 10), and last the far margin (25, 95, 5).
std::vector<TWallpaperSpan> WallpaperSpans(int Size, int BitmapSize, int NearMargin, int FarMargin, int Offset,
                                           int Limit, bool NonNegative) {
  std::vector<TWallpaperSpan> spans;
  const int limit = std::min(Size, Limit);
  int x = 0;
  // The first run: from the offset up to the far margin. A run of no length
  // (a target or picture no larger than the margin) is left out; it never
  // moves the position backwards.
  const int first = std::min(Size, BitmapSize - Offset) - FarMargin;
  if (x < limit && first > 0) {
    spans.push_back({Offset, x, first});
    x += first;
  }
  // The centre strip, repeated; a picture no larger than its margins has
  // none, and then nothing is repeated.
  const int strip = BitmapSize - FarMargin - NearMargin;
  // A strip of zero or less would never advance x, so the test for strip > 0 is what makes the
  // loop end. The last repeat is cut where the far margin begins.
  while (strip > 0 && x < Size - FarMargin && x < limit) {
    const int length = std::min(Size - FarMargin - x, strip);
    spans.push_back({NearMargin, x, length});
    x += length;
  }
  // The far margin at its place.
  const int last = Size - FarMargin;
  // A target smaller than the far margin gives a negative place: Size 3 with FarMargin 5 puts it
  // at -2. NonNegative drops that run; otherwise its first two pixels fall before the target.
  if (FarMargin > 0 && last < limit && !(NonNegative && last < 0))
    spans.push_back({BitmapSize - FarMargin, last, FarMargin});
  return spans;
}

void DrawWallpaperDC(const TWallpaperRec& Rec, HDC DC, int Width, int Height) {
  ZT_ASSERT_GUI();
  RECT clip{};
  if (GetClipBox(DC, &clip) == NULLREGION) return;
  if (!HasPicture(Rec)) {
    if (Rec.Owner) FillRectColor(DC, clip, ColorToRGB(Rec.Owner->Color()));
    return;
  }
  TDIBmp* bmp = Rec.Bmp;
  // Passing false keeps a bottom margin that starts above the area; the DC cuts off what lies
  // outside.
  ForEachCell(Rec, Width, Height, clip, false, [&](const TWallpaperSpan& C, const TWallpaperSpan& R) {
    bmp->DrawToDC(DC, C.Target, R.Target, C.Source, R.Source, C.Length, R.Length);
  });
}

void DrawWallpaperDIB(const TWallpaperRec& Rec, TDIB* DIB, int Width, int Height, int FillAlpha) {
  ZT_ASSERT_GUI();
  RECT clip{};
  DIB->GetClipRect(clip);
  if (!HasPicture(Rec)) {
    // Without an owner there is no colour to take, so the surface stays as it is. FillAlpha plays
    // no part once there is a picture.
    if (FillAlpha >= 1 && Rec.Owner)
      DIB->FillRectAlpha(clip, WinColorToPixel(ColorToRGB(Rec.Owner->Color())), FillAlpha);
    return;
  }
  const TDIBmp* bmp = Rec.Bmp;
  // Passing true leaves out a bottom margin whose row would start above 0; a column may still
  // start left of 0.
  ForEachCell(Rec, Width, Height, clip, true, [&](const TWallpaperSpan& C, const TWallpaperSpan& R) {
    bmp->CopyBoundsTo(DIB, C.Target, R.Target, C.Source, R.Source, C.Length, R.Length);
  });
}

void DrawWindowBorder(TWinControl* Control, HRGN UpdateRgn, const TWallpaperRec& Rec, int FrameLines) {
  ZT_ASSERT_GUI();
  HWND h = Control->Handle();
  if (!h) return;
  // A window DC covers the frame as well as the client area and has its origin at the window's
  // top-left, so all drawing below uses window coordinates.
  HDC dc = GetDCEx(h, nullptr, DCX_WINDOW | DCX_USESTYLE);
  if (!dc) return;
  RECT window{}, client{};
  GetWindowRect(h, &window);
  GetClientRect(h, &client);
  // The client rect is needed in screen coordinates to subtract it from UpdateRgn, and in window
  // coordinates to draw. For a window at (100, 50) whose client area starts at screen (104, 70),
  // client ends up starting at (4, 20).
  MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const RECT clientScreen = client;
  OffsetRect(&client, -window.left, -window.top);
  const int w = window.right - window.left, ht = window.bottom - window.top;
  // WM_NCPAINT passes 1 for the whole frame, so only greater values are region handles. 0 and 1
  // take the other branch, which keeps the client area out by excluding it from the clip.
  if (reinterpret_cast<ULONG_PTR>(UpdateRgn) > 1) {
    // Only the part of the update region outside the client area.
    HRGN frame = CreateRectRgn(0, 0, 0, 0);
    HRGN inner = CreateRectRgnIndirect(&clientScreen);
    const int kind = CombineRgn(frame, UpdateRgn, inner, RGN_DIFF);
    DeleteObject(inner);
    // An update wholly within the client area leaves nothing of the frame to paint.
    if (kind == NULLREGION || kind == RGN_ERROR) {
      DeleteObject(frame);
      ReleaseDC(h, dc);
      return;
    }
    OffsetRgn(frame, -window.left, -window.top);
    // SelectClipRgn copies the region, so ours can be deleted straight away.
    SelectClipRgn(dc, frame);
    DeleteObject(frame);
  } else {
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  }
  if (HasPicture(Rec)) {
    // The given record carries the client area's offset, but the frame starts at the picture's own
    // top-left, so a copy with offset 0 is tiled over the whole window size.
    TWallpaperRec whole = Rec;
    whole.Offset = POINT{0, 0};
    DrawWallpaperDC(whole, dc, w, ht);
  } else {
    RECT r{0, 0, w, ht};
    auto* black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (int i = 0; i < FrameLines; ++i) {
      FrameRect(dc, &r, black);
      InflateRect(&r, -1, -1);
    }
    // Bevel and fill are needed only where the frame is wider than the black lines on some side.
    // With a 4-pixel frame and FrameLines 1, the line takes pixel 0, the bevel pixel 1 and the
    // fill pixels 2 and 3.
    if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom) {
      TColor base = Control->Color();
      if (auto* form = dynamic_cast<TWPForm*>(Control); form && form->CaptionBar())
        base = form->CaptionBar()->ActiveColor();
      const TWinColor rgb = ColorToRGB(base);
      TColorShades shades{};
      InitColorShades(shades, rgb, 86);
      FillRectColor(dc, RECT{r.left, r.top, r.right, r.top + 1}, shades.Light);
      FillRectColor(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, shades.Light);
      FillRectColor(dc, RECT{r.left + 1, r.bottom - 1, r.right, r.bottom}, shades.Dark);
      FillRectColor(dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom}, shades.Dark);
      InflateRect(&r, -1, -1);
      // r spans the client area too; only the clip set above keeps this fill out of it.
      FillRectColor(dc, r, rgb);
    }
  }
  ReleaseDC(h, dc);
}

// ---------------------------------------------------------------------------
// TWPControl

TWPControl::TWPControl(TComponent* AOwner) : TExtraQuickCustomControl(AOwner) {
  ControlStyle().Include(csAcceptsControls);
  ControlStyle().Include(csOpaque);
  FWallPaper = TDIBmp::Create();
  // Repainting after a picture change hangs on this event, as SetWallPaper makes no Invalidate
  // call of its own.
  FWallPaper->OnChange = TNotifyEvent::Bind<&TWPControl::PictureChanged>(this);
  FRec.Owner = this;
  FRec.Bmp = FWallPaper;
  SetParentShowHint(false);
  SetShowHint(true);
}

TWPControl::~TWPControl() {
  // The record only borrows the picture, so its pointer is cleared before the owner frees the
  // object.
  FRec.Bmp = nullptr;
  FreeAndNil(FWallPaper);
}

// The picture object is refilled or emptied, not replaced, so FRec.Bmp and the OnChange binding
// stay valid. Null leaves an empty picture, and painting falls back to the plain colour.
void TWPControl::SetWallPaper(const TDIBmp* Value) {
  ZT_ASSERT_GUI();
  if (Value)
    FWallPaper->Assign(Value);
  else
    FWallPaper->MakeEmpty();
}

void TWPControl::SetWindowBorder(const RECT& Value) {
  ZT_ASSERT_GUI();
  FWindowBorder = Value;
  // The client area begins Value.left and Value.top inside the window, so its painting must start
  // that far into the picture: a left border of 4 gives Offset.x -4, which ForEachCell turns into
  // picture column 4.
  FRec.Offset = POINT{-Value.left, -Value.top};
  // The window measures its frame again.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TWPControl::Paint() {
  if (OnPaint) {
    OnPaint(this);
    return;
  }
  // The back buffer comes first and the canvas's DC is the fallback; with neither, nothing is
  // painted.
  auto* canvas = QuickCanvasOf(this);
  if (canvas && canvas->DIB)
    DrawWallpaperDIB(FRec, canvas->DIB, Width(), Height(), FillAlpha);
  else if (FCanvas && FCanvas->Handle())
    DrawWallpaperDC(FRec, FCanvas->Handle(), Width(), Height());
}

void TWPControl::CreateParams(TCreateParams& Params) {
  TExtraQuickCustomControl::CreateParams(Params);
  // With these class styles, each change of width or height would invalidate the whole window.
  Params.ClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TWPControl::ChangeScale(int M, int D) {
  ZT_ASSERT_GUI();
  // D of 0 would make the ratio meaningless, and margins without a picture are left unscaled
  // because they count picture pixels.
  if (M != D && D != 0 && !FWallPaper->GetEmpty()) {
    FWallPaper->SetPPI(GetDispMetrics(this)->FPPI, 0);
    const RECT b = FRec.Border;
    // Going through the setter keeps ValidBorder in step. MulDiv rounds to the nearest pixel: a
    // margin of 5 scaled by 120/96 is 6.25 and becomes 6.
    SetWallpaperBorder(FRec,
                       RECT{MulDiv(b.left, M, D), MulDiv(b.top, M, D), MulDiv(b.right, M, D), MulDiv(b.bottom, M, D)});
    FRec.Offset = POINT{MulDiv(FRec.Offset.x, M, D), MulDiv(FRec.Offset.y, M, D)};
  }
  TExtraQuickCustomControl::ChangeScale(M, D);
}

void TWPControl::SnapChildForms(const WINDOWPOS& Pos) {
  if ((Pos.flags & SWP_NOSIZE) || ControlCount() == 0) return;
  // The size change is only being announced here, so Width and Height still give the old size and
  // Pos the new one.
  const int w = Width(), h = Height(), w2 = Pos.cx, h2 = Pos.cy;
  // The lock taken for a child that asks for it goes when the loop ends,
  // also by an exception.
  struct TLock {
    bool Held = false;
    ~TLock() {
      if (Held) LockWindowUpdate(nullptr);
    }
  } lock;
  for (int i = ControlCount() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TCustomWPForm*>(Controls(i));
    if (!child || !child->ScreenSnap() || child->Align() != alNone || child->Maximized()) continue;
    // This one flag governs both axes: a stretching child grows with the panel, while another
    // keeps its size and only follows a far edge it touches.
    const bool stretch = child->IsSizable() && !child->Captionized() && child->Options().Contains(wpSnapHResize);
    const RECT before = child->BoundsRect();
    RECT r = before;
    if (r.left == 0) {
      if (stretch) r.right += w2 - w;
    } else if (r.right == w) {
      if (stretch) {
        r.right = w2;
        SnapFormRect(child, 1, r);
      }
      // When the panel goes from 400 to 500 wide, a fixed child at 300 to 400 moves to 400 to 500.
      // A stretched one already had its right edge set to 500, and the shift makes up for any
      // change SnapFormRect made to that edge.
      OffsetRect(&r, w2 - r.right, 0);
    }
    if (r.top == 0) {
      if (stretch) r.bottom += h2 - h;
    } else if (r.bottom == h) {
      if (stretch) {
        r.bottom = h2;
        SnapFormRect(child, 3, r);
      }
      OffsetRect(&r, 0, h2 - r.bottom);
    }
    // Children touching no edge, or needing no change, are skipped before the lock is considered.
    if (EqualRect(&r, &before)) continue;
    if (!lock.Held && child->Options().Contains(wpNoFlickerSizing) && HandleAllocated())
      lock.Held = LockWindowUpdate(Handle()) != FALSE;
    const RECT& nc = child->NCBorder();
    const int bw = nc.left + nc.right, bh = nc.top + nc.bottom;
    // The snapping works on content sizes, so the child's frame is taken off first and added back
    // for SetBounds.
    const int cw = child->SnapContentWidth(r.right - r.left - bw);
    const int ch = child->SnapContentHeight(r.bottom - r.top - bh);
    child->SetBounds(r.left, r.top, cw + bw, ch + bh);
  }
}

void TWPControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Answering 1 tells Windows the background is done, which avoids a flash of erased background
    // before Paint.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_NCCALCSIZE:
      ReserveNCBorder(Message, FWindowBorder);
      Message.Result = 0;
      return;
    case WM_NCPAINT:
      if (!IsZeroRect(FWindowBorder)) DrawWindowBorder(this, reinterpret_cast<HRGN>(Message.WParam), FRec, 1);
      Message.Result = 0;
      return;
    case WM_MOVE:
      TExtraQuickCustomControl::WndProc(Message);
      if (OnMove) OnMove(this);
      return;
    case WM_WINDOWPOSCHANGING:
      // The inherited handling may still alter the WINDOWPOS, so the children are snapped
      // afterwards, to the size it leaves.
      TExtraQuickCustomControl::WndProc(Message);
      if (FOptions.Contains(wpSnapChildren))
        if (auto* pos = reinterpret_cast<WINDOWPOS*>(Message.LParam)) SnapChildForms(*pos);
      return;
    default: break;
  }
  TExtraQuickCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TWPControlForm

TWPControlForm::TWPControlForm(TComponent* AOwner) : TWPControl(AOwner) { SetPaintRoot(this, true); }

void TWPControlForm::ForwardToParentWindow(const TMessage& Message) {
  // The parent's answer is dropped, so Message.Result stays as the panel's own handling set it.
  if (Message.WParam == 0 || !HandleAllocated()) return;
  if (HWND parent = GetParent(Handle())) SendMessageW(parent, Message.Msg, Message.WParam, Message.LParam);
}

void TWPControlForm::WndProc(TMessage& Message) {
  // The qualified call bypasses virtual dispatch; a plain WndProc call would land in this override
  // again and recurse without end.
  static constexpr auto kInherited = [](TWinControl* C, TMessage& M) {
    static_cast<TWPControlForm*>(C)->TWPControl::WndProc(M);
  };
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      TWPControl::WndProc(Message);
      ForwardToParentWindow(Message);
      return;
    case CN_KEYDOWN:
    case CN_KEYUP: HandleReflectedKey(this, Message, kInherited); return;
    case CM_MOUSEWHEEL:
    case WM_MOUSEWHEEL: HandleWheelMessage(this, Message, kInherited); return;
    default: break;
  }
  TWPControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Shared key and wheel handling

void HandleReflectedKey(TWinControl* Control, TMessage& Message, void (*Inherited)(TWinControl*, TMessage&)) {
  Inherited(Control, Message);
  // A nonzero result means the inherited handling took the key, so the events are not raised.
  if (Message.Result != 0) return;
  WORD key = static_cast<WORD>(Message.WParam);
  const TShiftState shift = KeyDataToShiftState(static_cast<LONG>(Message.LParam));
  if (Message.Msg == CN_KEYDOWN) {
    if (Control->OnKeyDown) Control->OnKeyDown(Control, key, shift);
  } else if (Control->OnKeyUp) {
    Control->OnKeyUp(Control, key, shift);
  }
  // A key handler takes the key by setting it to 0, which is then answered with 1; a key left
  // alone answers 0.
  Message.Result = key == 0 ? 1 : 0;
}

void HandleWheelMessage(TWinControl* Control, TMessage& Message, void (*Inherited)(TWinControl*, TMessage&)) {
  if (Message.Result != 0) return;
  if (Message.Msg == WM_MOUSEWHEEL) {
    if (GetCapture()) {
      Message.Result = 1;
      return;
    }
    RouteWheelToControlAtCursor(Control, Message, false);
    if (Message.Result == 0) Inherited(Control, Message);
    Message.Result = 1;
    return;
  }
  // CM_MOUSEWHEEL: the shift state in the low word of WParam, the delta in
  // its high word, the screen point in LParam. The panning state guards
  // against the message coming back while it is routed.
  if (Control->ControlState().Contains(csPanning)) return;
  if (GetCapture()) {
    Message.Result = 1;
    return;
  }
  const POINT pt{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  Control->ControlState().Include(csPanning);
  bool routed = false;
  // The control itself is ruled out as target, since its own handler is tried below.
  if (TControl* target = FindDragTarget(pt, false); target && target != Control) {
    Message.Result = target->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    routed = true;
  }
  Control->ControlState().Exclude(csPanning);
  // The control's own handler runs when there was no other target or the target answered 0. The
  // delta is signed: a high word of 0xFF88 arrives as -120. What the handler puts in handled does
  // not alter the answer.
  if (!routed || Message.Result == 0) {
    bool handled = false;
    if (Control->OnMouseWheel)
      Control->OnMouseWheel(Control, TShiftState::FromBits(LOWORD(Message.WParam)),
                            static_cast<SHORT>(HIWORD(Message.WParam)), pt, handled);
  }
  Message.Result = 1;
}

namespace {
// These plain functions give the registration below setters that take the RECT by value, and a
// getter for the picture object.
void SetBorderOf(TWPControl& C, RECT V) { C.SetBorder(V); }
void SetWindowBorderOf(TWPControl& C, RECT V) { C.SetWindowBorder(V); }
TDIBmp* WallPaperOf(TWPControl& C) { return C.WallPaper(); }
}  // namespace

bool Wallpaper_Init() {
  ZT_ASSERT_GUI();
  RegisterClassInfo<TWPControl, TExtraQuickCustomControl>("TWPControl")
      .Object<&WallPaperOf>("WallPaper")
      .Property<&SetBorderOf>("Border")
      .Property<&TWPControl::SetOptions>("Options")
      .Property<&SetWindowBorderOf>("WindowBorder")
      .Property<&TExtraQuickCustomControl::FillAlpha>("FillAlpha")
      .Property<&TWPControl::SetNoFlicker>("NoFlicker")
      .Property<&TWPControl::SetTransparent>("Transparent")
      .Property<&TWPControl::OnMove>("OnMove")
      .Property<&TWPControl::OnPaint>("OnPaint");
  RegisterClassInfo<TWPControlForm, TWPControl>("TWPControlForm");
  return true;
}
