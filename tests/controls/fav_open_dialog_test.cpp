// The favourite-folder open dialog: its list rules, the registry format,
// filters and names, and both dialogs it runs (the item dialog with its
// "Favorites" menu, the classic one with the favourites row), driven by the
// platform's dialog scripts as a user would drive them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "com/file_dialog.h"
#include "controls/fav_open_dialog.h"
#include "support/test_support.h"
#include "vcl/buttons.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "win/commdlg.h"
#include "win/input.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/system_controls.h"
#include "win/testing_input.h"
#include "win/windowing.h"

namespace {

using zt::test::U8;
using zt::test::W;

std::vector<std::string> Lines(const TStrings& List) {
  std::vector<std::string> out;
  for (int i = 0; i < List.Count(); ++i) out.push_back(U8(List.Strings(i)));
  return out;
}

void SetLines(TFavOpenDialog* Dialog, const std::vector<std::u16string>& Folders) {
  TStringList* list = TStringList::Create();
  for (const auto& f : Folders) list->Add(f);
  Dialog->SetFavorites(*list, false);
  list->Free();
}

// Folders root/{a, b, c, d} with a bank in d; the registry in memory; the
// system version chosen by the test (the module reads it again).
class FavDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"a", "b", "c", "d"}) std::filesystem::create_directories(Tmp / f);
    Tmp.Write("d/bank.dls", "x");
    Root = W(Tmp.Path().string());
    SavedRegistry = zt::platform::RegistryFile();
    zt::platform::UseRegistryFile("");
  }
  void TearDown() override {
    zt::testing::SetOpenFileScript(nullptr);
    zt::testing::SetFileDialogScript(nullptr);
    zt::platform::ResetOsVersion();
    FavDialogs_Init();
    zt::platform::UseRegistryFile(SavedRegistry);
  }
  void UseSystem(DWORD Major) {
    zt::platform::SetOsVersion(Major, 0, 1);
    ASSERT_TRUE(FavDialogs_Init());
  }
  std::u16string Dir(const char* Name) const { return Root + u"/" + W(Name); }
  // The bank dialog of up to three favourites, associated with Shared that
  // holds a, b and c, starting in the root; FolderEvents counts its
  // folder-change events.
  TFavOpenDialog* MakeSharedDialog() {
    TFavOpenDialog* d = MakeDialog();
    Shared = TFavOpenDialog::Create(nullptr);
    d->SetAssociated(Shared);
    d->SetMaxCount(3);
    d->SetInitialDir(Root);
    SetLines(Shared, {Dir("a"), Dir("b"), Dir("c")});
    d->OnFolderChange = TNotifyEvent::Bind<&FavDialogTest::FolderChanged>(this);
    return d;
  }
  void FolderChanged(TObject*) { ++FolderEvents; }
  TFavOpenDialog* Shared = nullptr;
  int FolderEvents = 0;
  // The bank dialog as the resource module sets it up.
  static TFavOpenDialog* MakeDialog() {
    TFavOpenDialog* d = TFavOpenDialog::Create(nullptr);
    d->SetFilter(u"Downloadable Sounds (*.dls)|*.dls");
    d->SetOptions(TOpenOptions{ofPathMustExist, ofFileMustExist, ofEnableSizing});
    return d;
  }
  zt::test::TempDir Tmp;
  std::u16string Root;
  std::string SavedRegistry;
};

