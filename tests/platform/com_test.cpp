// Apartments, the class registry, ComPtr and the memory and file streams.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "com/com.h"
#include "com/stream.h"
#include "support/test_support.h"

using zt::test::TempDir;
using zt::test::W;

namespace {

// {5A7E0001-0000-4000-8000-00000000C0DE}
constexpr CLSID CLSID_ZtThing{0x5A7E0001, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xDE}};
// Differs from the id above only in its first field, so the registry has to tell two near-equal
// classes apart.
constexpr CLSID CLSID_ZtBroken{0x5A7E0002, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xDE}};

// Counts the living Thing objects, which turns a leaked or missing reference into a number the
// tests can check.
int g_alive = 0;

// A minimal COM object that knows only IUnknown. Its destructor is private, so it can be destroyed
// only through Release.
class Thing final : public IUnknown {
 public:
  Thing() { ++g_alive; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return FRefs.AddRefImpl(); }
  ULONG Release() override {
    // The count is copied to a local because the member is gone once the object has deleted
    // itself.
    ULONG n = FRefs.ReleaseImpl();
    if (!n) delete this;
    return n;
  }

 private:
  ~Thing() { --g_alive; }
  ComRefCount FRefs;
};

// The new object starts with its creator's reference. On success QueryInterface adds one and
// Release drops the creator's, leaving the caller with one. With an unsupported interface nothing
// was added, so the same Release destroys the object.
HRESULT MakeThing(REFIID riid, void** ppv) {
  Thing* t = new Thing;
  HRESULT hr = t->QueryInterface(riid, ppv);
  t->Release();
  return hr;
}

HRESULT MakeBroken(REFIID, void** ppv) {
  *ppv = reinterpret_cast<void*>(0x1);  // a factory that leaves junk behind on failure
  return E_FAIL;
}

// Both classes are registered for each test and removed afterwards; a null factory takes a class
// out of the registry.
class Com : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::platform::RegisterComClass(CLSID_ZtThing, &MakeThing);
    zt::platform::RegisterComClass(CLSID_ZtBroken, &MakeBroken);
  }
  void TearDown() override {
    zt::platform::RegisterComClass(CLSID_ZtThing, nullptr);
    zt::platform::RegisterComClass(CLSID_ZtBroken, nullptr);
  }
};

