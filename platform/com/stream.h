// COM streams: ISequentialStream and IStream, with two implementations, over
// memory (SHCreateMemStream) and over a file (SHCreateStreamOnFileW).
//
// Both behave as the platform's do: Read delivers what is left and returns
// S_FALSE when that is less than asked (never an error at the end); Write
// past the end grows the stream, filling any gap with zeros; Seek may go past
// the end but not before the start (STG_E_INVALIDFUNCTION). Every method
// checks its pointers (STG_E_INVALIDPOINTER) and changes nothing on failure.
// A memory stream is safe to use from several threads; a file stream too,
// each call being one positioned read or write.
#pragma once

#include <vector>

#include "com/com.h"

constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_CREATE = 0x00001000;
constexpr DWORD STGM_FAILIFTHERE = 0x00000000;

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
constexpr HRESULT STG_E_INVALIDPARAMETER = static_cast<HRESULT>(0x80030057u);

// {0C733A30-2A1C-11CE-ADE5-00AA0044773D}
inline constexpr IID IID_ISequentialStream{0x0C733A30,
                                           0x2A1C,
                                           0x11CE,
                                           {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
// {0000000C-0000-0000-C000-000000000046}
inline constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct STATSTG {
  LPWSTR pwcsName;  // CoTaskMemAlloc'd unless STATFLAG_NONAME; null for a memory stream
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};
static_assert(sizeof(STATSTG) == 80);

struct ISequentialStream : IUnknown {
  // [any] Reads up to cb bytes; *pcbRead (may be null) gets the count.
  STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  // [any] Writes cb bytes at the position; *pcbWritten (may be null) gets the count.
  STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;

 protected:
  ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
  // [any] Moves the position; *plibNewPosition (may be null) gets the new one.
  STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
  STDMETHOD(SetSize)(ULARGE_INTEGER libNewSize) = 0;
  // [any] Copies cb bytes from this stream's position to pstm's.
  STDMETHOD(CopyTo)(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) = 0;
  STDMETHOD(Commit)(DWORD grfCommitFlags) = 0;
  STDMETHOD(Revert)() = 0;
  STDMETHOD(LockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  STDMETHOD(UnlockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  // [any] A second stream over the same content with its own position.
  STDMETHOD(Clone)(IStream** ppstm) = 0;

 protected:
  ~IStream() = default;
};

// [any] A read/write stream over a copy of cbInit bytes (pInit may be null
// for an empty stream), at position 0, with one reference; null when memory
// runs out.
IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit);

// [any] A stream over a file: STGM_READ opens an existing file for reading,
// STGM_WRITE or STGM_READWRITE for writing, and with STGM_CREATE the file is
// made or emptied first. A missing file gives
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
HRESULT SHCreateStreamOnFileW(LPCWSTR pszFile, DWORD grfMode, IStream** ppstm);

namespace zt::platform {

// [any] The whole content of a stream, read from its start; the stream's
// position is left where it was.
HRESULT StreamBytes(IStream* Stream, std::vector<BYTE>& Bytes);

}  // namespace zt::platform