TEST_F(FavDialogTest, AddFavoriteKeepsTheNewestFirstWithoutDuplicatesUpToMaxCount) {
  TFavOpenDialog* d = TFavOpenDialog::Create(nullptr);
  d->SetMaxCount(3);
  TStringList* list = TStringList::Create();
  const struct {
    const char16_t* Folder;
    bool AtFront;
    std::vector<std::string> After;
  } steps[] = {
      {u"/music/", true, {"/music"}},                          // one trailing delimiter goes
      {u"", true, {"/music"}},                                 // nothing to add
      {u"/samples\\", false, {"/music", "/samples"}},          // "\" counts as a delimiter; appended
      {u"/music", true, {"/music", "/samples"}},               // the same folder moves, no duplicate
      {u"/Music", true, {"/Music", "/music", "/samples"}},     // names compare as the file system does
      {u"/drums", true, {"/drums", "/Music", "/music"}},       // full: the oldest goes
      {u"/samples", false, {"/drums", "/Music", "/samples"}},  // full: the last goes before appending
      {u"/", true, {"/", "/drums", "/Music"}},                 // the root keeps its "/"
  };
  for (const auto& s : steps) {
    d->AddFavorite(*list, s.Folder, s.AtFront);
    EXPECT_EQ(Lines(*list), s.After) << U8(s.Folder);
  }
  // SetFavorites takes the first MaxCount through the same rules, also from
  // the dialog's own list.
  list->Insert(1, u"/music/");
  list->Add(u"/extra");
  d->SetFavorites(*list);
  EXPECT_EQ(Lines(d->Favorites()), (std::vector<std::string>{"/", "/music", "/drums"}));
  d->SetFavorites(d->Favorites());
  EXPECT_EQ(Lines(d->Favorites()), (std::vector<std::string>{"/", "/music", "/drums"}));
  list->Free();
  d->Free();
}

TEST_F(FavDialogTest, AssociatedDialogsShareTheListAndUnlinkWhenOneIsFreed) {
  TFavOpenDialog* a = TFavOpenDialog::Create(nullptr);
  TFavOpenDialog* b = TFavOpenDialog::Create(nullptr);
  a->SetAssociated(a);
  EXPECT_EQ(a->Associated(), nullptr) << "not with itself";
  a->SetAssociated(b);
  b->SetAssociated(a);
  SetLines(a, {u"/one"});
  EXPECT_EQ(Lines(b->Favorites()), std::vector<std::string>{}) << "without sharing";
  TStringList* list = TStringList::Create();
  list->Add(u"/two");
  a->SetFavorites(*list);
  EXPECT_EQ(Lines(b->Favorites()), std::vector<std::string>{"/two"});
  list->Free();
  b->Free();
  EXPECT_EQ(a->Associated(), nullptr);
  SetLines(a, {u"/three"});
  a->SetFavorites(a->Favorites());  // would reach a freed dialog if still linked
  a->Free();
}

