// The dialogs: the classic open dialog with a module's template, the item
// dialog with its customised drop-down and its sinks, shell items, the
// colour dialog, and the controls a template row is made of; each driven by
// the scripts that stand in for the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "com/file_dialog.h"
#include "support/test_support.h"
#include "vcl/buttons.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl/sysutils.h"
#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/kernel.h"
#include "win/paint.h"
#include "win/system_controls.h"
#include "win/testing_input.h"
#include "win/windowing.h"

namespace {

using zt::test::U8;
using zt::test::W;

// A folder tree: root/{other/, sounds/{a.dls, b.DLS, c.txt}}.
class DialogsTest : public ::testing::Test {
 protected:
  // Builds the tree on disk for each test and keeps its paths as UTF-16. Root is the temporary
  // folder itself and Sounds lies in it, so expected paths can be made by appending a name.
  void SetUp() override {
    InitForms();
    Tmp.Write("sounds/a.dls", "a");
    Tmp.Write("sounds/b.DLS", "b");
    Tmp.Write("sounds/c.txt", "c");
    std::filesystem::create_directories(Tmp / "other");
    Root = W(Tmp.Path().string());
    Sounds = Root + u"/sounds";
    // UseLatestCommonDialogs is global and some tests overwrite it, so its value is kept here for
    // TearDown to put back.
    SavedLatest = UseLatestCommonDialogs;
  }
  // Undoes what outlives a test. The scripts are dropped because they may capture locals of a test
  // that has ended. The template is unregistered here too, including after tests that never
  // registered it.
  void TearDown() override {
    zt::testing::SetOpenFileScript(nullptr);
    zt::testing::SetFileDialogScript(nullptr);
    zt::testing::SetChooseColorScript(nullptr);
    zt::platform::ResetOsVersion();
    UseLatestCommonDialogs = SavedLatest;
    zt::platform::UnregisterDialogTemplate(zt::vcl::ModuleInstance(), u"MYDLGO");
    DoneForms();
  }
  // The favourites template: a place for the standard controls and 25
  // dialog units below it.
  static void RegisterRowTemplate() {
    // The sizes are in dialog units. The row's height is what stc32 leaves over: 73 - 48 = 25.
    DialogTemplate t;
    t.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL | DS_SETFONT;
    t.Cx = 222;
    t.Cy = 73;
    t.FontName = u"MS Sans Serif";
    t.PointSize = 8;
    // stc32 marks the place for the standard controls; the dialog enlarges it to their real area
    // and moves the rest of the template below.
    t.Items.push_back(DialogItemTemplate{u"Static", u"", WS_VISIBLE, 0, 0, 0, 222, 48, stc32});
    // A failed ASSERT returns from this helper only, so the calling test would still go on.
    ASSERT_TRUE(zt::platform::RegisterDialogTemplate(zt::vcl::ModuleInstance(), u"MYDLGO", t));
  }
  // Gives the outer rectangle of Wnd in the client coordinates of In. GetWindowRect answers in
  // screen coordinates, so both corners are converted one by one.
  static RECT ClientRectIn(HWND Wnd, HWND In) {
    RECT r{};
    GetWindowRect(Wnd, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(In, &a);
    ScreenToClient(In, &b);
    return RECT{a.x, a.y, b.x, b.y};
  }
  zt::test::TempDir Tmp;
  std::u16string Root, Sounds;
  bool SavedLatest = true;
};

// What a dialog component's events saw.
struct Events {
  // Holds the events in the order they came, so tests can check both the sequence and the counts.
  std::vector<std::string> Seen;
  void Show(TObject*) { Seen.push_back("show"); }
  void Close(TObject*) { Seen.push_back("close"); }
  void Folder(TObject*) { Seen.push_back("folder"); }
  void Selection(TObject*) { Seen.push_back("selection"); }
  void Type(TObject*) { Seen.push_back("type"); }
  bool Refuse = false;
  // Logs before it answers, so a refused attempt is counted as well as an accepted one.
  void CanClose(TObject*, bool& Can) {
    Seen.push_back("canclose");
    Can = !Refuse;
  }
  long Count(const std::string& S) const { return std::count(Seen.begin(), Seen.end(), S); }
  // Binds the notifications common to the dialog components used here. The handlers keep a pointer
  // to this object, which must therefore outlive the dialog's last run. OnCanClose is not among
  // them: a test that needs it binds it itself.
  template <class D>
  void Attach(D* Dialog) {
    Dialog->OnShow = TNotifyEvent::Bind<&Events::Show>(this);
    Dialog->OnClose = TNotifyEvent::Bind<&Events::Close>(this);
    Dialog->OnFolderChange = TNotifyEvent::Bind<&Events::Folder>(this);
    Dialog->OnSelectionChange = TNotifyEvent::Bind<&Events::Selection>(this);
    Dialog->OnTypeChange = TNotifyEvent::Bind<&Events::Type>(this);
  }
};

TEST_F(DialogsTest, ClassicDialogPutsTheTemplateRowBelowTheStandardControls) {
  RegisterRowTemplate();
  TOpenDialog* d = TOpenDialog::Create(nullptr);
  d->SetTemplate(u"MYDLGO");
  d->SetInitialDir(Sounds);
  // Measures the dialog from inside OnShow, since its windows no longer exist once Execute
  // returns.
  struct Probe {
    TOpenDialog* Dialog = nullptr;
    HWND Child = nullptr, Main = nullptr;
    RECT MainClient{}, ChildClient{}, Types{}, Ok{}, Place{};
    std::u16string Folder;
    // Handle() is the window made from the template, which holds stc32. Its parent is the dialog
    // proper with the standard controls, so cmb1 and IDOK are looked up there.
    void Shown(TObject*) {
      Child = Dialog->Handle();
      Main = GetParent(Child);
      GetClientRect(Main, &MainClient);
      GetClientRect(Child, &ChildClient);
      Types = DialogsTest::ClientRectIn(GetDlgItem(Main, cmb1), Main);
      Ok = DialogsTest::ClientRectIn(GetDlgItem(Main, IDOK), Main);
      Place = DialogsTest::ClientRectIn(GetDlgItem(Child, stc32), Child);
      WCHAR buf[MAX_PATH];
      // The message returns the length of the path, or a negative value on failure. buf is not
      // initialised, so it is read only when n is positive.
      LRESULT n = SendMessageW(Main, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(buf));
      if (n > 0) Folder = buf;
    }
  } probe;
  probe.Dialog = d;
  d->OnShow = TNotifyEvent::Bind<&Probe::Shown>(&probe);
  // OnShow runs even though nobody answers the dialog, and that is what fills the probe.
  EXPECT_FALSE(d->Execute()) << "no script: cancelled";
  ASSERT_NE(probe.Child, nullptr);
  EXPECT_FALSE(IsWindow(probe.Main)) << "gone after the dialog";
  EXPECT_EQ(d->Handle(), nullptr);
  // 73 dialog units at 6 x 13 pixels per 4 x 8: the 48 of stc32 grow to the
  // standard area, the other 25 (41 pixels) stay below it.
  EXPECT_EQ(probe.ChildClient.right, probe.MainClient.right);
  EXPECT_EQ(probe.ChildClient.bottom, probe.MainClient.bottom);
  // 25 units are 25 * 13 / 8 = 40.6 pixels, rounded to 41; stc32 gets the whole client height less
  // that.
  EXPECT_EQ(probe.Place.bottom - probe.Place.top, probe.MainClient.bottom - 41);
  EXPECT_LT(probe.Types.bottom, probe.Place.bottom) << "the standard controls stay in stc32's place";
  EXPECT_LT(probe.Ok.left, probe.MainClient.right);
  EXPECT_EQ(U8(probe.Folder), U8(Sounds));
  d->Free();

  // A template the module lacks fails the dialog with the platform's error.
  OPENFILENAMEW ofn{};
  WCHAR file[MAX_PATH] = {};
  // Calls the API directly, without the component, to see the error codes themselves.
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLETEMPLATE;
  ofn.hInstance = zt::vcl::ModuleInstance();
  ofn.lpTemplateName = u"NOSUCH";
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
  // The template name is still the unknown one, so getting the size error shows that the
  // structure's size is checked first.
  ofn.lStructSize = 10;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

// The script acts while Execute is running. It checks each step through the driver, and the events
// gathered in ev are compared after the dialog has closed.
TEST_F(DialogsTest, ClassicDialogIsDrivenLikeAUser) {
  RegisterRowTemplate();
  TOpenDialog* d = TOpenDialog::Create(nullptr);
  d->SetTemplate(u"MYDLGO");
  // Captions and masks alternate between the bars, which makes two types. They are numbered from
  // 1, so type 2 below is "All files".
  d->SetFilter(u"Downloadable Sounds (*.dls)|*.dls|All files|*.*");
  d->SetDefaultExt(u"dls");
  d->SetInitialDir(Root);
  d->SetOptions(TOpenOptions{ofPathMustExist, ofFileMustExist, ofEnableSizing});
  Events ev;
  ev.Attach(d);
  d->OnCanClose = TCloseQueryEvent::Bind<&Events::CanClose>(&ev);
  // Static, so that the lambda below can reach it without a capture; a static keeps its contents
  // between runs, hence the clear.
  static std::vector<std::string> notes;
  notes.clear();
  auto note = [](const std::string& S) { notes.push_back(S); };
  // Makes the first otherwise valid attempt fail in OnCanClose; the script lifts it before
  // pressing Open again.
  ev.Refuse = true;
  zt::testing::SetOpenFileScript([&](zt::testing::OpenFileDriver& dlg) {
    // Folders are listed with a trailing slash, and the root holds nothing but folders.
    EXPECT_EQ(dlg.Entries(), (std::vector<std::u16string>{u"other/", u"sounds/"}));
    EXPECT_TRUE(dlg.NavigateTo(u"sounds"));
    EXPECT_EQ(dlg.Entries(), (std::vector<std::u16string>{u"a.dls", u"b.DLS"})) << "masks ignore case";
    EXPECT_TRUE(dlg.ChooseFileType(2));
    // With the mask *.* the text file, hidden by *.dls, is listed too.
    EXPECT_EQ(dlg.Entries().size(), 3u);
    EXPECT_TRUE(dlg.ClickEntry(u"b.DLS"));
    EXPECT_EQ(dlg.FileName(), u"b.DLS");
    dlg.TypeFileName(u"missing.dls");
    // ofFileMustExist stops this one before OnCanClose is asked, which is why only two "canclose"
    // entries are expected at the end.
    EXPECT_FALSE(dlg.PressOpen());
    EXPECT_EQ(U8(dlg.LastNotice()), "File not found: " + U8(Sounds) + "/missing.dls");
    dlg.TypeFileName(u"a");  // the default extension is added
    EXPECT_FALSE(dlg.PressOpen()) << "OnCanClose refuses";
    // A refusal leaves the dialog up with the typed name, so the same driver can press Open again.
    EXPECT_FALSE(dlg.Ended());
    note("refused");
    ev.Refuse = false;
    EXPECT_TRUE(dlg.PressOpen());
  });
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(U8(d->FileName()), U8(Sounds) + "/a.dls");
  EXPECT_EQ(d->Files().Count(), 1);
  // The type chosen by the user is written back to the component.
  EXPECT_EQ(d->FilterIndex(), 2);
  EXPECT_EQ(notes, (std::vector<std::string>{"refused"}));
  EXPECT_EQ(ev.Seen.front(), "folder") << "the first folder, then the dialog is up";
  EXPECT_EQ(ev.Seen[1], "show");
  EXPECT_EQ(ev.Seen.back(), "close");
  // Once for the root at the start and once for the move into sounds.
  EXPECT_EQ(ev.Count("folder"), 2);
  EXPECT_EQ(ev.Count("type"), 1);
  // Only the click on b.DLS counts: typing a name is not a change of selection.
  EXPECT_EQ(ev.Count("selection"), 1);
  EXPECT_EQ(ev.Count("canclose"), 2);

  // Several files at once; a cancelled dialog changes nothing.
  d->SetOptions(d->Options() + ofAllowMultiSelect);
  d->SetInitialDir(Sounds);
  zt::testing::SetOpenFileScript([](zt::testing::OpenFileDriver& dlg) {
    // Several names are typed each in quotes with a space between. They are looked up in the
    // current folder, now sounds.
    dlg.TypeFileName(u"\"a.dls\" \"b.DLS\"");
    EXPECT_TRUE(dlg.PressOpen());
  });
  ASSERT_TRUE(d->Execute());
  ASSERT_EQ(d->Files().Count(), 2);
  EXPECT_EQ(U8(d->Files().Strings(1)), U8(Sounds) + "/b.DLS");
  zt::testing::SetOpenFileScript([](zt::testing::OpenFileDriver& dlg) { dlg.Cancel(); });
  EXPECT_FALSE(d->Execute());
  // The two files of the previous run are still there after the cancel.
  EXPECT_EQ(d->Files().Count(), 2);
  d->Free();
}

// A modal loop that meets WM_QUIT must end and post it again, or the program's main loop would
// never learn that it should stop. The typed name is valid, so it is the quit alone that makes
// Execute return false.
TEST_F(DialogsTest, QuitWhileAClassicDialogIsUpCancelsItAndStaysQueued) {
  TOpenDialog* d = TOpenDialog::Create(nullptr);
  // No template is set here, so the flag is cleared to get the classic dialog.
  UseLatestCommonDialogs = false;
  d->SetInitialDir(Sounds);
  zt::testing::SetOpenFileScript([](zt::testing::OpenFileDriver& dlg) {
    dlg.TypeFileName(u"a.dls");
    PostQuitMessage(5);
  });
  EXPECT_FALSE(d->Execute());
  MSG m;
  // PM_REMOVE also takes the message off the queue, so it is not left behind for later code.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  // The exit code given to PostQuitMessage has to survive the reposting.
  EXPECT_EQ(m.wParam, 5u);
  d->Free();
}

TEST_F(DialogsTest, TheTemplateRowsControlsAreScriptable) {
  RegisterRowTemplate();
  TOpenDialog* d = TOpenDialog::Create(nullptr);
  d->SetTemplate(u"MYDLGO");
  d->SetInitialDir(Sounds);
  // The row a template's user builds on the dialog: a panel with a combo of
  // owner-drawn favourites, a speed button and a label.
  struct Row {
    TOpenDialog* Dialog = nullptr;
    TPanel* Panel = nullptr;
    TComboBox* Combo = nullptr;
    TSpeedButton* Add = nullptr;
    std::vector<std::string> Log;
    // Builds the row once the template's window exists. The panel has no owner, so Closed must
    // free it; the combo and the button belong to the panel and go with it.
    void Shown(TObject*) {
      Panel = TPanel::Create(nullptr);
      Panel->SetBevelOuter(bvNone);
      // The dialog is a bare window and not a VCL control, so the panel is attached by handle
      // instead of through SetParent.
      Panel->SetParentWindow(Dialog->Handle());
      RECT c{};
      GetClientRect(Dialog->Handle(), &c);
      // 38 pixels fit in the 41 that the template keeps free at the bottom. The width is simply
      // larger than the dialog; the parent clips it.
      Panel->SetBounds(0, c.bottom - 38, 30000, 38);
      Combo = TComboBox::Create(Panel);
      Combo->SetStyle(csOwnerDrawFixed);
      Combo->SetParent(Panel);
      Combo->SetBounds(96, 8, 200, 22);
      Combo->OnDrawItem = TDrawItemEvent::Bind<&Row::Draw>(this);
      Combo->OnClick = TNotifyEvent::Bind<&Row::Clicked>(this);
      for (const char16_t* f : {u"/music", u"/samples"}) Combo->Items().Add(f);
      Combo->SetItemIndex(0);
      Add = TSpeedButton::Create(Panel);
      Add->SetParent(Panel);
      Add->SetBounds(448, 8, 29, 22);
      Add->OnClick = TNotifyEvent::Bind<&Row::Added>(this);
      // The panel is on no form that would show it, so its window is made and shown by hand.
      // SW_SHOWNA leaves the activation where it is.
      Panel->HandleNeeded();
      ShowWindow(Panel->Handle(), SW_SHOWNA);
    }
    // odComboBoxEdit tells the drawing of the closed combo's field from that of a row in its list.
    void Draw(TWinControl*, int Index, RECT R, TOwnerDrawState State) {
      Log.push_back("draw " + std::to_string(Index) + (State.Contains(odComboBoxEdit) ? " edit" : ""));
      // A TColor has red in its lowest byte, so 0x0000FF is the red that the script finds with
      // GetPixel.
      Combo->Canvas().Brush().SetColor(0x0000FF);  // on the item's DC: the combo's own window
      Combo->Canvas().FillRect(R);
      DrawnAt = R;
    }
    RECT DrawnAt{};
    void Clicked(TObject*) { Log.push_back("pick " + std::to_string(Combo->ItemIndex()) + " " + U8(Combo->Text())); }
    // Inserting at 0 moves the later items up by one, so the current "/samples" goes from index 1
    // to 2.
    void Added(TObject*) {
      Log.push_back("add");
      Combo->Items().Insert(0, u"/new");
    }
    // Reads the combo before the panel is freed, since freeing the panel destroys the combo as
    // well.
    void Closed(TObject*) {
      Log.push_back("close " + std::to_string(Combo->Items().Count()) + " " +
                    U8(Combo->Items().Strings(Combo->ItemIndex())));
      Panel->Free();
    }
  } row;
  row.Dialog = d;
  d->OnShow = TNotifyEvent::Bind<&Row::Shown>(&row);
  d->OnClose = TNotifyEvent::Bind<&Row::Closed>(&row);
  zt::testing::SetOpenFileScript([&](zt::testing::OpenFileDriver&) {
    // Painting normally waits for the message loop; UpdateWindow does it at once, so the pixel can
    // be read on the next lines.
    UpdateWindow(row.Combo->Handle());  // the combo asks for its current item
    HDC dc = GetDC(row.Combo->Handle());
    EXPECT_EQ(GetPixel(dc, 50, 10), RGB(255, 0, 0)) << "drawn where the combo shows its item";
    ReleaseDC(row.Combo->Handle(), dc);
    EXPECT_TRUE(zt::testing::ChooseComboBoxItem(row.Combo->Handle(), 1));
    // There are only two items at this point, so index 2 is out of range and adds nothing to the
    // log.
    EXPECT_FALSE(zt::testing::ChooseComboBoxItem(row.Combo->Handle(), 2));
    // A real click on the speed button, through the input queue.
    POINT at = row.Add->ClientToScreen(POINT{10, 10});
    // The click takes screen coordinates, hence the conversion of the point inside the button.
    zt::testing::Click(at.x, at.y);
    // Delivers the click while the dialog is still up; the script ends right after.
    zt::testing::PumpMessages();
  });
  // The script neither opens nor cancels, and that counts as cancelled.
  EXPECT_FALSE(d->Execute());
  // 200 pixels of width less 17 for the button and 2 for the border leave a right edge of 181.
  EXPECT_EQ(row.DrawnAt.right, 200 - 17 - 2) << "the edit field, left of the drop-down button";
  // No "draw 1 edit" appears: the field is painted again only when messages are pumped, and by
  // then the click has inserted "/new" and made the current index 2.
  EXPECT_EQ(row.Log,
            (std::vector<std::string>{"draw 0 edit", "pick 1 /samples", "add", "draw 2 edit", "close 3 /samples"}))
      << "the current item stays current when another is inserted before it";
  d->Free();
}

// A sink of a test on the item dialog: both event interfaces; choosing the
// drop-down's first item goes to its folder.
class TestSink final : public IFileDialogEvents, public IFileDialogControlEvents, ComRefCount {
 public:
  explicit TestSink(std::u16string AFolder) : FFolder(std::move(AFolder)) {}
  std::vector<std::string> Seen;
  bool RefuseFolders = false;
  // Both bases derive from IUnknown, so IUnknown is always answered through the same one, as COM
  // identity requires. The casts matter because the two interfaces lie at different addresses in
  // the object.
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IFileDialogEvents)
      *ppv = static_cast<IFileDialogEvents*>(this);
    else if (riid == IID_IFileDialogControlEvents)
      *ppv = static_cast<IFileDialogControlEvents*>(this);
    else
      return *ppv = nullptr, E_NOINTERFACE;
    AddRefImpl();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return AddRefImpl(); }
  STDMETHOD_(ULONG, Release)() override {
    // The count is kept in a local because the object may be gone by the time it is returned.
    ULONG n = ReleaseImpl();
    if (n == 0) delete this;
    return n;
  }
  // E_NOTIMPL means the sink has no objection, so the dialog may close.
  STDMETHOD(OnFileOk)(IFileDialog*) override { return E_NOTIMPL; }
  // S_FALSE refuses the move. The target is logged first, so a refused folder shows up as
  // "changing" with no "folder" after it.
  STDMETHOD(OnFolderChanging)(IFileDialog*, IShellItem* To) override {
    Seen.push_back("changing " + U8(zt::platform::ShellItemPath(To)));
    return RefuseFolders ? S_FALSE : E_NOTIMPL;
  }
  STDMETHOD(OnFolderChange)(IFileDialog*) override {
    Seen.push_back("folder");
    return S_OK;
  }
  STDMETHOD(OnSelectionChange)(IFileDialog*) override { return E_NOTIMPL; }
  STDMETHOD(OnShareViolation)(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override { return E_NOTIMPL; }
  STDMETHOD(OnTypeChange)(IFileDialog*) override { return E_INVALIDARG; }
  STDMETHOD(OnOverwrite)(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return E_NOTIMPL; }
  // The item's number is only logged: an item chosen in control 1900 leads to FFolder whichever it
  // is. The dialog itself is reached by asking the customise interface for IFileDialog.
  STDMETHOD(OnItemSelected)(IFileDialogCustomize* c, DWORD Ctl, DWORD Item) override {
    Seen.push_back("item " + std::to_string(Ctl) + "/" + std::to_string(Item));
    if (Ctl != 1900) return E_NOTIMPL;
    ComPtr<IFileDialog> dlg;
    ComPtr<IShellItem> to;
    if (FAILED(ComPtr<IFileDialogCustomize>(c).As(IID_IFileDialog, dlg)) ||
        FAILED(SHCreateItemFromParsingName(FFolder.c_str(), nullptr, IID_IShellItem, to.ReleaseAndGetVoidAddress())))
      return E_FAIL;
    // Moving the dialog from inside its own callback makes it call OnFolderChanging and
    // OnFolderChange on this same sink, which gives the "changing" and "folder" entries after
    // "item".
    return dlg->SetFolder(to.Get());
  }
  STDMETHOD(OnButtonClicked)(IFileDialogCustomize*, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(OnCheckButtonToggled)(IFileDialogCustomize*, DWORD, BOOL) override { return E_NOTIMPL; }
  STDMETHOD(OnControlActivating)(IFileDialogCustomize*, DWORD) override { return E_NOTIMPL; }

 private:
  // Private, so that the object can be destroyed only through Release.
  ~TestSink() = default;
  std::u16string FFolder;
};

TEST_F(DialogsTest, ItemDialogsDropDownAndSinksFollowTheUser) {
  TFileOpenDialog* d = TFileOpenDialog::Create(nullptr);
  TFileTypeItem* t = d->FileTypes().Add();
  t->DisplayName = u"Downloadable Sounds (*.dls)";
  t->FileMask = u"*.dls";
  d->SetDefaultFolder(Root);
  d->SetOptions(TFileDialogOptions{fdoFileMustExist, fdoDefaultNoMiniMode});
  Events ev;
  d->OnFolderChange = TNotifyEvent::Bind<&Events::Folder>(&ev);
  d->OnSelectionChange = TNotifyEvent::Bind<&Events::Selection>(&ev);
  // Customises the dialog from OnExecute, when the dialog object already exists but is not yet
  // shown. Outside Execute the component's Dialog() is null.
  struct Setup {
    TFileOpenDialog* Dialog;
    TestSink* Sink;
    DWORD Cookie = 0;
    void Execute(TObject*) {
      ComPtr<IFileDialogCustomize> c;
      ASSERT_TRUE(SUCCEEDED(ComPtr<IFileDialog>(Dialog->Dialog()).As(IID_IFileDialogCustomize, c)));
      EXPECT_EQ(c->AddMenu(1900, u"Favorites"), S_OK);
      // A control's number can be used only once in a dialog.
      EXPECT_EQ(c->AddMenu(1900, u"Twice"), E_INVALIDARG);
      EXPECT_EQ(c->AddControlItem(1900, 1901, u"sounds"), S_OK);
      EXPECT_EQ(c->AddControlItem(1900, 1902, u"________________________"), S_OK);
      // Visible without the enabled flag: the line is shown as a divider but cannot be chosen.
      EXPECT_EQ(c->SetControlItemState(1900, 1902, CDCS_VISIBLE), S_OK);
      EXPECT_EQ(c->AddControlItem(1900, 1903, u"Add this folder to favorites"), S_OK);
      EXPECT_EQ(c->RemoveControlItem(1900, 1999), E_INVALIDARG);
      // The test keeps the reference it got from new, so the sink can still be read after the
      // dialog has gone; the Release further down gives it up.
      Dialog->Dialog()->Advise(Sink, &Cookie);
    }
  } setup{d, new TestSink(Sounds)};
  d->OnExecute = TNotifyEvent::Bind<&Setup::Execute>(&setup);
  std::vector<std::string> names;
  zt::testing::SetFileDialogScript([&](zt::testing::FileDialogDriver& dlg) {
    EXPECT_EQ(U8(dlg.Folder()), U8(Root));
    EXPECT_TRUE(dlg.Options() & FOS_DEFAULTNOMINIMODE);
    zt::testing::FileDialogControl menu;
    ASSERT_TRUE(dlg.Control(1900, menu));
    EXPECT_EQ(menu.Label, u"Favorites");
    // A state of exactly CDCS_VISIBLE lacks CDCS_ENABLED, which is how a disabled item is
    // recognised.
    for (const auto& i : menu.Items) names.push_back(U8(i.Text) + (i.State == CDCS_VISIBLE ? " (disabled)" : ""));
    EXPECT_EQ(dlg.ChooseItem(1900, 1902), E_INVALIDARG) << "a disabled item cannot be chosen";
    EXPECT_EQ(dlg.ChooseItem(1900, 1901), S_OK);
    EXPECT_EQ(U8(dlg.Folder()), U8(Sounds)) << "the sink moved the dialog";
    EXPECT_TRUE(dlg.Select(u"b.DLS"));
    EXPECT_EQ(U8(d->FileName()), U8(Sounds) + "/b.DLS") << "the component follows the selection";
    // From here the sink answers S_FALSE, so the move back to the root fails and the dialog stays
    // in sounds, where a.dls is then found.
    setup.Sink->RefuseFolders = true;
    EXPECT_FALSE(dlg.NavigateTo(Root));
    dlg.TypeFileName(u"nothing.dls");
    EXPECT_FALSE(dlg.PressOpen());
    dlg.TypeFileName(u"a.dls");
    EXPECT_TRUE(dlg.PressOpen());
  });
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(U8(d->FileName()), U8(Sounds) + "/a.dls");
  EXPECT_EQ(d->Dialog(), nullptr);
  EXPECT_EQ(names, (std::vector<std::string>{"sounds", "________________________ (disabled)",
                                             "Add this folder to favorites"}));
  // The first folder comes without "changing". The chosen item gives the next three entries, and
  // the refused move to the root gives the last one alone.
  EXPECT_EQ(setup.Sink->Seen, (std::vector<std::string>{"folder", "item 1900/1901", "changing " + U8(Sounds), "folder",
                                                        "changing " + U8(Root)}))
      << "a sink advised when the dialog is made hears its first folder";
  // The starting folder and the move to sounds; the refused move raises no event.
  EXPECT_EQ(ev.Count("folder"), 2);
  EXPECT_EQ(ev.Count("selection"), 1);
  setup.Sink->Release();

  // Cancelled, or with nobody to answer: nothing changes.
  d->OnExecute = nullptr;
  // OnExecute has been cleared because its handler would advise the sink that was just released.
  zt::testing::SetFileDialogScript([](zt::testing::FileDialogDriver& dlg) { dlg.Cancel(); });
  EXPECT_FALSE(d->Execute());
  zt::testing::SetFileDialogScript(nullptr);
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(U8(d->FileName()), U8(Sounds) + "/a.dls");
  d->Free();
}

TEST_F(DialogsTest, ShellItemsAndDisplayNames) {
  const struct {
    std::u16string Path;
    // The result expected from making the item. The cases cover a trailing slash, a backslash as
    // separator, the root, a file that is not there, and a relative path, which is refused as an
    // invalid argument.
    HRESULT Made;
    std::string Display;
  } cases[] = {
      {Sounds + u"/a.dls", S_OK, "a.dls"},
      {Sounds + u"/", S_OK, "sounds"},
      {Root + u"\\other", S_OK, "other"},
      {u"/", S_OK, "File System"},
      {Sounds + u"/none.dls", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ""},
      {u"sounds/a.dls", E_INVALIDARG, ""},
  };
  for (const auto& c : cases) {
    ComPtr<IShellItem> item;
    EXPECT_EQ(SHCreateItemFromParsingName(c.Path.c_str(), nullptr, IID_IShellItem, item.ReleaseAndGetVoidAddress()),
              c.Made)
        << U8(c.Path);
    SHFILEINFOW info{};
    DWORD_PTR found = SHGetFileInfoW(c.Path.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME);
    // SHGetFileInfoW reports failure as zero, and must agree with the item about which paths
    // exist.
    EXPECT_EQ(found != 0, c.Made == S_OK) << U8(c.Path);
    if (!item) continue;
    LPWSTR name = nullptr;
    ASSERT_EQ(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name), S_OK);
    EXPECT_EQ(U8(name), c.Display);
    EXPECT_EQ(U8(info.szDisplayName), c.Display);
    // GetDisplayName allocates the string and leaves it to the caller to free.
    CoTaskMemFree(name);
  }
  // Parents up to the root, and attributes.
  ComPtr<IShellItem> file, parent, root, none;
  ASSERT_EQ(SHCreateItemFromParsingName((Sounds + u"/a.dls").c_str(), nullptr, IID_IShellItem,
                                        file.ReleaseAndGetVoidAddress()),
            S_OK);
  ASSERT_EQ(file->GetParent(parent.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(U8(zt::platform::ShellItemPath(parent.Get())), U8(Sounds));
  SFGAOF attrs = 0;
  // S_OK means that every attribute asked for is present; S_FALSE, as for the file below, that at
  // least one is missing.
  EXPECT_EQ(parent->GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSTEM, &attrs), S_OK);
  EXPECT_EQ(file->GetAttributes(SFGAO_FOLDER, &attrs), S_FALSE);
  ASSERT_EQ(SHCreateItemFromParsingName(u"/", nullptr, IID_IShellItem, root.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_NE(root->GetParent(none.ReleaseAndGetAddressOf()), S_OK);
}

TEST_F(DialogsTest, TheSystemVersionChoosesTheOpenDialog) {
  const struct {
    DWORD Major, Minor;
    bool ItemDialog;
  } cases[] = {{10, 0, true}, {6, 0, true}, {5, 1, false}};
  // The flag only permits the newer dialog; with it on, the system version decides.
  UseLatestCommonDialogs = true;
  for (const auto& c : cases) {
    zt::platform::SetOsVersion(c.Major, c.Minor, 2600);
    EXPECT_EQ(CheckWin32Version(6), c.ItemDialog);
    std::string ran;
    // Both scripts are installed, so whichever dialog comes up is answered and leaves its name in
    // ran.
    zt::testing::SetOpenFileScript([&](zt::testing::OpenFileDriver& dlg) {
      ran = "classic";
      dlg.TypeFileName(u"a.dls");
      dlg.PressOpen();
    });
    zt::testing::SetFileDialogScript([&](zt::testing::FileDialogDriver& dlg) {
      ran = "item";
      // The one pair in the classic filter string arrives as one file type of the item dialog.
      EXPECT_EQ(dlg.FileTypes().size(), 1u);
      dlg.TypeFileName(u"a.dls");
      dlg.PressOpen();
    });
    TOpenDialog* d = TOpenDialog::Create(nullptr);
    d->SetFilter(u"Downloadable Sounds (*.dls)|*.dls");
    d->SetInitialDir(Sounds);
    EXPECT_TRUE(d->Execute());
    EXPECT_EQ(ran, c.ItemDialog ? "item" : "classic") << c.Major;
    EXPECT_EQ(U8(d->FileName()), U8(Sounds) + "/a.dls");
    d->Free();
  }
  // The last case left the version at 5.1, so the minor number is compared too: 5.1 is enough for
  // 5.1 but not for 5.2.
  EXPECT_TRUE(CheckWin32Version(5, 1));
  EXPECT_FALSE(CheckWin32Version(5, 2));
}

// The names ColorA to ColorP stand for the slots 0 to 15 of the custom colours, each with a
// hexadecimal value.
TEST_F(DialogsTest, ColorDialogReadsAndWritesItsCustomColors) {
  TColorDialog* d = TColorDialog::Create(nullptr);
  d->SetColor(0x123456);
  d->SetOptions(TColorDialogOptions{cdFullOpen});
  d->CustomColors().Add(u"ColorA=FF8000");
  d->CustomColors().Add(u"ColorB=zz");  // unreadable: white
  zt::platform::SetOsVersion(10, 0, 1);
  zt::testing::ColorDialogState seen;
  zt::testing::SetChooseColorScript([&](zt::testing::ColorDialogState& s) {
    // Copied before the changes, so the checks after Execute see what the dialog was given.
    seen = s;
    s.Color = 0x00FF00;
    // Slot 2 is the third letter, so this comes back as ColorC.
    s.Custom[2] = 0x0000AA;
    return true;
  });
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(seen.Color, 0x123456u);
  EXPECT_TRUE(seen.Flags & CC_FULLOPEN);
  EXPECT_EQ(seen.Custom[0], 0xFF8000u);
  EXPECT_EQ(seen.Custom[1], 0xFFFFFFu);
  // ColorP was never given a value: missing entries start out white, like unreadable ones.
  EXPECT_EQ(seen.Custom[15], 0xFFFFFFu);
  EXPECT_EQ(d->Color(), 0x00FF00);
  // Written back as six digits with leading zeros.
  EXPECT_EQ(d->CustomColors().Values(u"ColorC"), u"0000AA");
  EXPECT_EQ(d->CustomColors().Values(u"ColorP"), u"FFFFFF");
  zt::testing::SetChooseColorScript([](zt::testing::ColorDialogState& s) {
    s.Color = 1;
    // False stands for Cancel, so the colour set just before must be dropped.
    return false;
  });
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(d->Color(), 0x00FF00) << "cancelled: unchanged";
  d->Free();

  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  // lpCustColors is null here, and the dialog cannot start without that array.
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION) << "no custom colours";
}

// What a dialog procedure of the template test saw.
struct Seen {
  // TRUE means the message was handled. For WM_INITDIALOG the parameters are the control due to
  // get the focus and the caller's own value; for WM_COMMAND the low word is the control's number.
  static INT_PTR Proc(HWND Dlg, UINT Msg, WPARAM W, LPARAM L) {
    if (Msg == WM_INITDIALOG) {
      Param = L;
      FirstTab = reinterpret_cast<HWND>(W);
      return TRUE;
    }
    if (Msg == WM_COMMAND) {
      Commands.push_back(LOWORD(W));
      SetWindowLongPtrW(Dlg, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    return FALSE;
  }
  // Static, because the procedure is a plain callback with no object behind it. The values last
  // between runs, so a test clears Commands before it makes a dialog.
  static inline LPARAM Param = 0;
  static inline HWND FirstTab = nullptr;
  static inline std::vector<int> Commands;
};

TEST_F(DialogsTest, DialogTemplatesMakeTheirControlsInDialogUnits) {
  DialogTemplate t;
  t.Style = WS_POPUP | DS_SETFONT;
  t.Cx = 100;
  t.Cy = 40;
  t.PointSize = 8;
  t.Items = {DialogItemTemplate{u"Static", u"Name", WS_VISIBLE, 0, 4, 4, 40, 8, 100},
             DialogItemTemplate{u"Edit", u"", WS_VISIBLE | WS_TABSTOP, 0, 48, 4, 48, 12, 101},
             DialogItemTemplate{u"Button", u"OK", WS_VISIBLE | WS_TABSTOP, 0, 48, 20, 48, 14, IDOK}};
  HINSTANCE module = zt::vcl::ModuleInstance();
  ASSERT_TRUE(zt::platform::RegisterDialogTemplate(module, u"Probe", t));
  Seen::Commands.clear();
  // The name differs in case from the registered one: resource names ignore case.
  HWND dlg = CreateDialogParamW(module, u"probe", nullptr, &Seen::Proc, 42);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(Seen::Param, 42);
  // The static text comes first but has no WS_TABSTOP, so the edit is the first control to get the
  // focus.
  EXPECT_EQ(Seen::FirstTab, GetDlgItem(dlg, 101));
  RECT edit = ClientRectIn(GetDlgItem(dlg, 101), dlg);
  EXPECT_EQ(edit.left, 72);               // 48 units of 6/4 pixels
  // 12 * 13 / 8 = 19.5, rounded up to 20.
  EXPECT_EQ(edit.bottom - edit.top, 20);  // 12 units of 13/8, rounded
  RECT r{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dlg, &r));
  EXPECT_EQ(r.right, 6);
  EXPECT_EQ(r.bottom, 13);
  // BM_CLICK makes the button send its command to the dialog, as a real click would.
  SendDlgItemMessageW(dlg, IDOK, BM_CLICK, 0, 0);
  SendMessageW(dlg, WM_CLOSE, 0, 0);
  EXPECT_EQ(Seen::Commands, (std::vector<int>{IDOK, IDCANCEL})) << "closing is the Cancel command";
  // The procedure only records IDCANCEL and does not end the dialog, so the window has to be
  // destroyed here.
  DestroyWindow(dlg);
  EXPECT_EQ(CreateDialogParamW(module, u"Missing", nullptr, &Seen::Proc, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // One control of an unknown class makes the whole dialog fail. The template is passed directly,
  // so it needs no registration.
  t.Items.push_back(DialogItemTemplate{u"NoSuchClass", u"", 0, 0, 0, 0, 1, 1, 7});
  EXPECT_EQ(CreateDialogIndirectParamW(module, &t, nullptr, &Seen::Proc, 0), nullptr);
  zt::platform::UnregisterDialogTemplate(module, u"Probe");
}

TEST_F(DialogsTest, SpeedButtonsShowTheirGlyphAndKeepOneOfAGroupDown) {
  HINSTANCE module = zt::vcl::ModuleInstance();
  // Two 3 x 2 pictures side by side: red (up) and blue (disabled).
  std::vector<std::uint32_t> px(6 * 2);
  // Fills the rows from the top, 0xAARRGGBB per pixel: columns 0 to 2 red, 3 to 5 blue.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) px[static_cast<std::size_t>(y * 6 + x)] = x < 3 ? 0xFFFF0000u : 0xFF0000FFu;
  ASSERT_TRUE(zt::platform::RegisterBitmapResource(module, u"FAVFOLD", 6, 2, px));
  // 6 x 3 needs 18 pixels and px has 12.
  EXPECT_FALSE(zt::platform::RegisterBitmapResource(module, u"BAD", 6, 3, px));
  TForm* form = TForm::Create(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(50, 50, 100, 60);
  TSpeedButton* a = TSpeedButton::Create(form);
  a->SetParent(form);
  a->SetBounds(10, 10, 23, 22);
  ASSERT_TRUE(a->Glyph().LoadFromResourceName(module, u"favfold"));
  EXPECT_FALSE(a->Glyph().LoadFromResourceName(module, u"FAVREMOV"));
  EXPECT_EQ(a->Glyph().Width(), 6) << "a failed load keeps the picture";
  // Splits the 6 pixel wide bitmap into two pictures of 3 each; without it both would be drawn as
  // one.
  a->SetNumGlyphs(2);
  form->Show();
  // The speed button has no window of its own, so its pixels are read from the form's.
  auto pixelAt = [&](int X, int Y) {
    HDC dc = GetDC(form->Handle());
    COLORREF c = GetPixel(dc, X, Y);
    ReleaseDC(form->Handle(), dc);
    return c;
  };
  // The glyph sits in the middle: (23 - 3) / 2, (22 - 2) / 2 inside the button.
  form->Repaint();
  // The centring gives (10, 10) inside a button placed at (10, 10), so the form's pixel (20, 20)
  // is the glyph's top left one.
  EXPECT_EQ(pixelAt(10 + 10, 10 + 10), RGB(255, 0, 0));
  a->SetEnabled(false);
  form->Repaint();
  EXPECT_EQ(pixelAt(10 + 10, 10 + 10), RGB(0, 0, 255)) << "the disabled picture";

  TSpeedButton* b = TSpeedButton::Create(form);
  b->SetParent(form);
  a->SetEnabled(true);
  // A group index above 0 makes the buttons stay down and release each other.
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  a->Click();
  EXPECT_TRUE(a->Down());
  b->Click();
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down()) << "one of the group is down";
  b->Click();
  EXPECT_TRUE(b->Down()) << "without AllowAllUp it stays down";
  b->SetAllowAllUp(true);
  b->Click();
  EXPECT_FALSE(b->Down());
  form->Free();
  // TearDown does not remove bitmaps, so the test does it itself.
  zt::platform::UnregisterBitmapResource(module, u"FAVFOLD");
}

TEST_F(DialogsTest, ALabelsAcceleratorFocusesItsControl) {
  TForm* form = TForm::Create(nullptr);
  TWinControl* edit = TWinControl::Create(form);
  edit->SetParent(form);
  TLabel* label = TLabel::Create(form);
  label->SetParent(form);
  label->SetCaption(u"&Favorites :");
  label->SetFocusControl(edit);
  // A control can take the focus only when its window is visible, so the form is shown before the
  // accelerator is tried.
  form->Show();
  // The message goes straight to the label, and 1 means it was handled. The lower case letter
  // matches the capital after the ampersand.
  EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'f', 0), 1);
  EXPECT_TRUE(edit->Focused());
  // "o" occurs in the caption but is not marked, so the label leaves it to others.
  EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'o', 0), 0);
  label->SetShowAccelChar(false);
  // With ShowAccelChar off the ampersand is ordinary text, and the label has no accelerator.
  EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'f', 0), 0);
  // Freed before the label on purpose: the label must not keep a pointer to a control that is
  // gone.
  edit->Free();
  EXPECT_EQ(label->FocusControl(), nullptr) << "told when it went";
  form->Free();
}

}  // namespace
