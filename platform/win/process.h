// Starting programs. A program is started only by its full path and run
// directly (no shell, no search along a path): CreateProcessW needs
// lpApplicationName, an absolute path to an executable file, and splits
// lpCommandLine into arguments by the platform's rules (quotes group,
// backslashes before a quote escape it). The system's own programs lie in
// the folder GetSystemDirectoryW names.
//
// Process handles are waited for (WaitForSingleObject), read
// (GetExitCodeProcess) and closed (CloseHandle); a process whose handle is
// closed before it ended is waited for in the background, so no child is
// left behind.
#pragma once

#include <string>

#include "win/types.h"

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize;
  DWORD dwXCountChars, dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
static_assert(sizeof(STARTUPINFOW) == 104);

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
static_assert(sizeof(PROCESS_INFORMATION) == 24);

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD STILL_ACTIVE = 259;

// [any] Starts a program. FALSE with ERROR_INVALID_PARAMETER for a missing
// or relative lpApplicationName, ERROR_FILE_NOT_FOUND when nothing is there,
// ERROR_ACCESS_DENIED for a file that is not an executable program,
// ERROR_DIRECTORY for a bad lpCurrentDirectory. The environment is the
// caller's (lpEnvironment must be null); handles are not inherited.
BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, void* lpProcessAttributes,
                    void* lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                    LPCWSTR lpCurrentDirectory, STARTUPINFOW* lpStartupInfo, PROCESS_INFORMATION* lpProcessInformation);
// [any] Waits for a process to end: 0 ms only looks, INFINITE waits; other
// times are measured on the real clock (processes run in real time).
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// [any] STILL_ACTIVE while it runs; its exit code (128 + the signal for one
// that a signal ended) after.
BOOL GetExitCodeProcess(HANDLE hProcess, DWORD* lpExitCode);
// [any] Closes a process or thread handle; FALSE (ERROR_INVALID_HANDLE) for
// any other.
BOOL CloseHandle(HANDLE hObject);
// [any] The folder of the system's programs, without trailing delimiter:
// /usr/bin unless a test set another. The length copied (without the
// terminator), or the size needed when uSize is too small.
UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);

namespace zt::platform {
// [test] Points the system folder elsewhere (empty: back to /usr/bin).
void SetSystemDirectory(const std::u16string& Folder);
}  // namespace zt::platform