TEST_F(Com, ApartmentsAreCountedPerThread) {
  // The pointer starts as junk so that the null check below proves the failed call cleared it.
  void* p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(CoCreateInstance(CLSID_ZtThing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), CO_E_NOTINITIALIZED);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  // The refused call does not count. The two calls before it make the count 2, so the first
  // CoUninitialize below leaves 1, the second 0, and the third finds nothing to undo.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  HRESULT other = S_OK;
  // The new thread has no apartment although this one does. The join comes before the result is
  // read, so the shared variable needs no lock.
  std::thread([&] {
    void* q = nullptr;
    other = CoCreateInstance(CLSID_ZtThing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &q);
  }).join();
  EXPECT_EQ(other, CO_E_NOTINITIALIZED);
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(CLSID_ZtThing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), S_OK)
      << "one apartment still counted";
  static_cast<IUnknown*>(p)->Release();
  CoUninitialize();
  CoUninitialize();  // one too many changes nothing
  EXPECT_EQ(CoCreateInstance(CLSID_ZtThing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "the model is free again";
  CoUninitialize();
}

TEST_F(Com, CreateInstanceGoesThroughTheClassRegistry) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  struct Case {
    const CLSID* Class;
    bool Outer;
    DWORD Context;
    const IID* Iid;
    HRESULT Result;
  };
  const CLSID unknown{0x5A7E00FF, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  // Each row but the first breaks one condition: the interface, aggregation, the context, the
  // class id or the factory itself. The last row's factory leaves a junk pointer, which
  // CoCreateInstance must replace with null.
  const Case cases[] = {
      {&CLSID_ZtThing, false, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, &IID_IUnknown, S_OK},
      {&CLSID_ZtThing, false, CLSCTX_INPROC_SERVER, &IID_IStream, E_NOINTERFACE},
      {&CLSID_ZtThing, true, CLSCTX_INPROC_SERVER, &IID_IUnknown, CLASS_E_NOAGGREGATION},
      {&CLSID_ZtThing, false, CLSCTX_LOCAL_SERVER, &IID_IUnknown, REGDB_E_CLASSNOTREG},
      {&unknown, false, CLSCTX_INPROC_SERVER, &IID_IUnknown, REGDB_E_CLASSNOTREG},
      {&CLSID_ZtBroken, false, CLSCTX_INPROC_SERVER, &IID_IUnknown, E_FAIL},
  };
  for (const Case& c : cases) {
    void* p = reinterpret_cast<void*>(0x1);
    // The outer object is never called: aggregation is refused first.
    auto* outer = reinterpret_cast<IUnknown*>(&p);
    HRESULT hr = CoCreateInstance(*c.Class, c.Outer ? outer : nullptr, c.Context, *c.Iid, &p);
    EXPECT_EQ(hr, c.Result);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(g_alive, 1);
      static_cast<IUnknown*>(p)->Release();
    } else {
      EXPECT_EQ(p, nullptr) << "a failed call leaves no pointer";
    }
    // This holds for failed rows too: when the interface is refused, a Thing has already been
    // built and must be gone again.
    EXPECT_EQ(g_alive, 0);
  }
  EXPECT_EQ(CoCreateInstance(CLSID_ZtThing, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
  zt::platform::RegisterComClass(CLSID_ZtThing, nullptr);
  void* p;
  EXPECT_EQ(CoCreateInstance(CLSID_ZtThing, nullptr, CLSCTX_ALL, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
  CoUninitialize();
}

TEST(ComPtrTest, HoldsOneReferencePerOwner) {
  IUnknown* raw = nullptr;
  ASSERT_EQ(MakeThing(IID_IUnknown, reinterpret_cast<void**>(&raw)), S_OK);
  {
    // Attach takes over the reference MakeThing returned without adding one. The count then runs
    // 1, 2 after the copy, still 2 after the move and the assignment, 1 once c is cleared and 0 at
    // the end of the block.
    auto a = ComPtr<IUnknown>::Attach(raw);
    ComPtr<IUnknown> b = a;
    ComPtr<IUnknown> c = std::move(b);
    EXPECT_FALSE(b);
    a = c;
    c = nullptr;
    EXPECT_EQ(g_alive, 1);
  }
  EXPECT_EQ(g_alive, 0);
  void* block = CoTaskMemAlloc(0);
  EXPECT_NE(block, nullptr) << "an empty block is still a block";
  CoTaskMemFree(block);
  CoTaskMemFree(nullptr);
}

// Wraps Seek so that tests can pass plain numbers. It returns the call's result and, if asked, the
// new position.
HRESULT SeekTo(IStream* s, LONGLONG pos, DWORD origin, ULONGLONG* out = nullptr) {
  LARGE_INTEGER li;
  li.QuadPart = pos;
  ULARGE_INTEGER np{};
  HRESULT hr = s->Seek(li, origin, &np);
  if (out) *out = np.QuadPart;
  return hr;
}

TEST(MemoryStream, ReadWriteSeekAsThePlatform) {
  const BYTE init[] = {1, 2, 3};
  auto s = ComPtr<IStream>::Attach(SHCreateMemStream(init, 3));
  ASSERT_TRUE(s);
  BYTE buf[8] = {};
  // Starts at a value no read here can return, so a count that is not written shows up.
  ULONG n = 99;
  EXPECT_EQ(s->Read(buf, 2, &n), S_OK);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(s->Read(buf, 8, &n), S_FALSE) << "short read at the end";
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(s->Read(buf, 8, &n), S_FALSE);
  EXPECT_EQ(n, 0u);

  ULONGLONG pos;
  // Four bytes back from the end of 3 would be position -1.
  EXPECT_EQ(SeekTo(s.Get(), -4, STREAM_SEEK_END), STG_E_INVALIDFUNCTION) << "before the start";
  EXPECT_EQ(SeekTo(s.Get(), 0, STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(pos, 3u) << "a failed seek leaves the position";
  EXPECT_EQ(SeekTo(s.Get(), 0, 7), STG_E_INVALIDFUNCTION);
  // Seeking past the end is allowed. Position 5 in a stream of 3 bytes leaves bytes 3 and 4 to be
  // filled when the next byte is written, which makes the size 6.
  EXPECT_EQ(SeekTo(s.Get(), 2, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos, 5u);
  const BYTE more[] = {9};
  EXPECT_EQ(s->Write(more, 1, &n), S_OK);
  std::vector<BYTE> all;
  EXPECT_EQ(zt::platform::StreamBytes(s.Get(), all), S_OK);
  EXPECT_EQ(all, (std::vector<BYTE>{1, 2, 3, 0, 0, 9})) << "the gap is zero-filled";
  EXPECT_EQ(SeekTo(s.Get(), 0, STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(pos, 6u) << "StreamBytes keeps the position";

  ComPtr<IStream> clone;
  ASSERT_EQ(s->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
  // The clone has its own position but writes into the shared content, which becomes 1, 9, 3, 0,
  // 0, 9. Cutting the size to 2 through the first stream then leaves 1, 9 for both.
  SeekTo(clone.Get(), 1, STREAM_SEEK_SET);
  clone->Write(more, 1, nullptr);
  ULARGE_INTEGER size;
  size.QuadPart = 2;
  EXPECT_EQ(s->SetSize(size), S_OK);
  EXPECT_EQ(zt::platform::StreamBytes(clone.Get(), all), S_OK);
  EXPECT_EQ(all, (std::vector<BYTE>{1, 9})) << "a clone shares the content";

  STATSTG st;
  EXPECT_EQ(s->Stat(&st, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(st.cbSize.QuadPart, 2u);
  EXPECT_EQ(st.pwcsName, nullptr);
  EXPECT_EQ(s->Read(nullptr, 1, &n), STG_E_INVALIDPOINTER);
  EXPECT_EQ(s->Stat(nullptr, 0), STG_E_INVALIDPOINTER);

  auto target = ComPtr<IStream>::Attach(SHCreateMemStream(nullptr, 0));
  // The position was still 6, beyond the new end at 2, so without this seek there would be nothing
  // to copy.
  SeekTo(s.Get(), 0, STREAM_SEEK_SET);
  ULARGE_INTEGER want, read, written;
  want.QuadPart = 10;
  // Ten bytes are asked for and two exist, yet the result is S_OK; the short count shows only in
  // the two totals, unlike Read, which reports S_FALSE.
  EXPECT_EQ(s->CopyTo(target.Get(), want, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 2u);
  EXPECT_EQ(written.QuadPart, 2u);
}

TEST(FileStream, WritesReadsAndRefusesWhatItsModeForbids) {
  TempDir dir;
  std::u16string path = W((dir / "state.bin").string());
  IStream* raw = reinterpret_cast<IStream*>(0x1);
  EXPECT_EQ(SHCreateStreamOnFileW(path.c_str(), STGM_READ, &raw), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(raw, nullptr);

  ASSERT_EQ(SHCreateStreamOnFileW(path.c_str(), STGM_CREATE | STGM_WRITE, &raw), S_OK);
  auto w = ComPtr<IStream>::Attach(raw);
  const char text[] = "zorbi";
  ULONG n = 0;
  EXPECT_EQ(w->Write(text, 5, &n), S_OK);
  // A stream opened for writing refuses even a read of zero bytes, and does so with the access
  // error although the buffer is null.
  EXPECT_EQ(w->Read(nullptr, 0, &n), STG_E_ACCESSDENIED);
  // Releases the writer before the file is opened again for reading.
  w = nullptr;

  ASSERT_EQ(SHCreateStreamOnFileW(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &raw), S_OK);
  auto r = ComPtr<IStream>::Attach(raw);
  char buf[8] = {};
  // Eight bytes are asked for and five are there, so the read is short and n is 5; the string
  // below is built from that count.
  EXPECT_EQ(r->Read(buf, 8, &n), S_FALSE);
  EXPECT_EQ(std::string(buf, n), "zorbi");
  EXPECT_EQ(r->Write(text, 1, &n), STG_E_ACCESSDENIED);
  STATSTG st;
  ASSERT_EQ(r->Stat(&st, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(st.cbSize.QuadPart, 5u);
  ASSERT_NE(st.pwcsName, nullptr);
  EXPECT_EQ(std::u16string(st.pwcsName), path);
  // Stat allocates the name with the COM task allocator, and the caller has to free it.
  CoTaskMemFree(st.pwcsName);
  IStream* clone = reinterpret_cast<IStream*>(0x1);
  EXPECT_EQ(r->Clone(&clone), E_NOTIMPL);
  EXPECT_EQ(clone, nullptr);

  // Overwriting raw loses nothing, because r owns the reference it held.
  EXPECT_EQ(SHCreateStreamOnFileW(W(dir.Path().string()).c_str(), STGM_READ, &raw), E_ACCESSDENIED)
      << "a folder is no file";
}

}  // namespace
