/*
 * Shows a file-open dialog made of ordinary windows and answers a colour dialog from a script.
 * GetOpenFileNameW keeps the whole state in one OpenDialog on its stack, creates the dialog and
 * its controls, fills them through Navigate, then adds the caller's template or hook as a child
 * dialog. An installed script then works the controls through Driver. Clicks reach MainProc as
 * messages, and MainProc calls Open, ListClicked or Finish. Nothing waits for input: once the
 * queued messages are handled, a dialog that has not ended counts as cancelled. ChooseColorW makes
 * no window and only passes a copy of the caller's colours to its script.
 */
#include "win/commdlg.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "win/file_names.h"
#include "win/input.h"
#include "win/kernel.h"
#include "win/sysparams.h"
#include "win/system_controls.h"
#include "win/windowing.h"

namespace {

// Each entry point sets this to 0 first, so after a FALSE return 0 means cancelled and another
// value says what failed.
thread_local DWORD t_dialogError = 0;
zt::testing::OpenFileScript g_openScript;
zt::testing::ChooseColorScript g_colorScript;

using namespace zt::platform::filenames;

// ---------------------------------------------------------------------------
// The open dialog

struct OpenDialog;

// Refers to the OpenDialog on GetOpenFileNameW's stack, so a script must not keep it after
// returning. Clicks are sent as control messages, so MainProc and the hook take the same path as
// for a user's click.
class Driver final : public zt::testing::OpenFileDriver {
 public:
  explicit Driver(OpenDialog& D) : FD(D) {}
  HWND Dialog() const override;
  std::u16string Folder() const override;
  std::vector<std::u16string> Entries() const override;
  std::u16string FileName() const override;
  int FileType() const override;
  bool Ended() const override;
  std::u16string LastNotice() const override;
  void TypeFileName(const std::u16string& Text) override;
  bool PressOpen() override;
  void Cancel() override;
  bool NavigateTo(const std::u16string& Folder) override;
  bool ClickEntry(const std::u16string& Name, bool Double) override;
  bool ChooseFileType(int Index) override;

 private:
  OpenDialog& FD;
};

// The dialog window holds a plain pointer to this object in DWLP_USER, so it must stay at its
// address until the window is destroyed.
struct OpenDialog {
  OPENFILENAMEW* Ofn = nullptr;
  HWND Dlg = nullptr;
  HWND Child = nullptr;
  std::vector<std::pair<std::u16string, std::u16string>> Filters;  // description, masks
  // Counts from 1, as nFilterIndex does; entry n is Filters[n - 1]. It is 1 even when the caller
  // gave no filters.
  int FilterIndex = 1;
  std::u16string Folder;
  std::u16string TypedMask;  // a mask typed into the name box
  // Row n of the list box is Items[n]: FillList adds them in this order and the box is made
  // without LBS_SORT. Open, ListClicked and the driver index by row.
  std::vector<Entry> Items;
  bool Ended = false;
  bool Ok = false;
  // Handed to CommDlgExtendedError when the call ends; a value other than 0 makes the call return
  // FALSE.
  DWORD Error = 0;
  std::u16string Notice;
  std::vector<std::u16string> Chosen;

  // A typed mask wins over the chosen file type until a folder change or a new type clears it. An
  // index outside the filters gives no mask.
  std::u16string ActiveMasks() const {
    if (!TypedMask.empty()) return TypedMask;
    if (FilterIndex >= 1 && FilterIndex <= static_cast<int>(Filters.size()))
      return Filters[static_cast<std::size_t>(FilterIndex - 1)].second;
    return std::u16string();
  }

  std::u16string NameBox() const {
    WCHAR buf[1024];
    GetDlgItemTextW(Dlg, edt1, buf, 1024);
    return buf;
  }