TEST_F(FavDialogTest, TheListGoesToAndComesFromTheRegistryInItsFormat) {
  const std::u16string key = u"Software\\Test\\Favorite dirs";
  TFavOpenDialog* d = TFavOpenDialog::Create(nullptr);
  SetLines(d, {u"/new", u"/older", u"/oldest"});
  ASSERT_TRUE(d->FavToRegistry(HKEY_CURRENT_USER, key));
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD type = 0, count = 0, size = sizeof count;
  ASSERT_EQ(RegQueryValueExW(k, u"Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(count, 3u);
  for (const auto& [name, folder] : {std::pair{u"0", "/new"}, {u"1", "/older"}, {u"2", "/oldest"}}) {
    WCHAR buf[64] = {};
    size = sizeof buf;
    ASSERT_EQ(RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(U8(buf), folder);
  }
  RegCloseKey(k);

  // Read back, into a dialog with an associated one that gets the list too.
  TFavOpenDialog* e = TFavOpenDialog::Create(nullptr);
  TFavOpenDialog* other = TFavOpenDialog::Create(nullptr);
  e->SetAssociated(other);
  e->FavFromRegistry(HKEY_CURRENT_USER, key);
  EXPECT_EQ(Lines(e->Favorites()), (std::vector<std::string>{"/new", "/older", "/oldest"}));
  EXPECT_EQ(Lines(other->Favorites()), Lines(e->Favorites()));

  // A key without "Count", or none at all: the list stays.
  RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Test\\Empty", 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
  RegSetValueExW(k, u"0", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"/x"), 6);
  RegCloseKey(k);
  e->FavFromRegistry(HKEY_CURRENT_USER, u"Software\\Test\\Empty");
  e->FavFromRegistry(HKEY_CURRENT_USER, u"Software\\Test\\Missing");
  EXPECT_EQ(e->Favorites().Count(), 3);

  // A damaged key: a count far beyond the values, a value of another type
  // and an empty one; only the readable folders come, at most MaxCount.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_WRITE, &k), ERROR_SUCCESS);
  count = 0xFFFFFFFFu;
  RegSetValueExW(k, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
  RegSetValueExW(k, u"1", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
  RegSetValueExW(k, u"2", 0, REG_SZ, reinterpret_cast<const BYTE*>(u""), 2);
  for (int i = 3; i < 20; ++i) {
    const std::u16string name = W(std::to_string(i)), folder = u"/f" + name;
    RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * 2));
  }
  RegCloseKey(k);
  e->SetMaxCount(4);
  e->FavFromRegistry(HKEY_CURRENT_USER, key);
  EXPECT_EQ(Lines(e->Favorites()), (std::vector<std::string>{"/new", "/f3"}));
  other->Free();
  e->Free();
  d->Free();
}

TEST_F(FavDialogTest, FiltersGiveExtensionsAndNamesGetTheChosenOne) {
  TFavOpenDialog* d = TFavOpenDialog::Create(nullptr);
  d->SetFilter(u"Downloadable Sounds (*.dls)|*.dls|Banks|*.dls;*.sf2|Fonts|*.SF2");
  const struct {
    int Index;
    const char* Ext;
  } filters[] = {{0, ""}, {1, ".dls"}, {2, ""}, {3, ".SF2"}, {4, ""}};
  for (const auto& f : filters) EXPECT_EQ(U8(d->GetFilter(f.Index)), f.Ext) << f.Index;

  const struct {
    int FilterIndex;
    const char16_t* Name;
    bool AppendDefault, ChangeExt;
    const char* Result;
    int FilterAfter;
  } names[] = {
      {1, u"/x/bank.dls", true, false, "/x/bank.dls", 1},       // the filter's own extension
      {1, u"/x/bank", true, false, "/x/bank.dls", 1},           // none: appended
      {1, u"/x/bank.sf2", true, false, "/x/bank.sf2", 1},       // another: kept
      {1, u"/x/bank.sf2", false, false, "/x/bank.sf2", 3},      // a known one: kept, its filter chosen
      {1, u"/x/bank.sf2", false, true, "/x/bank.dls", 1},       // a known one changed to the filter's
      {1, u"/x/bank.txt", false, false, "/x/bank.txt.dls", 1},  // an unknown one gets the filter's after it
      {3, u"/x/bank.DLS", false, false, "/x/bank.DLS", 1},
  };
  for (const auto& n : names) {
    d->SetFilterIndex(n.FilterIndex);
    EXPECT_EQ(U8(d->ResolveFileName(n.Name, n.AppendDefault, n.ChangeExt)), n.Result) << U8(n.Name);
    EXPECT_EQ(d->FilterIndex(), n.FilterAfter) << U8(n.Name);
  }
  // Without a filter the default extension stands in, with or without its dot.
  d->SetFilter(u"");
  d->SetDefaultExt(u"dls");
  EXPECT_EQ(U8(d->ResolveFileName(u"/x/bank", true, false)), "/x/bank.dls");
  EXPECT_EQ(U8(d->ResolveFileName(u"/x/bank.dls", false, false)), "/x/bank.dls");
  d->Free();
}

TEST_F(FavDialogTest, TheSystemVersionChoosesTheDialog) {
  for (const auto& [major, item] : {std::pair{10u, true}, {6u, true}, {5u, false}}) {
    UseSystem(major);
    EXPECT_EQ(NewDialogs(), item);
    std::string ran;
    zt::testing::SetOpenFileScript([&](zt::testing::OpenFileDriver& dlg) {
      ran = "classic";
      dlg.TypeFileName(u"bank.dls");
      dlg.PressOpen();
    });
    zt::testing::SetFileDialogScript([&](zt::testing::FileDialogDriver& dlg) {
      ran = "item";
      dlg.TypeFileName(u"bank.dls");
      dlg.PressOpen();
    });
    TFavOpenDialog* d = MakeDialog();
    d->SetInitialDir(Dir("d"));
    EXPECT_TRUE(d->Execute());
    EXPECT_EQ(ran, item ? "item" : "classic") << major;
    EXPECT_EQ(U8(d->FileName()), U8(Dir("d")) + "/bank.dls");
    EXPECT_EQ(d->Files().Count(), 1);
    d->Free();
  }
}

// The "Favorites" menu as the item dialog shows it: each item's text, with
// " (disabled)" for one that cannot be chosen.
std::vector<std::string> MenuOf(zt::testing::FileDialogDriver& Dialog) {
  zt::testing::FileDialogControl menu;
  if (!Dialog.Control(kFavMenuId, menu)) return {"no menu"};
  std::vector<std::string> out;
  for (const auto& i : menu.Items) out.push_back(U8(i.Text) + (i.State & CDCS_ENABLED ? "" : " (disabled)"));
  return out;
}

DWORD LastItem(zt::testing::FileDialogDriver& Dialog) {
  zt::testing::FileDialogControl menu;
  return Dialog.Control(kFavMenuId, menu) && !menu.Items.empty() ? menu.Items.back().Id : 0;
}

TEST_F(FavDialogTest, ItemDialogsMenuShowsAddsRemovesAndJumps) {
  UseSystem(10);
  TFavOpenDialog* d = MakeSharedDialog();
  TFavOpenDialog* shared = Shared;
  std::vector<std::vector<std::string>> menus;
  zt::testing::SetFileDialogScript([&](zt::testing::FileDialogDriver& dlg) {
    EXPECT_EQ(U8(dlg.Folder()), U8(Root));
    EXPECT_EQ(dlg.Options(), FOS_DEFAULTNOMINIMODE | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST);
    ASSERT_EQ(dlg.FileTypes().size(), 1u);
    EXPECT_EQ(dlg.FileTypes()[0].second, u"*.dls");
    menus.push_back(MenuOf(dlg));  // the associated dialog's list, newest first
    // Adding the current folder puts it first and drops the oldest.
    EXPECT_TRUE(dlg.NavigateTo(Dir("d")));
    EXPECT_EQ(dlg.ChooseItem(kFavMenuId, LastItem(dlg)), S_OK);
    menus.push_back(MenuOf(dlg));
    // Jumping to a favourite; being there, the last item removes it.
    EXPECT_EQ(dlg.ChooseItem(kFavMenuId, kFavMenuFirstItem + 2), S_OK);
    EXPECT_EQ(U8(dlg.Folder()), U8(Dir("b")));
    EXPECT_EQ(dlg.ChooseItem(kFavMenuId, LastItem(dlg)), S_OK);
    menus.push_back(MenuOf(dlg));
    EXPECT_EQ(dlg.ChooseItem(kFavMenuId, kFavMenuFirstItem + 2), E_INVALIDARG) << "the separator";
    dlg.Cancel();
  });
  d->SetFileName(Root + u"/old.dls");
  EXPECT_FALSE(d->Execute());
  ASSERT_EQ(menus.size(), 3u);
  EXPECT_EQ(menus[0], (std::vector<std::string>{"a", "b", "c", "________________________ (disabled)",
                                                "Add this folder to favorites"}));
  EXPECT_EQ(menus[1], (std::vector<std::string>{"d", "a", "b", "________________________ (disabled)",
                                                "Remove this folder from favorites"}));
  EXPECT_EQ(menus[2], (std::vector<std::string>{"d", "a", "________________________ (disabled)",
                                                "Add this folder to favorites"}));
  EXPECT_EQ(FolderEvents, 3) << "the first folder and two moves";
  EXPECT_EQ(U8(d->FileName()), U8(Root) + "/old.dls") << "cancelled: the name stays";
  EXPECT_EQ(Lines(d->Favorites()), (std::vector<std::string>{U8(Dir("d")), U8(Dir("a"))}));
  EXPECT_EQ(Lines(shared->Favorites()), Lines(d->Favorites())) << "handed back when it closed";

  // Full paths on request; an empty list has only the add item. The dialog
  // starts in the folder of the file name, and a choice resolves the name.
  d->SetShowFullPath(true);
  SetLines(shared, {Dir("a")});
  d->SetFileName(Dir("c") + u"/old.dls");
  zt::testing::SetFileDialogScript([&](zt::testing::FileDialogDriver& dlg) {
    EXPECT_EQ(U8(dlg.Folder()), U8(Dir("c")));
    EXPECT_EQ(MenuOf(dlg), (std::vector<std::string>{U8(Dir("a")), "________________________ (disabled)",
                                                     "Add this folder to favorites"}));
    EXPECT_EQ(dlg.ChooseItem(kFavMenuId, kFavMenuFirstItem), S_OK);
    EXPECT_EQ(dlg.ChooseItem(kFavMenuId, LastItem(dlg)), S_OK);
    EXPECT_EQ(MenuOf(dlg), std::vector<std::string>{"Add this folder to favorites"});
    EXPECT_TRUE(dlg.NavigateTo(Dir("d")));
    EXPECT_TRUE(dlg.Select(u"bank.dls"));
    EXPECT_EQ(U8(d->FileName()), U8(Dir("d")) + "/bank.dls") << "the name follows the selection";
    EXPECT_TRUE(dlg.PressOpen());
  });
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(U8(d->FileName()), U8(Dir("d")) + "/bank.dls");
  EXPECT_EQ(d->Favorites().Count(), 0);
  EXPECT_EQ(d->InternalDialog(), nullptr);
  shared->Free();
  d->Free();
}

// The classic dialog's row, found through the component while it is up.
struct Row {
  TFavOpenDialog* Dialog;
  HWND System() const { return GetParent(Dialog->Handle()); }
  std::vector<std::string> Items() const { return Lines(Dialog->Combo()->Items()); }
  static void Click(TControl* Control) {
    POINT at = Control->ClientToScreen(POINT{Control->Width() / 2, Control->Height() / 2});
    zt::testing::Click(at.x, at.y);
    zt::testing::PumpMessages();
  }
  RECT InDialog(TControl* Control) const {
    POINT at = Control->ClientToScreen(POINT{0, 0});
    ScreenToClient(System(), &at);
    return RECT{at.x, at.y, at.x + Control->Width(), at.y + Control->Height()};
  }
  RECT Item(int Id) const {
    RECT r{};
    GetWindowRect(GetDlgItem(System(), Id), &r);
    POINT a{r.left, r.top};
    ScreenToClient(System(), &a);
    return RECT{a.x, a.y, a.x + r.right - r.left, a.y + r.bottom - r.top};
  }
};

TEST_F(FavDialogTest, ClassicRowShowsAddsRemovesAndJumps) {
  UseSystem(5);
  TFavOpenDialog* d = MakeSharedDialog();
  TFavOpenDialog* shared = Shared;
  Row row{d};
  zt::testing::SetOpenFileScript([&](zt::testing::OpenFileDriver& dlg) {
    ASSERT_NE(d->Combo(), nullptr);
    // The row sits below the standard controls, lined up with them.
    RECT client{};
    GetClientRect(d->Handle(), &client);
    EXPECT_EQ(d->Panel()->Top(), client.bottom - 38);
    const RECT combo = row.InDialog(d->Combo()), types = row.Item(cmb1);
    EXPECT_EQ(combo.left, types.left);
    EXPECT_EQ(combo.right, types.right);
    EXPECT_GT(combo.top, types.bottom);
    EXPECT_EQ(row.InDialog(d->AddButton()).left, row.Item(IDOK).left);
    EXPECT_EQ(row.InDialog(d->RemoveButton()).left, row.Item(IDOK).left + 32);
    EXPECT_EQ(d->AddButton()->Width(), 29);
    EXPECT_EQ(row.InDialog(d->FavLabel()).left, row.Item(stc2).left);
    EXPECT_EQ(d->FavLabel()->Name(), u"FavLabel");
    EXPECT_EQ(d->FavLabel()->Caption(), u"Favorites :");
    EXPECT_EQ(d->AddButton()->Hint(), u"Set as favorite|");
    EXPECT_EQ(d->AddButton()->Glyph().Width(), 32) << "two glyphs from the library's bitmap";

    EXPECT_EQ(row.Items(), Lines(shared->Favorites())) << "the associated dialog's list, newest first";
    EXPECT_EQ(d->Combo()->ItemIndex(), 0);
    EXPECT_TRUE(d->RemoveButton()->Enabled());
    // Adding the current folder puts it first and drops the oldest.
    EXPECT_TRUE(dlg.NavigateTo(Dir("d")));
    Row::Click(d->AddButton());
    EXPECT_EQ(row.Items(), (std::vector<std::string>{U8(Dir("d")), U8(Dir("a")), U8(Dir("b"))}));
    EXPECT_FALSE(d->AddButton()->Enabled());
    // Jumping to a favourite keeps what the name box held and moves it first.
    dlg.TypeFileName(u"typed");
    EXPECT_TRUE(zt::testing::ChooseComboBoxItem(d->Combo()->Handle(), 2));
    EXPECT_EQ(U8(dlg.Folder()), U8(Dir("b")));
    EXPECT_EQ(dlg.FileName(), u"typed");
    EXPECT_EQ(row.Items(), (std::vector<std::string>{U8(Dir("b")), U8(Dir("d")), U8(Dir("a"))}));
    // Removing the chosen one (choosing it goes there too).
    EXPECT_TRUE(zt::testing::ChooseComboBoxItem(d->Combo()->Handle(), 1));
    EXPECT_EQ(row.Items(), (std::vector<std::string>{U8(Dir("d")), U8(Dir("b")), U8(Dir("a"))}));
    Row::Click(d->RemoveButton());
    EXPECT_EQ(row.Items(), (std::vector<std::string>{U8(Dir("b")), U8(Dir("a"))}));
    dlg.Cancel();
  });
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(d->Panel(), nullptr) << "the row goes with the dialog";
  EXPECT_EQ(FolderEvents, 5) << "the first folder, three moves and the removal";
  EXPECT_EQ(Lines(d->Favorites()), (std::vector<std::string>{U8(Dir("b")), U8(Dir("a"))}));
  EXPECT_EQ(Lines(shared->Favorites()), Lines(d->Favorites())) << "handed back when it closed";

  // Removing the last one disables the button; an empty list starts so.
  SetLines(shared, {Dir("a")});
  zt::testing::SetOpenFileScript([&](zt::testing::OpenFileDriver&) {
    Row::Click(d->RemoveButton());
    EXPECT_EQ(row.Items(), std::vector<std::string>{});
    EXPECT_FALSE(d->RemoveButton()->Enabled());
  });
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(shared->Favorites().Count(), 0);
  d->SetAssociated(nullptr);
  zt::testing::SetOpenFileScript([&](zt::testing::OpenFileDriver&) { EXPECT_FALSE(d->RemoveButton()->Enabled()); });
  EXPECT_FALSE(d->Execute());
  shared->Free();
  d->Free();
}

TEST_F(FavDialogTest, TheFirstFavoriteCanBeWhereTheDialogStarts) {
  for (DWORD major : {10u, 5u}) {
    UseSystem(major);
    TFavOpenDialog* d = MakeDialog();
    d->SetInitialDir(Root);
    SetLines(d, {Dir("b"), Dir("a")});
    d->SetSetInitDirFrom1st(true);
    std::u16string seen;
    zt::testing::SetOpenFileScript([&](zt::testing::OpenFileDriver& dlg) { seen = dlg.Folder(); });
    zt::testing::SetFileDialogScript([&](zt::testing::FileDialogDriver& dlg) { seen = dlg.Folder(); });
    EXPECT_FALSE(d->Execute());
    EXPECT_EQ(U8(seen), U8(Dir("b"))) << major;
    d->Free();
  }
}

}  // namespace
