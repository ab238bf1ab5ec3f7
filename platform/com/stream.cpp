// The memory and file streams of com/stream.h.
#include "com/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "win/internal_kernel.h"

namespace {

// Streams larger than this are refused: state and preset data are small,
// and the limit keeps a position arithmetic far from overflow.
constexpr std::uint64_t kMaxStreamSize = 1ull << 40;

// A new position from a seek, or false when it is not valid.
bool SeekTarget(std::uint64_t pos, std::uint64_t size, LARGE_INTEGER move, DWORD origin, std::uint64_t& out) {
  std::int64_t base;
  switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = static_cast<std::int64_t>(pos); break;
    case STREAM_SEEK_END: base = static_cast<std::int64_t>(size); break;
    default: return false;
  }
  std::int64_t m = move.QuadPart;
  // The bounds are tested before the addition, so the sum is formed only for a move that passed.
  // With a size of 100 and STREAM_SEEK_END, a move of -30 gives 70, while -101 is refused because
  // 100 < 101. A target past the end of the stream is allowed; Read and Write deal with it.
  if (m < 0 ? base < -m : static_cast<std::uint64_t>(m) > kMaxStreamSize - static_cast<std::uint64_t>(base))
    return false;
  out = static_cast<std::uint64_t>(base + m);
  return true;
}

// The shared part of IStream: reference counting, QueryInterface, CopyTo and
// the methods that have nothing to do.
template <typename Derived>
class StreamBase : public IStream {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
    if (!ppvObject) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
      *ppvObject = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return FRefs.AddRefImpl(); }
  ULONG Release() override {
    ULONG n = FRefs.ReleaseImpl();
    // The count is kept in a local because FRefs is gone once the object is deleted.
    if (n == 0) delete static_cast<Derived*>(this);
    return n;
  }

  // Copies through a buffer of at most 64 KiB: for 100000 bytes it moves 65536, then 34464. It
  // takes no lock itself, since Read and Write each lock for their own call; holding one across
  // both would deadlock when the target is a clone sharing the same content. The positions of both
  // streams advance.
  HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override {
    if (!pstm) return STG_E_INVALIDPOINTER;
    std::uint64_t left = cb.QuadPart, read = 0, written = 0;
    HRESULT hr = S_OK;
    std::vector<BYTE> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(left, 65536)));
    while (left > 0) {
      ULONG want = static_cast<ULONG>(std::min<std::uint64_t>(left, chunk.size())), got = 0, put = 0;
      hr = Read(chunk.data(), want, &got);
      // Reaching the end of the source is not an error: Read's S_FALSE passes the FAILED test, and
      // the next read of 0 bytes ends the loop. Callers see a short copy only in the counts.
      if (FAILED(hr) || got == 0) break;
      read += got;
      hr = pstm->Write(chunk.data(), got, &put);
      written += put;
      if (FAILED(hr) || put < got) break;
      left -= got;
    }
    // The counts are filled in on failure too, so the caller can tell how far the copy got. If the
    // write fell short, read is larger than written.
    if (pcbRead) pcbRead->QuadPart = read;
    if (pcbWritten) pcbWritten->QuadPart = written;
    return FAILED(hr) ? hr : S_OK;
  }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

 protected:
  virtual ~StreamBase() = default;

 private:
  ComRefCount FRefs;
};

// ---- memory ----

struct MemoryContent {
  // Guards Bytes and also the position of each stream that shares this content, so a read or write
  // sees both in step.
  std::mutex Lock;
  std::vector<BYTE> Bytes;
};