  // Sends a notification to the hook; its answer (DWLP_MSGRESULT).
  LRESULT NotifyHook(UINT Code) {
    // Without a child the answer is 0, which Open takes as the hook's consent.
    if (!Child) return 0;
    OFNOTIFYW n{};
    n.hdr.hwndFrom = Dlg;
    n.hdr.idFrom = 0;
    n.hdr.code = Code;
    n.lpOFN = Ofn;
    return SendMessageW(Child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  }

  void SetNotice(const std::u16string& Text) {
    Notice = Text;
    OutputDebugStringW((u"open dialog: " + Text).c_str());
  }

  void FillList() {
    Items = ListFolder(Folder, ActiveMasks(), (Ofn->Flags & OFN_FORCESHOWHIDDEN) != 0);
    HWND list = GetDlgItem(Dlg, lst1);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const Entry& e : Items) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.Shown().c_str()));
    HWND look = GetDlgItem(Dlg, cmb2);
    SendMessageW(look, CB_RESETCONTENT, 0, 0);
    SendMessageW(look, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Folder.c_str()));
    SendMessageW(look, CB_SETCURSEL, 0, 0);
  }

  // Goes to a folder that exists; false (and nothing changes) otherwise.
  bool Navigate(const std::u16string& Path, bool Notify) {
    std::u16string p = TrimFolder(Path);
    if (!IsDirectory(p)) return false;
    Folder = p;
    // The mask was typed for the folder being left; the new one is listed by the chosen file type.
    TypedMask.clear();
    FillList();
    if (Notify) NotifyHook(CDN_FOLDERCHANGE);
    return true;
  }

  // The Open button: a folder or mask typed is taken in; files are checked
  // and offered to the hook. True when the dialog ended with them.
  bool Open() {
    // A click that arrives after the dialog ended must not write the caller's buffer again.
    if (Ended) return false;
    OpenRequest r = CheckOpen(Folder, NameBox(), (Ofn->Flags & OFN_ALLOWMULTISELECT) != 0,
                              (Ofn->Flags & OFN_PATHMUSTEXIST) != 0, (Ofn->Flags & OFN_FILEMUSTEXIST) != 0,
                              Ofn->lpstrDefExt ? Ofn->lpstrDefExt : u"");
    switch (r.What) {
      case OpenRequest::Nothing: {
        // Nothing typed: a selected folder is opened.
        int sel = static_cast<int>(SendDlgItemMessageW(Dlg, lst1, LB_GETCURSEL, 0, 0));
        if (sel >= 0 && sel < static_cast<int>(Items.size()) && Items[static_cast<std::size_t>(sel)].Folder)
          Navigate(Resolve(Folder, Items[static_cast<std::size_t>(sel)].Name), true);
        return false;
      }
      case OpenRequest::GoTo:
        Navigate(r.Target, true);
        // The typed name has served as a folder. Left in the box, a relative name would be taken
        // again, against the new folder, at the next press of Open.
        SetDlgItemTextW(Dlg, edt1, u"");
        return false;
      case OpenRequest::Mask:
        TypedMask = r.Target;
        FillList();
        return false;
      case OpenRequest::Refused: SetNotice(r.Notice); return false;
      case OpenRequest::Files: break;
    }
    // The result is written before the hook is asked, so that the hook can read the chosen paths
    // from lpOFN. A buffer that is too small ends the dialog as not accepted, with Error set.
    if (!WriteResult(r.Paths)) {
      Finish(false);
      return false;
    }
    // The dialog stays open; the buffer keeps this result until a later press overwrites it.
    if (NotifyHook(CDN_FILEOK) != 0) return false;  // the hook refused
    Chosen = r.Paths;
    Finish(true);
    return true;
  }

  // Puts the paths into the caller's buffer; false (FNERR_BUFFERTOOSMALL)
  // when they do not fit.
  bool WriteResult(const std::vector<std::u16string>& Paths) {
    std::u16string out;
    WORD offset = 0, extension = 0;
    if (Paths.size() == 1) {
      // One file is stored as its full path. "/a/b.txt" gives offset 3 (the b) and extension 5
      // (the t after the dot).
      out = Paths[0];
      std::size_t slash = out.rfind(u'/');
      offset = static_cast<WORD>(slash == std::u16string::npos ? 0 : slash + 1);
      std::size_t dot = out.rfind(u'.');
      // A dot in a folder name does not count: "/a.d/b" has its last dot at 2, before offset 5, so
      // the extension is 6, the index of the terminator.
      extension = static_cast<WORD>(dot != std::u16string::npos && dot >= offset ? dot + 1 : out.size());
      out.push_back(0);
    } else {
      // Several files are stored as the folder, then the bare names, each ended by a null, with
      // one more null at the end. Folder "/a" with files b and c takes 3 + 2 + 2 + 1 = 8
      // characters, and the offset is 3, the first name.
      out = Folder;
      out.push_back(0);
      offset = static_cast<WORD>(out.size());
      for (const std::u16string& p : Paths) {
        out += p.substr(p.rfind(u'/') + 1);
        out.push_back(0);
      }
      out.push_back(0);
    }
    // The size includes the terminators. The second limit keeps the offsets within their WORD
    // fields.
    if (out.size() > Ofn->nMaxFile || out.size() > 0xFFFF) {
      Error = FNERR_BUFFERTOOSMALL;
      // The first character tells the caller the size needed: a 9-character result with nMaxFile 8
      // stores 9 here.
      if (Ofn->nMaxFile >= 1) Ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<std::size_t>(out.size(), 0xFFFF));
      return false;
    }
    std::copy(out.begin(), out.end(), Ofn->lpstrFile);
    Ofn->nFileOffset = offset;
    Ofn->nFileExtension = extension;
    Ofn->nFilterIndex = static_cast<DWORD>(FilterIndex);
    return true;
  }

  // Only marks the end, so it may be called from inside a message handler; GetOpenFileNameW
  // destroys the windows later.
  void Finish(bool Accepted) {
    Ended = true;
    Ok = Accepted;
  }

  void ListClicked(bool Double) {
    int sel = static_cast<int>(SendDlgItemMessageW(Dlg, lst1, LB_GETCURSEL, 0, 0));
    if (sel < 0 || sel >= static_cast<int>(Items.size())) return;
    const Entry& e = Items[static_cast<std::size_t>(sel)];
    // A folder leaves the name box alone. With the box empty, pressing Open then enters the
    // selected folder.
    if (!e.Folder) SetDlgItemTextW(Dlg, edt1, e.Name.c_str());
    NotifyHook(CDN_SELCHANGE);
    if (!Double) return;
    // e refers into Items, which Navigate replaces. Resolve has built its own string before that
    // happens, so e must not be used after the call.
    if (e.Folder)
      Navigate(Resolve(Folder, e.Name), true);
    else
      Open();
  }

  // The answer of a CDM_GET* message: Text copied when it fits.
  static LRESULT CopyOut(const std::u16string& Text, WPARAM Size, LPARAM Buffer) {
    // The size needed, with the terminator, is returned whether or not anything was copied, so a
    // caller can ask first and allocate afterwards. "/a/b" needs 5; a Size of 4 writes nothing and
    // still returns 5.
    const LRESULT need = static_cast<LRESULT>(Text.size() + 1);
    if (Buffer && static_cast<LRESULT>(Size) >= need) {
      auto* out = reinterpret_cast<WCHAR*>(Buffer);
      std::copy(Text.begin(), Text.end(), out);
      out[Text.size()] = 0;
    }
    return need;
  }
};

