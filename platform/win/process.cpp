/*
 * Starts child programs with posix_spawn and presents them behind Windows-style handles, which are
 * numbers looked up in one mutex-guarded table. CreateProcessW checks the path, splits the command
 * line, spawns the child and stores two records with its pid, one per returned handle.
 * WaitForSingleObject and GetExitCodeProcess go through Poll, which finds the record, calls
 * waitpid through Reap and writes the result back to the table. A child can be reaped just once,
 * so the stored record answers later questions, and CloseHandle takes over the reaping when the
 * last process handle of a running child goes.
 */
#include "win/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win/file_names.h"
#include "win/kernel.h"
#include "win/text.h"

extern char** environ;

namespace {

constexpr DWORD kErrorDirectory = 267;

enum class Kind { Process, Thread };

struct Record {
  Kind What = Kind::Process;
  pid_t Pid = 0;
  bool Ended = false;
  DWORD ExitCode = STILL_ACTIVE;
};

struct Table {
  std::mutex Mutex;
  std::map<std::uintptr_t, Record> Handles;
  std::uintptr_t Next = 0x50000;
  std::u16string SystemFolder;
};
Table& T() {
  static auto* t = new Table;
  return *t;
}

HANDLE NewHandle(Record R) {
  Table& t = T();
  std::lock_guard lock(t.Mutex);
  t.Next += 4;
  t.Handles[t.Next] = R;
  return reinterpret_cast<HANDLE>(t.Next);
}

// A signal's number is added to 128, as shells do: a child ended by signal 9 gives 137.
// STILL_ACTIVE is left for a status that reports neither kind of end.
DWORD ExitCodeOf(int Status) {
  if (WIFEXITED(Status)) return static_cast<DWORD>(WEXITSTATUS(Status));
  if (WIFSIGNALED(Status)) return 128u + static_cast<DWORD>(WTERMSIG(Status));
  return STILL_ACTIVE;
}

// The platform's splitting of a command line into arguments.
std::vector<std::string> SplitCommandLine(const std::u16string& Line) {
  std::vector<std::string> args;
  std::u16string cur;
  bool inQuotes = false, any = false;
  std::size_t i = 0;
  while (i < Line.size()) {
    char16_t c = Line[i];
    if (c == u'\\') {
      std::size_t n = 0;
      while (i < Line.size() && Line[i] == u'\\') {
        ++n;
        ++i;
      }
      // Backslashes act as escapes just before a quote, where each pair gives one. Three before a
      // quote add one backslash and a literal quote; two add one backslash and leave the quote for
      // the next turn, where it is handled as an ordinary quote.
      if (i < Line.size() && Line[i] == u'"') {
        cur.append(n / 2, u'\\');
        if (n % 2) {
          cur.push_back(u'"');
          ++i;
        }
      } else {
        cur.append(n, u'\\');
      }
      any = true;
      continue;
    }
    if (c == u'"') {
      if (inQuotes && i + 1 < Line.size() && Line[i + 1] == u'"') {
        cur.push_back(u'"');  // "" inside quotes: a literal quote
        i += 2;
        continue;
      }
      inQuotes = !inQuotes;
      // Marks an argument even when nothing stands inside the quotes, so "" alone gives an empty
      // argument.
      any = true;
      ++i;
      continue;
    }
    if ((c == u' ' || c == u'\t') && !inQuotes) {
      if (any) args.push_back(zt::platform::Utf16ToUtf8(cur));
      cur.clear();
      any = false;
      ++i;
      continue;
    }
    cur.push_back(c);
    any = true;
    ++i;
  }
  if (any) args.push_back(zt::platform::Utf16ToUtf8(cur));
  return args;
}

// Waits for the process of a record (under no lock); true when it ended.
bool Reap(pid_t Pid, bool Block, DWORD& Code) {
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(Pid, &status, Block ? 0 : WNOHANG);
    if (r == Pid) {
      Code = ExitCodeOf(status);
      return true;
    }
    if (r == 0) return false;
    // A signal handler cut the wait short; the child is still to be reaped.
    if (errno == EINTR) continue;
    Code = 0;  // already reaped elsewhere: nothing to wait for
    return true;
  }
}

// Polls a process; true once it ended (its record says so then).
bool Poll(HANDLE Handle, bool Block, bool& Valid) {
  pid_t pid = 0;
  {
    Table& t = T();
    std::lock_guard lock(t.Mutex);
    auto it = t.Handles.find(reinterpret_cast<std::uintptr_t>(Handle));
    Valid = it != t.Handles.end() && it->second.What == Kind::Process;
    if (!Valid) return false;
    if (it->second.Ended) return true;
    pid = it->second.Pid;
  }
  DWORD code = 0;
  // Waits without the lock, as a blocking wait would otherwise hold up calls on other handles
  // until this child ends.
  if (!Reap(pid, Block, code)) return false;
  Table& t = T();
  std::lock_guard lock(t.Mutex);
  // Once reaped, the child cannot be waited for again, so its code is kept in the process records
  // with this pid; later polls of them stop at Ended.
  for (auto& [h, rec] : t.Handles)
    if (rec.What == Kind::Process && rec.Pid == pid) {
      rec.Ended = true;
      rec.ExitCode = code;
    }
  return true;
}

}  // namespace

BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, void*, void*, BOOL, DWORD, LPVOID lpEnvironment,
                    LPCWSTR lpCurrentDirectory, STARTUPINFOW*, PROCESS_INFORMATION* lpProcessInformation) {
  if (!lpApplicationName || lpApplicationName[0] != u'/' || lpEnvironment || !lpProcessInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = zt::platform::Utf16ToUtf8(lpApplicationName);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<std::string> args = lpCommandLine ? SplitCommandLine(lpCommandLine) : std::vector<std::string>{};
  if (args.empty()) args.push_back(path);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until the spawn is done.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string dir;
  if (lpCurrentDirectory) {
    dir = zt::platform::Utf16ToUtf8(lpCurrentDirectory);
    struct stat ds {};
    if (::stat(dir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) {
      posix_spawn_file_actions_destroy(&actions);
      SetLastError(kErrorDirectory);
      return FALSE;
    }
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  }
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno. The path is absolute, so the
  // change of folder does not affect which file is run.
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  lpProcessInformation->hProcess = NewHandle(Record{Kind::Process, pid, false, STILL_ACTIVE});
  lpProcessInformation->hThread = NewHandle(Record{Kind::Thread, pid, false, STILL_ACTIVE});
  lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
  lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  bool valid = false;
  // One Poll is enough for these two: with INFINITE it blocks until the child ends, with 0 it
  // returns at once, and false for a valid handle then means still running.
  if (dwMilliseconds == INFINITE || dwMilliseconds == 0) {
    if (Poll(hHandle, dwMilliseconds == INFINITE, valid)) return WAIT_OBJECT_0;
    if (!valid) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    return WAIT_TIMEOUT;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
  for (;;) {
    if (Poll(hHandle, false, valid)) return WAIT_OBJECT_0;
    if (!valid) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Checked after the poll, so a child that ended during the last sleep still counts as ended.
    if (std::chrono::steady_clock::now() >= end) return WAIT_TIMEOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

BOOL GetExitCodeProcess(HANDLE hProcess, DWORD* lpExitCode) {
  bool valid = false;
  bool ended = Poll(hProcess, false, valid);
  if (!valid || !lpExitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Table& t = T();
  std::lock_guard lock(t.Mutex);
  *lpExitCode = ended ? t.Handles[reinterpret_cast<std::uintptr_t>(hProcess)].ExitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
  Record rec;
  bool othersHold = false;
  {
    Table& t = T();
    std::lock_guard lock(t.Mutex);
    auto it = t.Handles.find(reinterpret_cast<std::uintptr_t>(hObject));
    if (it == t.Handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    rec = it->second;
    t.Handles.erase(it);
    // The closed handle is erased already, so this finds other process handles. Thread handles do
    // not count, since Poll rejects them.
    for (auto& [h, r] : t.Handles)
      if (r.What == Kind::Process && r.Pid == rec.Pid && !r.Ended) othersHold = true;
  }
  if (rec.What == Kind::Process && !rec.Ended && !othersHold) {
    // Nobody will wait for it any more: a background waiter reaps it.
    DWORD code = 0;
    if (!Reap(rec.Pid, false, code)) {
      pid_t pid = rec.Pid;
      std::thread([pid] {
        DWORD c = 0;
        Reap(pid, true, c);
      }).detach();
    }
  }
  return TRUE;
}

UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  std::u16string folder;
  {
    Table& t = T();
    std::lock_guard lock(t.Mutex);
    folder = t.SystemFolder.empty() ? u"/usr/bin" : t.SystemFolder;
  }
  // The default folder has 8 characters: uSize 8 returns 9, the room needed with the terminator,
  // while uSize 9 copies it and returns 8.
  if (!lpBuffer || uSize <= folder.size()) return static_cast<UINT>(folder.size() + 1);
  std::copy(folder.begin(), folder.end(), lpBuffer);
  lpBuffer[folder.size()] = 0;
  return static_cast<UINT>(folder.size());
}

namespace zt::platform {
void SetSystemDirectory(const std::u16string& Folder) {
  std::u16string f = filenames::TrimFolder(Folder);
  Table& t = T();
  std::lock_guard lock(t.Mutex);
  t.SystemFolder = std::move(f);
}
}  // namespace zt::platform