class MemoryStream final : public StreamBase<MemoryStream> {
 public:
  explicit MemoryStream(std::shared_ptr<MemoryContent> content, std::uint64_t pos = 0)
      : FContent(std::move(content)), FPos(pos) {}

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(FContent->Lock);
    const auto& b = FContent->Bytes;
    // The position can lie past the end after a seek or a shrinking SetSize. Testing first keeps
    // the unsigned subtraction from wrapping; such a read returns 0 bytes and S_FALSE.
    std::uint64_t avail = FPos < b.size() ? b.size() - FPos : 0;
    auto n = static_cast<ULONG>(std::min<std::uint64_t>(avail, cb));
    if (n) std::memcpy(pv, b.data() + FPos, n);
    FPos += n;
    if (pcbRead) *pcbRead = n;
    return n < cb ? S_FALSE : S_OK;
  }

  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(FContent->Lock);
    auto& b = FContent->Bytes;
    if (FPos + cb > kMaxStreamSize) return STG_E_INSUFFICIENTMEMORY;
    try {
      // Growing fills new bytes with zero, so writing 2 bytes at position 10 of a 4-byte stream
      // leaves zeros at 4 to 9 and a size of 12. Writing inside the stream never shortens it. FPos
      // moves only after the copy, so a failed resize changes nothing.
      if (FPos + cb > b.size()) b.resize(static_cast<std::size_t>(FPos + cb));
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    if (cb) std::memcpy(b.data() + FPos, pv, cb);
    FPos += cb;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    std::lock_guard lock(FContent->Lock);
    std::uint64_t target;
    if (!SeekTarget(FPos, FContent->Bytes.size(), dlibMove, dwOrigin, target)) return STG_E_INVALIDFUNCTION;
    FPos = target;
    if (plibNewPosition) plibNewPosition->QuadPart = FPos;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER libNewSize) override {
    if (libNewSize.QuadPart > kMaxStreamSize) return STG_E_INSUFFICIENTMEMORY;
    std::lock_guard lock(FContent->Lock);
    try {
      // FPos is left alone, even when it now lies past the end.
      FContent->Bytes.resize(static_cast<std::size_t>(libNewSize.QuadPart));
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
  }

  HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    // Clearing the structure also leaves pwcsName null: a memory stream has no name, whatever
    // grfStatFlag asks for.
    std::memset(pstatstg, 0, sizeof *pstatstg);
    std::lock_guard lock(FContent->Lock);
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = FContent->Bytes.size();
    pstatstg->grfMode = STGM_READWRITE;
    return S_OK;
  }

  HRESULT Clone(IStream** ppstm) override {
    if (!ppstm) return STG_E_INVALIDPOINTER;
    std::uint64_t pos;
    {
      // The lock covers just the reading of FPos. The clone starts at this position and then moves
      // on its own, but the bytes are shared: a write through one stream is seen by the other.
      std::lock_guard lock(FContent->Lock);
      pos = FPos;
    }
    *ppstm = new (std::nothrow) MemoryStream(FContent, pos);
    return *ppstm ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::shared_ptr<MemoryContent> FContent;
  std::uint64_t FPos;  // guarded by FContent->Lock
};

// ---- file ----

FILETIME ToFileTime(const timespec& t) {
  // 100 ns intervals since 1601-01-01.
  std::uint64_t v = (static_cast<std::uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
                    static_cast<std::uint64_t>(t.tv_nsec) / 100;
  // FILETIME holds the 64-bit count as two halves. For 1970-01-01 the count is 116444736000000000,
  // or 0x019DB1DED53E8000, which gives a low part of 0xD53E8000 and a high part of 0x019DB1DE.
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

class FileStream final : public StreamBase<FileStream> {
 public:
  FileStream(int fd, DWORD mode, std::u16string name) : FFd(fd), FMode(mode), FName(std::move(name)) {}

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    // The low two bits of the mode hold the access: read, write or both. Other mode bits must be
    // masked off before comparing.
    if ((FMode & 3) == STGM_WRITE) return STG_E_ACCESSDENIED;
    std::lock_guard lock(FLock);
    ULONG done = 0;
    while (done < cb) {
      // pread takes the position as an argument, so FPos is the only position that counts and the
      // descriptor's own offset is not used. It may return fewer bytes than asked, hence the loop;
      // 0 means the end of the file.
      ssize_t n = ::pread(FFd, static_cast<BYTE*>(pv) + done, cb - done, static_cast<off_t>(FPos + done));
      if (n < 0 && errno == EINTR) continue;
      // After an error FPos has not moved and the count is still 0, even if earlier rounds filled
      // part of the buffer, so the caller can retry from the same place.
      if (n < 0) return STG_E_READFAULT;
      if (n == 0) break;
      done += static_cast<ULONG>(n);
    }
    FPos += done;
    if (pcbRead) *pcbRead = done;
    return done < cb ? S_FALSE : S_OK;
  }

  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if ((FMode & 3) == STGM_READ) return STG_E_ACCESSDENIED;
    std::lock_guard lock(FLock);
    if (FPos + cb > kMaxStreamSize) return STG_E_WRITEFAULT;
    ULONG done = 0;
    while (done < cb) {
      ssize_t n = ::pwrite(FFd, static_cast<const BYTE*>(pv) + done, cb - done, static_cast<off_t>(FPos + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Unlike Read, a failed write keeps what was done: the position and the count both include
        // the bytes that reached the file.
        FPos += done;
        if (pcbWritten) *pcbWritten = done;
        return STG_E_WRITEFAULT;
      }
      done += static_cast<ULONG>(n);
    }
    FPos += done;
    if (pcbWritten) *pcbWritten = done;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    std::lock_guard lock(FLock);
    struct stat st;
    // The size is asked for at each seek, because the file can grow or shrink through other
    // handles.
    if (::fstat(FFd, &st) != 0) return STG_E_INVALIDFUNCTION;
    std::uint64_t target;
    if (!SeekTarget(FPos, static_cast<std::uint64_t>(st.st_size), dlibMove, dwOrigin, target))
      return STG_E_INVALIDFUNCTION;
    FPos = target;
    if (plibNewPosition) plibNewPosition->QuadPart = FPos;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER libNewSize) override {
    if ((FMode & 3) == STGM_READ) return STG_E_ACCESSDENIED;
    if (libNewSize.QuadPart > kMaxStreamSize) return STG_E_INVALIDPARAMETER;
    return ::ftruncate(FFd, static_cast<off_t>(libNewSize.QuadPart)) == 0 ? S_OK : STG_E_WRITEFAULT;
  }

  HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    struct stat st;
    if (::fstat(FFd, &st) != 0) return STG_E_ACCESSDENIED;
    LPWSTR name = nullptr;
    // The name is copied before the structure is touched, so running out of memory leaves the
    // caller's data as it was. On success the caller owns pwcsName and frees it with
    // CoTaskMemFree.
    if (!(grfStatFlag & STATFLAG_NONAME)) {
      name = static_cast<LPWSTR>(CoTaskMemAlloc((FName.size() + 1) * sizeof(WCHAR)));
      if (!name) return STG_E_INSUFFICIENTMEMORY;
      std::memcpy(name, FName.c_str(), (FName.size() + 1) * sizeof(WCHAR));
    }
    std::memset(pstatstg, 0, sizeof *pstatstg);
    pstatstg->pwcsName = name;
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = static_cast<std::uint64_t>(st.st_size);
    pstatstg->mtime = ToFileTime(st.st_mtim);
    pstatstg->ctime = ToFileTime(st.st_ctim);
    pstatstg->atime = ToFileTime(st.st_atim);
    pstatstg->grfMode = FMode;
    return S_OK;
  }

  // The platform's file streams cannot be cloned either.
  HRESULT Clone(IStream** ppstm) override {
    if (ppstm) *ppstm = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~FileStream() override { ::close(FFd); }
  // Release in the base deletes the object as a FileStream, which the private destructor would
  // otherwise forbid.
  friend class StreamBase<FileStream>;

  int FFd;
  DWORD FMode;
  // The path as the caller wrote it, with any backslashes, since only the copy given to open is
  // converted.
  std::u16string FName;
  std::mutex FLock;
  std::uint64_t FPos = 0;
};

}  // namespace

IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit) {
  try {
    auto content = std::make_shared<MemoryContent>();
    if (pInit && cbInit) content->Bytes.assign(pInit, pInit + cbInit);
    return new MemoryStream(std::move(content));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT SHCreateStreamOnFileW(LPCWSTR pszFile, DWORD grfMode, IStream** ppstm) {
  if (!ppstm) return E_POINTER;
  *ppstm = nullptr;
  if (!pszFile || !*pszFile) return E_INVALIDARG;
  std::string path = zt::platform::internal::Utf16ToUtf8(pszFile);
  for (char& c : path)
    if (c == '\\') c = '/';
  DWORD access = grfMode & 3;
  // Two bits can hold 3, which is no access mode.
  if (access > STGM_READWRITE) return E_INVALIDARG;
  int flags = O_CLOEXEC | (access == STGM_READ ? O_RDONLY : access == STGM_WRITE ? O_WRONLY : O_RDWR);
  if (grfMode & STGM_CREATE) {
    if (access == STGM_READ) return E_INVALIDARG;  // making a file needs write access
    // An existing file is emptied as soon as it is opened. Without STGM_CREATE a missing file is
    // an error and an existing one keeps its bytes.
    flags |= O_CREAT | O_TRUNC;
  }
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    switch (errno) {
      case ENOENT: return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
      case ENOTDIR: return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
      case EACCES:
      case EISDIR:
      case EROFS: return E_ACCESSDENIED;
      default: return E_FAIL;
    }
  }
  struct stat st;
  // A folder can be opened for reading, so open succeeding is not enough: only regular files go
  // on. The descriptor belongs to this function until a FileStream takes it, hence the close on
  // each failure below.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return E_ACCESSDENIED;
  }
  *ppstm = new (std::nothrow) FileStream(fd, grfMode, std::u16string(pszFile));
  if (!*ppstm) {
    ::close(fd);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

namespace zt::platform {

HRESULT StreamBytes(IStream* Stream, std::vector<BYTE>& Bytes) {
  if (!Stream) return E_POINTER;
  ULARGE_INTEGER pos, end;
  LARGE_INTEGER zero{};
  // A move of 0 from the current place reads the position without changing it, and one from the
  // end gives the size.
  HRESULT hr = Stream->Seek(zero, STREAM_SEEK_CUR, &pos);
  if (SUCCEEDED(hr)) hr = Stream->Seek(zero, STREAM_SEEK_END, &end);
  if (FAILED(hr)) return hr;
  std::vector<BYTE> out;
  try {
    out.resize(static_cast<std::size_t>(end.QuadPart));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  hr = Stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::size_t done = 0;
  while (SUCCEEDED(hr) && done < out.size()) {
    ULONG got = 0;
    // A request is capped at 1 GiB so that the remaining size fits in a ULONG; larger streams take
    // more rounds.
    hr = Stream->Read(out.data() + done, static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 1u << 30)), &got);
    if (got == 0) break;
    done += got;
  }
  LARGE_INTEGER back;
  back.QuadPart = static_cast<LONGLONG>(pos.QuadPart);
  // Done before the read result is examined, so a failed read also puts the stream back where the
  // caller had it.
  Stream->Seek(back, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  // The stream may have ended sooner than its size promised, so the unread tail is cut off. Bytes
  // is replaced only here, and keeps its old content on failure.
  out.resize(done);
  Bytes = std::move(out);
  return S_OK;
}

}  // namespace zt::platform
