// What text editing needs of the platform: application commands passed up
// to the parents, the clipboard's text, numbers read from text, and the
// system's helper programs started by their full path only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vcl/clipbrd.h"
#include "vcl/forms.h"
#include "vcl/sysutils.h"
#include "win/kernel.h"
#include "win/process.h"
#include "win/windowing.h"

namespace {

using zt::test::U8;
using zt::test::W;

// The commands that CommandProc answered, with the window that got them. Global because a window
// procedure is a plain function and cannot capture; the test clears it before sending.
std::vector<std::pair<HWND, LPARAM>> g_commands;
LRESULT CommandProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Copy is left unanswered on purpose: it falls through to the default handling, which gives the
  // test a command that nobody takes.
  if (Msg == WM_APPCOMMAND && GET_APPCOMMAND_LPARAM(lParam) != APPCOMMAND_COPY) {
    g_commands.emplace_back(Wnd, lParam);
    return TRUE;
  }
  return DefWindowProcW(Wnd, Msg, wParam, lParam);
}

TEST(EditHelpers, AppCommandsGoUpToTheFirstWindowThatAnswers) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &CommandProc;
  wc.lpszClassName = u"ZtAppCommand";
  RegisterClassW(&wc);
  HWND top = CreateWindowExW(0, u"ZtAppCommand", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // The two inner windows are plain Static controls, so a command sent to the leaf reaches the top
  // only if the default handling passes it from parent to parent.
  HWND mid = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
  HWND leaf = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 10, 10, mid, nullptr, nullptr, nullptr);
  g_commands.clear();
  // The low word holds the key state, the high word the command combined with the device flag. The
  // GET_ macros below have to separate these again.
  const LPARAM undo = MAKELPARAM(MK_CONTROL, APPCOMMAND_UNDO | FAPPCOMMAND_KEY);
  // The answer of the top window has to come back through both children as the result of this
  // call.
  EXPECT_EQ(SendMessageW(leaf, WM_APPCOMMAND, reinterpret_cast<WPARAM>(leaf), undo), TRUE);
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0].first, top);
  EXPECT_EQ(GET_APPCOMMAND_LPARAM(g_commands[0].second), APPCOMMAND_UNDO);
  EXPECT_EQ(GET_KEYSTATE_LPARAM(g_commands[0].second), MK_CONTROL);
  const LPARAM copy = MAKELPARAM(0, APPCOMMAND_COPY | FAPPCOMMAND_MOUSE);
  EXPECT_EQ(GET_DEVICE_LPARAM(copy), FAPPCOMMAND_MOUSE);
  EXPECT_EQ(SendMessageW(leaf, WM_APPCOMMAND, 0, copy), 0) << "nobody answers it at the top";
  // Takes the children along, and has to come first: a class cannot be unregistered while one of
  // its windows exists.
  DestroyWindow(top);
  UnregisterClassW(u"ZtAppCommand", nullptr);
}

TEST(EditHelpers, ClipboardTextRoundTrips) {
  InitForms();
  zt::platform::ResetWindowingState();
  TClipboard* c = Clipboard();
  // Characters outside ASCII and a CR LF pair, so a detour through a narrow code page or a change
  // of line ends would show.
  const UnicodeString text = u"na\u00efve \u2605\r\nline";
  ASSERT_TRUE(c->SetAsText(text));
  EXPECT_TRUE(c->HasFormat(CF_UNICODETEXT));
  EXPECT_EQ(c->AsText(), text);
  c->Clear();
  EXPECT_FALSE(c->HasFormat(CF_UNICODETEXT));
  EXPECT_EQ(c->AsText(), u"");
  // While another window holds the clipboard open nothing goes in.
  HWND other = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // The clipboard stays with this window until CloseClipboard, after which the same SetAsText call
  // succeeds.
  ASSERT_TRUE(OpenClipboard(other));
  EXPECT_FALSE(c->SetAsText(u"x"));
  CloseClipboard();
  EXPECT_TRUE(c->SetAsText(u"x"));
  DestroyWindow(other);
  DoneForms();
}

TEST(EditHelpers, NumbersReadFromText) {
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  const struct {
    const char16_t* Text;
    bool Comma;
    double Want;  // NAN: not a number
  } cases[] = {
      {u"1.5", false, 1.5},  {u" -2e3 ", false, -2000}, {u"+.5", false, 0.5},   {u"5.", false, 5},
      {u"1,5", true, 1.5},   {u"1.5", true, NAN},       {u"1e", false, NAN},    {u"inf", false, NAN},
      {u"", false, NAN},     {u".", false, NAN},        {u"1e400", false, NAN}, {u"1.2.3", false, NAN},
      {u"0x10", false, NAN}, {u"-E5", false, NAN},
  };
  for (const auto& c : cases) {
    // The default tells failure from success, as no case expects 2147483647. NAN in the table only
    // marks the texts that must be refused, and needs isnan because it never equals itself.
    double v = StrToFloatDef(c.Text, 2147483647.0, c.Comma ? comma : TFormatSettings::Invariant());
    if (std::isnan(c.Want))
      EXPECT_EQ(v, 2147483647.0) << U8(c.Text);
    else
      EXPECT_EQ(v, c.Want) << U8(c.Text);
  }
}