OpenDialog* StateOf(HWND Dlg) { return reinterpret_cast<OpenDialog*>(GetWindowLongPtrW(Dlg, DWLP_USER)); }

INT_PTR MainProc(HWND Dlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_INITDIALOG) {
    // GetOpenFileNameW passes its OpenDialog as the creation parameter. Messages that come before
    // this one find a null pointer and get the default handling.
    SetWindowLongPtrW(Dlg, DWLP_USER, lParam);
    return FALSE;
  }
  OpenDialog* d = StateOf(Dlg);
  if (!d) return FALSE;
  auto answer = [&](LRESULT R) {
    // A dialog procedure's return value only says that the message was handled; the sender's
    // answer has to go through DWLP_MSGRESULT.
    SetWindowLongPtrW(Dlg, DWLP_MSGRESULT, R);
    return TRUE;
  };
  switch (Msg) {
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK && code == BN_CLICKED) d->Open();
      if (id == IDCANCEL && code == BN_CLICKED) d->Finish(false);
      if (id == lst1 && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) d->ListClicked(code == LBN_DBLCLK);
      if (id == cmb1 && code == CBN_SELCHANGE) {
        // Combo box rows count from 0 and filters from 1, so picking the third row (2) gives 3.
        d->FilterIndex = static_cast<int>(SendDlgItemMessageW(Dlg, cmb1, CB_GETCURSEL, 0, 0)) + 1;
        // Set before CDN_TYPECHANGE, so that the hook reads the new type. It stays set if the
        // dialog is cancelled later.
        d->Ofn->nFilterIndex = static_cast<DWORD>(d->FilterIndex);
        d->TypedMask.clear();
        d->FillList();
        d->NotifyHook(CDN_TYPECHANGE);
      }
      return TRUE;
    }
    case CDM_GETSPEC: return answer(OpenDialog::CopyOut(d->NameBox(), wParam, lParam));
    case CDM_GETFOLDERPATH: return answer(OpenDialog::CopyOut(d->Folder, wParam, lParam));
    case CDM_GETFILEPATH: {
      std::u16string name = Slashes(d->NameBox());
      // With an empty name box the answer is the folder alone.
      return answer(OpenDialog::CopyOut(name.empty() ? d->Folder : Resolve(d->Folder, name), wParam, lParam));
    }
    case CDM_SETCONTROLTEXT:
      SetDlgItemTextW(Dlg, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam));
      return answer(0);
    case CDM_HIDECONTROL:
      if (HWND c = GetDlgItem(Dlg, static_cast<int>(wParam))) ShowWindow(c, SW_HIDE);
      return answer(0);
    default: return FALSE;
  }
}