// A copy of a program of the system under another name.
std::filesystem::path CopyProgram(const std::filesystem::path& From, const std::filesystem::path& To) {
  // copy_file throws when the target already exists, so each name can be used once per folder. The
  // permissions make sure that the copy can be run.
  std::filesystem::copy_file(From, To);
  std::filesystem::permissions(To, std::filesystem::perms::owner_all);
  return To;
}

// The test program reports how its arguments were split: it exits with 0 when the two sides of =
// are equal and with 1 when they differ. If the quotes did not group, "a b" would arrive as two
// arguments and the comparison would break.
TEST(EditHelpers, ProgramsStartByTheirFullPathWithTheirArgumentsSplitAsThePlatformDoes) {
  const struct {
    const char16_t* Line;
    DWORD Exit;
  } cases[] = {
      {u"test \"a b\" = \"a b\"", 0},  // quotes group
      {u"test \"a b\" = a", 1},
      {u"test a\\\"b = \"a\\\"b\"", 0},  // a backslash before a quote escapes it
      {u"test \"\" = \"\"", 0},          // empty arguments stay
  };
  for (const auto& c : cases) {
    // CreateProcessW takes the command line as a writable buffer, so the literal is copied. Its
    // first word only becomes the program's own name; the full path decides what runs.
    std::u16string line = c.Line;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(u"/usr/bin/test", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << U8(c.Line);
    // The exit code is final only after the process has ended; before that it reads as
    // STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, c.Exit) << U8(c.Line);
    // The thread and process handles both belong to the caller and are closed separately.
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_FALSE(CloseHandle(pi.hProcess)) << "closed once";
  }
  const struct {
    const char16_t* App;
    DWORD Error;
  } refused[] = {
      {nullptr, ERROR_INVALID_PARAMETER},
      {u"usr/bin/test", ERROR_INVALID_PARAMETER},  // no search from a relative name
      {u"/nonexistent/test", ERROR_FILE_NOT_FOUND},
      {u"/usr/bin", ERROR_ACCESS_DENIED},
  };
  for (const auto& r : refused) {
    PROCESS_INFORMATION pi{};
    // GetLastError is read straight after the refusal, before another call can replace the value.
    // The folder /usr/bin exists but is no program, hence access denied rather than not found.
    EXPECT_FALSE(CreateProcessW(r.App, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(GetLastError(), r.Error) << (r.App ? U8(r.App) : "null");
  }
}

TEST(EditHelpers, SystemProgramsComeOnlyFromTheSystemFolder) {
  zt::test::TempDir system, elsewhere;
  // A "charmap" on the search path does not count.
  CopyProgram("/usr/bin/true", elsewhere / "charmap");
  const char* oldPath = std::getenv("PATH");
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", elsewhere.Path().c_str(), 1);
  zt::platform::SetSystemDirectory(W(system.Path().string()));
  UnicodeString error;
  // The only charmap so far is in the folder on PATH, so a start that searched PATH would succeed
  // here.
  EXPECT_FALSE(StartSystemProgram(u"charmap", error));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(U8(error),
            "The system program \"charmap\" is not installed (" + system.Path().string() + "/charmap is missing).");
  // An empty name, names with a folder part and the parent folder are refused as invalid
  // parameters, not as missing files: the name itself is rejected. Otherwise "../charmap" could
  // lead out of the system folder.
  for (const char16_t* bad : {u"", u"../charmap", u"bin/charmap", u".."}) {
    EXPECT_FALSE(StartSystemProgram(bad, error)) << U8(bad);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << U8(bad);
  }
  // Installed in the system folder, it starts.
  CopyProgram("/usr/bin/true", system / "charmap");
  EXPECT_TRUE(StartSystemProgram(u"charmap", error)) << U8(error);
  // The failures above left a text in the same variable, so a successful start has to clear it.
  EXPECT_TRUE(error.empty());
  // PATH and the system folder hold for the whole process, so both are put back before other tests
  // run.
  setenv("PATH", savedPath.c_str(), 1);
  zt::platform::SetSystemDirectory(u"");
  WCHAR folder[MAX_PATH];
  // The length without the terminator: "/usr/bin" has 8 characters.
  EXPECT_EQ(GetSystemDirectoryW(folder, MAX_PATH), 8u);
  EXPECT_EQ(U8(folder), "/usr/bin");
}

}  // namespace