// The child dialog's procedure: the caller's hook.
INT_PTR HookProc(HWND Child, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Stored before the hook is called, so WM_INITDIALOG reaches the hook as well. Later messages
  // find the caller's structure in this slot, which therefore belongs to this procedure.
  if (Msg == WM_INITDIALOG) SetWindowLongPtrW(Child, DWLP_USER, lParam);
  auto* ofn = reinterpret_cast<OPENFILENAMEW*>(GetWindowLongPtrW(Child, DWLP_USER));
  // A template without a hook ends here, and its messages get the default dialog handling.
  if (!ofn || !(ofn->Flags & OFN_ENABLEHOOK) || !ofn->lpfnHook) return FALSE;
  return static_cast<INT_PTR>(ofn->lpfnHook(Child, Msg, wParam, lParam));
}

// The standard controls, in the dialog's client pixels.
struct StdControl {
  const char16_t* Class;
  const char16_t* Text;
  int Id;
  DWORD Style;
  RECT R;
};
// The client area the controls below need: the list ends at x 555 and the read-only box at y 284,
// which leaves margins of 8 and 12. MakeChild places the caller's controls by these sizes, so
// change them together with the rectangles.
constexpr int kStdWidth = 563;
constexpr int kStdHeight = 296;
// Created in this order, which is also the tab order. Each label stands right before its control,
// so that the label's access key moves the focus there.
const StdControl kStandard[] = {
    {u"Static", u"Look &in:", stc4, 0, {8, 10, 68, 26}},
    {u"ComboBox", u"", cmb2, CBS_DROPDOWNLIST | WS_TABSTOP, {72, 6, 440, 30}},
    {u"ListBox", u"", lst1, LBS_NOTIFY | WS_TABSTOP, {8, 36, 555, 196}},
    {u"Static", u"File &name:", stc3, 0, {8, 208, 88, 224}},
    {u"Edit", u"", edt1, ES_AUTOHSCROLL | WS_TABSTOP, {96, 204, 436, 226}},
    {u"Button", u"&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, {448, 204, 548, 230}},
    {u"Static", u"Files of &type:", stc2, 0, {8, 240, 88, 256}},
    {u"ComboBox", u"", cmb1, CBS_DROPDOWNLIST | WS_TABSTOP, {96, 236, 436, 260}},
    {u"Button", u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, {448, 236, 548, 262}},
    {u"Button", u"Open as &read-only", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, {96, 266, 296, 284}},
};

void MoveBy(HWND Wnd, int Dx, int Dy) {
  RECT r{};
  GetWindowRect(Wnd, &r);
  POINT p{r.left, r.top};
  ScreenToClient(GetParent(Wnd), &p);
  // SetWindowPos takes a child's position in its parent's client coordinates, hence the conversion
  // above. Keeping the z-order lets MakeChild move windows while it walks the sibling list.
  SetWindowPos(Wnd, nullptr, p.x + Dx, p.y + Dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Makes the caller's template (or an empty one for a hook alone) the child
// dialog and places it; the dialog's client size. False when the template
// is missing.
bool MakeChild(OpenDialog& D, SIZE& Client) {
  OPENFILENAMEW& ofn = *D.Ofn;
  Client = SIZE{kStdWidth, kStdHeight};
  const bool tpl = (ofn.Flags & OFN_ENABLETEMPLATE) != 0;
  const bool hook = (ofn.Flags & OFN_ENABLEHOOK) && ofn.lpfnHook;
  if (!tpl && !hook) return true;
  DialogTemplate t;
  if (tpl) {
    if (!zt::platform::FindDialogTemplate(ofn.hInstance, ofn.lpTemplateName, t)) {
      D.Error = CDERR_FINDRESFAILURE;
      return false;
    }
  } else {
    t.Style = DS_CONTROL | DS_3DLOOK;
  }
  // Even a template written as a popup becomes a child, and it stays hidden until it is placed.
  // Clipping siblings keeps it from painting over the standard controls that share its area.
  t.Style = (t.Style | WS_CHILD | WS_CLIPSIBLINGS) & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE);
  t.X = t.Y = 0;
  // The hook receives WM_INITDIALOG inside this call, before D.Child is set, so NotifyHook sends
  // nothing yet.
  D.Child = CreateDialogIndirectParamW(ofn.hInstance, &t, D.Dlg, &HookProc, reinterpret_cast<LPARAM>(&ofn));
  if (!D.Child) {
    D.Error = CDERR_DIALOGFAILURE;
    return false;
  }
  RECT tr = zt::platform::DialogUnitsToPixels(t, 0, 0, t.Cx, t.Cy);
  const int tw = tr.right - tr.left, th = tr.bottom - tr.top;
  if (HWND place = GetDlgItem(D.Child, stc32)) {
    // The standard controls take stc32's place; what lies right of or
    // below it moves by what they need more.
    RECT pr{};
    GetWindowRect(place, &pr);
    POINT o{pr.left, pr.top};
    ScreenToClient(D.Child, &o);
    const int pw = pr.right - pr.left, ph = pr.bottom - pr.top;
    // A 400 by 200 place holder gives dx 163 and dy 96; one larger than the standard area gives 0
    // and is not shrunk.
    const int dx = std::max(kStdWidth - pw, 0), dy = std::max(kStdHeight - ph, 0);
    for (HWND c = GetWindow(D.Child, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (c == place) continue;
      RECT cr{};
      GetWindowRect(c, &cr);
      POINT co{cr.left, cr.top};
      ScreenToClient(D.Child, &co);
      // Compared with the place holder's old edges, so it is resized only after the loop. With the
      // 400 by 200 place holder at (0, 0), a control at (410, 20) moves to (573, 20) and one at
      // (10, 210) to (10, 306).
      MoveBy(c, co.x >= o.x + pw ? dx : 0, co.y >= o.y + ph ? dy : 0);
    }
    SetWindowPos(place, nullptr, o.x, o.y, pw + dx, ph + dy, SWP_NOZORDER | SWP_NOACTIVATE);
    Client = SIZE{tw + dx, th + dy};
    // The standard controls are children of the dialog, not of the template, so they are shifted
    // to where the place holder begins.
    for (HWND c = GetWindow(D.Dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (c != D.Child) MoveBy(c, o.x, o.y);
    SetWindowPos(D.Child, nullptr, 0, 0, Client.cx, Client.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // Without a place holder the template goes below the standard controls.
    Client = SIZE{std::max(kStdWidth, tw), kStdHeight + th};
    // A 600 by 80 template makes the client area 600 by 376 and starts at y 296.
    SetWindowPos(D.Child, nullptr, 0, kStdHeight, tw, th, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Below the standard controls, so that they keep their clicks.
  SetWindowPos(D.Child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(D.Child, SW_SHOWNA);
  return true;
}

void ParseFilters(OpenDialog& D) {
  const WCHAR* f = D.Ofn->lpstrFilter;
  if (!f) return;
  // The filter is a run of null-terminated pairs closed by an empty string:
  // "Text\0*.txt\0All\0*\0\0" gives two entries.
  while (*f) {
    std::u16string desc = f;
    f += desc.size() + 1;
    std::u16string masks = f;
    f += masks.size() + 1;
    D.Filters.emplace_back(desc, masks);
    // An empty mask may be the closing string itself, and f already points past it; another turn
    // could read beyond the caller's text.
    if (masks.empty()) break;
  }
}

std::u16string InitialFolder(const OPENFILENAMEW& Ofn) {
  // The folder of the file already in the buffer comes first, then lpstrInitialDir, then the
  // current folder; a folder that does not exist is passed over.
  if (Ofn.lpstrFile && Ofn.lpstrFile[0]) {
    std::u16string f = FolderOf(Slashes(Ofn.lpstrFile));
    if (IsDirectory(f)) return f;
  }
  if (Ofn.lpstrInitialDir && IsDirectory(TrimFolder(Slashes(Ofn.lpstrInitialDir))))
    return TrimFolder(Slashes(Ofn.lpstrInitialDir));
  return CurrentFolder();
}

// Hands out the messages queued now; a WM_QUIT cancels the dialog and is
// posted again for the loop outside.
void HandlePending(OpenDialog& D) {
  MSG m;
  // The limit ends the loop even if handlers keep posting new messages.
  int bound = 100000;
  while (!D.Ended && bound-- > 0 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      D.Finish(false);
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Driver.
HWND Driver::Dialog() const { return FD.Dlg; }
std::u16string Driver::Folder() const { return FD.Folder; }
std::vector<std::u16string> Driver::Entries() const {
  std::vector<std::u16string> out;
  for (const Entry& e : FD.Items) out.push_back(e.Shown());
  return out;
}
std::u16string Driver::FileName() const { return FD.NameBox(); }
int Driver::FileType() const { return FD.FilterIndex; }
bool Driver::Ended() const { return FD.Ended; }
std::u16string Driver::LastNotice() const { return FD.Notice; }
void Driver::TypeFileName(const std::u16string& Text) {
  if (!FD.Ended) SetDlgItemTextW(FD.Dlg, edt1, Text.c_str());
}
bool Driver::PressOpen() {
  if (FD.Ended) return false;
  // BM_CLICK is sent, not posted, so Open has finished when it returns and the result can be read
  // at once.
  SendDlgItemMessageW(FD.Dlg, IDOK, BM_CLICK, 0, 0);
  return FD.Ended && FD.Ok;
}
void Driver::Cancel() {
  if (!FD.Ended) SendDlgItemMessageW(FD.Dlg, IDCANCEL, BM_CLICK, 0, 0);
}
bool Driver::NavigateTo(const std::u16string& Folder) {
  if (FD.Ended) return false;
  // Worked out before the press, because a relative name is resolved against the folder being
  // left.
  std::u16string want = Resolve(FD.Folder, Slashes(Folder));
  TypeFileName(Slashes(Folder) + u"/");
  PressOpen();
  return FD.Folder == want;
}
bool Driver::ClickEntry(const std::u16string& Name, bool Double) {
  if (FD.Ended) return false;
  for (std::size_t i = 0; i < FD.Items.size(); ++i)
    if (FD.Items[i].Shown() == Name)
      return zt::testing::ChooseListBoxItem(GetDlgItem(FD.Dlg, lst1), static_cast<int>(i), Double);
  return false;
}
bool Driver::ChooseFileType(int Index) {
  // Index counts from 1 like FileType, so 2 chooses row 1.
  return !FD.Ended && zt::testing::ChooseComboBoxItem(GetDlgItem(FD.Dlg, cmb1), Index - 1);
}

}  // namespace

DWORD CommDlgExtendedError() { return t_dialogError; }

BOOL GetOpenFileNameW(OPENFILENAMEW* lpofn) {
  t_dialogError = 0;
  // The size is checked before any other field is read, as a structure of another size may lay
  // them out differently.
  if (!lpofn || lpofn->lStructSize != sizeof(OPENFILENAMEW)) {
    t_dialogError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!lpofn->lpstrFile || lpofn->nMaxFile == 0) {
    t_dialogError = CDERR_INITIALIZATION;
    return FALSE;
  }
  OpenDialog d;
  d.Ofn = lpofn;
  ParseFilters(d);
  // An index of 0 or one past the last filter falls back to the first: 5 with three filters
  // becomes 1.
  d.FilterIndex =
      lpofn->nFilterIndex >= 1 && lpofn->nFilterIndex <= d.Filters.size() ? static_cast<int>(lpofn->nFilterIndex) : 1;
  DialogTemplate main;
  // No WS_VISIBLE: the dialog is filled, sized and centred while hidden.
  main.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT;
  main.Caption = lpofn->lpstrTitle && *lpofn->lpstrTitle ? lpofn->lpstrTitle : u"Open";
  main.FontName = u"MS Shell Dlg";
  d.Dlg = CreateDialogIndirectParamW(nullptr, &main, lpofn->hwndOwner, &MainProc, reinterpret_cast<LPARAM>(&d));
  if (!d.Dlg) {
    t_dialogError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  for (const StdControl& c : kStandard) {
    DWORD style = WS_CHILD | WS_VISIBLE | c.Style;
    // The box is created even when hidden, so messages to chx1 still find a control.
    if (c.Id == chx1 && (lpofn->Flags & OFN_HIDEREADONLY)) style &= ~WS_VISIBLE;
    CreateWindowExW(0, c.Class, c.Text, style, c.R.left, c.R.top, c.R.right - c.R.left, c.R.bottom - c.R.top, d.Dlg,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(c.Id)), nullptr, nullptr);
  }
  HWND types = GetDlgItem(d.Dlg, cmb1);
  for (const auto& [desc, masks] : d.Filters)
    SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(desc.c_str()));
  SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(d.FilterIndex - 1), 0);
  if (lpofn->lpstrFile[0]) {
    std::u16string initial = Slashes(lpofn->lpstrFile);
    // Only the name goes into the box: "/a/b.txt" shows b.txt. Without a slash, npos + 1 wraps to
    // 0 and the whole text is kept.
    SetDlgItemTextW(d.Dlg, edt1, initial.substr(initial.rfind(u'/') + 1).c_str());
  }
  if (lpofn->Flags & OFN_READONLY) SendDlgItemMessageW(d.Dlg, chx1, BM_SETCHECK, BST_CHECKED, 0);
  // Runs before MakeChild, so that a hook asking for the folder during its WM_INITDIALOG gets an
  // answer. The hook hears of this folder from the CDN_FOLDERCHANGE sent below.
  d.Navigate(InitialFolder(*lpofn), false);

  SIZE client{};
  const bool childOk = MakeChild(d, client);
  HWND owner = lpofn->hwndOwner;
  // An owner that was disabled beforehand must stay so afterwards.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (childOk) {
    RECT frame{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(d.Dlg, GWL_STYLE)), FALSE, 0);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    // Centred in the work area; a dialog larger than it starts at the top left corner, which keeps
    // the caption in reach.
    SetWindowPos(d.Dlg, nullptr, work.left + std::max<int>((work.right - work.left - w) / 2, 0),
                 work.top + std::max<int>((work.bottom - work.top - h) / 2, 0), w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(d.Dlg, SW_SHOW);
    d.NotifyHook(CDN_FOLDERCHANGE);
    d.NotifyHook(CDN_INITDONE);
    // The hook may already have ended the dialog during the two notifications.
    if (!d.Ended && g_openScript) {
      zt::testing::OpenFileScript script = g_openScript;  // the script may replace itself
      Driver driver(d);
      script(driver);
    }
    HandlePending(d);
    if (!d.Ended) d.Finish(false);
  }
  // Enabled before the dialog goes, so that activation can return to the owner; a disabled window
  // would be passed over for another.
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (d.Child) DestroyWindow(d.Child);
  DestroyWindow(d.Dlg);
  // The platform makes the dialog's last folder the current one unless
  // OFN_NOCHANGEDIR; the stand-in never changes the process's folder.
  t_dialogError = d.Error;
  return d.Ok && d.Error == 0 ? TRUE : FALSE;
}

BOOL ChooseColorW(CHOOSECOLORW* lpcc) {
  t_dialogError = 0;
  if (!lpcc || lpcc->lStructSize != sizeof(CHOOSECOLORW)) {
    t_dialogError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!lpcc->lpCustColors) {
    t_dialogError = CDERR_INITIALIZATION;
    return FALSE;
  }
  // Without a script the call counts as cancelled: FALSE with error 0.
  if (!g_colorScript) return FALSE;
  zt::testing::ColorDialogState state;
  state.Owner = lpcc->hwndOwner;
  state.Flags = lpcc->Flags;
  // The caller's colour counts only with CC_RGBINIT; otherwise the start is black. The mask keeps
  // the three colour bytes of a COLORREF.
  state.Color = (lpcc->Flags & CC_RGBINIT) ? lpcc->rgbResult & 0x00FFFFFF : 0;
  // lpCustColors must point to 16 colours. The script works on this copy, so a refusal leaves the
  // caller's values unchanged.
  std::copy(lpcc->lpCustColors, lpcc->lpCustColors + 16, state.Custom);
  zt::testing::ChooseColorScript script = g_colorScript;
  if (!script(state)) return FALSE;
  lpcc->rgbResult = state.Color & 0x00FFFFFF;
  std::copy(state.Custom, state.Custom + 16, lpcc->lpCustColors);
  return TRUE;
}

namespace zt::testing {
// An empty script removes the one in place.
void SetOpenFileScript(OpenFileScript Script) { g_openScript = std::move(Script); }
void SetChooseColorScript(ChooseColorScript Script) { g_colorScript = std::move(Script); }
}  // namespace zt::testing
