/*
 * Checks the platform's window classes, windows, message queue and cross-thread sends by calling
 * them and comparing results, last errors and a log of what the window procedure received. The
 * fixture registers a class whose procedure, RecordingProc, appends to a mutex-guarded log that
 * any thread may write to; Make remembers each window so that it can be destroyed before the class
 * is unregistered. The clock is manual while a test runs, so timers and message times move only
 * when a test advances it. WindowThread supplies a second thread with its own window and message
 * loop for the cross-thread tests.
 */
#include "win/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "win/clock.h"
#include "win/kernel.h"
#include "win/timers.h"

using zt::platform::Clock;
using zt::test::W;

namespace {

// An arbitrary module handle. Classes are looked up by name and instance together, so
// registration, creation and unregistration must pass the same value.
const HINSTANCE kInst = reinterpret_cast<HINSTANCE>(0x5A10);
// As a window filter, -1 selects messages posted with a null window, whereas a null filter selects
// everything on the thread.
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// What the recording window procedure saw, from any thread.
struct Record {
  HWND Wnd;
  UINT Msg;
  WPARAM W;
  DWORD Thread;
};
std::mutex g_logLock;
std::vector<Record> g_log;

void ClearLog() {
  std::lock_guard lock(g_logLock);
  g_log.clear();
}
// Returns a copy taken under the lock, so a caller can walk it while another thread's window
// procedure is still appending.
std::vector<Record> Log() {
  std::lock_guard lock(g_logLock);
  return g_log;
}
std::vector<UINT> LoggedMessages(HWND Only = nullptr) {
  std::vector<UINT> out;
  for (auto& r : Log())
    if (!Only || r.Wnd == Only) out.push_back(r.Msg);
  return out;
}

// lpCreateParams of a window whose WM_NCCREATE or WM_CREATE should fail.
int g_refuseNcCreate = 0;
// The two refusal markers are recognised by their address, passed as the creation parameter; their
// values are not read.
int g_refuseCreate = 0;

// Logs first, then answers. The lock's scope ends before any handling, because DefWindowProcW can
// send further messages that re-enter this procedure, and the mutex is not recursive.
LRESULT RecordingProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard lock(g_logLock);
    g_log.push_back({Wnd, Msg, wParam, GetCurrentThreadId()});
  }
  if (Msg == WM_NCCREATE || Msg == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    if (Msg == WM_NCCREATE && cs->lpCreateParams == &g_refuseNcCreate) return FALSE;
    if (Msg == WM_CREATE && cs->lpCreateParams == &g_refuseCreate) return -1;
  }
  // The result shows how the message arrived: wParam 21 gives 42 for a direct call or a dispatch,
  // and 1042 when another thread sent it.
  if (Msg == WM_USER + 50) return static_cast<LRESULT>(wParam * 2 + (InSendMessage() ? 1000 : 0));
  return DefWindowProcW(Wnd, Msg, wParam, lParam);
}

const std::u16string kClass = u"ZtMsgTestWindow";

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous clock mode is saved before it is changed, so TearDown can hand it back to tests
    // outside this fixture.
    WasManual = Clock::IsManual();
    Clock::SetManual(true);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.hInstance = kInst;
    wc.lpszClassName = kClass.c_str();
    ASSERT_NE(RegisterClassW(&wc), 0);
    ClearLog();
    Drain();
  }
  void TearDown() override {
    // Windows go before the class, since a class that still has windows cannot be unregistered.
    // Tests destroy some windows themselves, hence the IsWindow check.
    for (HWND h : Windows)
      if (IsWindow(h)) DestroyWindow(h);
    Drain();
    UnregisterClassW(kClass.c_str(), kInst);
    Clock::SetManual(WasManual);
  }
  // Empties this thread's queue, a pending quit included.
  static void Drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Creates a window of the test class, message-only by default, and records it for TearDown.
  // Returns null when creation fails; such a result is not recorded. The caption "cap" is what the
  // WM_GETTEXT check expects.
  HWND Make(HWND Parent = HWND_MESSAGE, DWORD Style = 0, void* Param = nullptr) {
    HWND h = CreateWindowExW(0, kClass.c_str(), u"cap", Style, 1, 2, 30, 40, Parent, nullptr, kInst, Param);
    if (h) Windows.push_back(h);
    return h;
  }
  std::vector<HWND> Windows;
  bool WasManual = false;
};

// ---- classes ----

TEST_F(MessagesTest, ClassRegistrationReportsTheUsualErrors) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &RecordingProc;
  wc.hInstance = kInst;
  std::u16string upper = u"ZTMSGTESTWINDOW";
  wc.lpszClassName = upper.c_str();
  SetLastError(0);
  // SetUp has already registered this name in mixed case for the same instance, so the upper-case
  // spelling collides with it.
  EXPECT_EQ(RegisterClassW(&wc), 0) << "names compare without case";
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  // The same name is free for another module instance.
  wc.hInstance = reinterpret_cast<HINSTANCE>(0x5A20);
  EXPECT_NE(RegisterClassW(&wc), 0);
  EXPECT_TRUE(UnregisterClassW(upper.c_str(), wc.hInstance));

  WNDCLASSW info{};
  ASSERT_TRUE(GetClassInfoW(kInst, kClass.c_str(), &info));
  EXPECT_EQ(info.lpfnWndProc, &RecordingProc);
  EXPECT_EQ(info.hInstance, kInst);
  EXPECT_FALSE(GetClassInfoW(kInst, u"ZtNoSuchClass", &info));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);

  EXPECT_FALSE(UnregisterClassW(u"ZtNoSuchClass", kInst));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
  HWND h = Make();
  ASSERT_NE(h, nullptr);
  // One live window is enough to block unregistration; the same call succeeds below once that
  // window is destroyed.
  EXPECT_FALSE(UnregisterClassW(kClass.c_str(), kInst));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassW(kClass.c_str(), kInst));
  EXPECT_EQ(CreateWindowExW(0, kClass.c_str(), u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kInst, nullptr), nullptr);
  // Registered again for TearDown.
  wc.hInstance = kInst;
  wc.lpszClassName = kClass.c_str();
  EXPECT_NE(RegisterClassW(&wc), 0);
}

// ---- windows ----

TEST_F(MessagesTest, CreateAndDestroySendTheirMessagesInOrder) {
  int param = 0;
  HWND parent = Make(nullptr, 0, &param);
  ASSERT_NE(parent, nullptr);
  HWND child = Make(parent, 0x40000000 /* WS_CHILD */);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(parent));
  // Drops the creation messages, so the log compared below holds just what DestroyWindow sends.
  ClearLog();
  ASSERT_TRUE(DestroyWindow(parent));
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  std::vector<std::pair<HWND, UINT>> seen;
  for (auto& r : Log()) seen.push_back({r.Wnd, r.Msg});
  // The parent hears WM_DESTROY while its child still exists, the child is then torn down
  // completely, and the parent's WM_NCDESTROY comes last.
  std::vector<std::pair<HWND, UINT>> want = {{parent, WM_DESTROY},
                                             {child, WM_DESTROY},
                                             {child, WM_NCDESTROY},
                                             {parent, WM_NCDESTROY}};
  EXPECT_EQ(seen, want);
  EXPECT_FALSE(DestroyWindow(parent));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MessagesTest, CreationPassesItsParametersAndCanBeRefused) {
  ClearLog();
  int param = 0;
  HWND h = Make(HWND_MESSAGE, 0, &param);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LoggedMessages(h), (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
  WCHAR buf[8];
  // The returned length leaves out the terminating null: 3 for "cap", although four characters are
  // written to the buffer.
  EXPECT_EQ(SendMessageW(h, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(buf)), 3);
  EXPECT_EQ(std::u16string(buf), u"cap");

  ClearLog();
  EXPECT_EQ(Make(HWND_MESSAGE, 0, &g_refuseNcCreate), nullptr);
  auto refused = Log();
  // Refusing WM_NCCREATE ends creation at once: the log holds that message and WM_NCDESTROY, with
  // no WM_DESTROY between them.
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[1].Msg, WM_NCDESTROY);
  EXPECT_FALSE(IsWindow(refused[0].Wnd));

  ClearLog();
  EXPECT_EQ(Make(HWND_MESSAGE, 0, &g_refuseCreate), nullptr);
  // Refusing the later WM_CREATE runs the full teardown instead. The log is read without a window
  // filter because Make returned null.
  EXPECT_EQ(LoggedMessages(), (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));

  EXPECT_EQ(Make(reinterpret_cast<HWND>(0x7777)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Multiplies by 20 where RecordingProc multiplies by 2, so the result tells which procedure ran: 3
// gives 60 here and 6 there.
LRESULT DoublingProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_USER + 50) return static_cast<LRESULT>(wParam * 20);
  return DefWindowProcW(Wnd, Msg, wParam, lParam);
}

TEST_F(MessagesTest, WindowLongsHoldUserDataAndTheProcedure) {
  HWND h = Make();
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 0);
  EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 1234);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(kInst));
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DoublingProc)));
  EXPECT_EQ(old, &RecordingProc);
  EXPECT_EQ(SendMessageW(h, WM_USER + 50, 3, 0), 60);
  // Calls the replaced procedure directly, whatever the window's current one is. This is how a
  // subclassing procedure passes messages on.
  EXPECT_EQ(CallWindowProcW(old, h, WM_USER + 50, 3, 0), 6);
  EXPECT_EQ(GetWindowLongPtrW(h, 0), 0) << "the class has no extra bytes";
  EXPECT_EQ(GetLastError(), 1413u);
  EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), GetCurrentThreadId());
}

// ---- posting and retrieving ----

TEST_F(MessagesTest, PostedMessagesComeInOrderThroughWindowAndRangeFilters) {
  HWND a = Make(), b = Make();
  // Each wParam is the message's position in posting order, so a list of wParams shows both which
  // messages a filter let through and their order.
  auto postFive = [&] {
    PostMessageW(a, WM_USER + 1, 1, 0);
    PostMessageW(b, WM_USER + 2, 2, 0);
    PostMessageW(nullptr, WM_USER + 3, 3, 0);  // a thread message
    PostMessageW(a, WM_APP + 4, 4, 0);
    PostMessageW(b, WM_USER + 5, 5, 0);
  };
  struct Case {
    const char* Name;
    HWND Wnd;
    UINT Min, Max;
    std::vector<WPARAM> Want;
  };
  const Case cases[] = {
      {"all", nullptr, 0, 0, {1, 2, 3, 4, 5}},
      {"window a", a, 0, 0, {1, 4}},
      {"window b, user range", b, WM_USER, WM_USER + 10, {2, 5}},
      {"thread messages", kThreadOnly, 0, 0, {3}},
      {"app range", nullptr, WM_APP, 0xBFFF, {4}},
  };
  for (const Case& c : cases) {
    postFive();
    std::vector<WPARAM> got;
    MSG m;
    while (PeekMessageW(&m, c.Wnd, c.Min, c.Max, PM_REMOVE)) got.push_back(m.wParam);
    EXPECT_EQ(got, c.Want) << c.Name;
    // Removes what the filter left behind; otherwise those messages would show up in the next
    // case.
    Drain();
  }

  postFive();
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u);
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_NOREMOVE)) << "PM_NOREMOVE leaves it";
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_FALSE(PeekMessageW(&m, reinterpret_cast<HWND>(0x7777), 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // GetMessageW has three outcomes: -1 for an error, 0 for WM_QUIT and a positive value otherwise.
  // A loop that tests only for non-zero would keep running on an error.
  EXPECT_EQ(GetMessageW(&m, reinterpret_cast<HWND>(0x7777), 0, 0), -1);
}

TEST_F(MessagesTest, QuitComesAfterMatchingPostsAndPassesAnyFilter) {
  HWND a = Make(), b = Make();
  PostMessageW(a, WM_USER + 1, 1, 0);
  // The quit is requested before b's message is posted, yet it is a pending state of the thread
  // and not an entry in the posted order.
  PostQuitMessage(7);
  PostMessageW(b, WM_USER + 2, 2, 0);
  MSG m;
  // Filtered to a: a's message first, then the quit, although b's is still queued.
  ASSERT_TRUE(PeekMessageW(&m, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  // No message of a is left in this range, so the quit is reported. PM_NOREMOVE keeps it pending
  // for the GetMessageW call below.
  ASSERT_TRUE(PeekMessageW(&m, a, WM_USER + 1, WM_USER + 1, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(GetMessageW(&m, a, 0x8FFC, 0x8FFC), FALSE) << "quit passes window and range filters";
  EXPECT_EQ(m.wParam, 7u);
  // The quit was taken once; b's message is still there.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, PriorityIsPostedThenQuitThenTimers) {
  HWND a = Make();
  ASSERT_NE(SetTimer(a, 9, 10, nullptr), 0u);
  // The timer falls due first, then the quit is requested, then the message is posted. Retrieval
  // comes out in the reverse order, so it follows priority and not age.
  Clock::AdvanceMs(10);
  PostQuitMessage(3);
  PostMessageW(a, WM_USER + 1, 0, 0);
  std::vector<UINT> order;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    // Stops at the first timer message, so a repeated one could not lengthen the list being
    // compared.
    if (m.message == WM_TIMER) break;
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_QUIT, WM_TIMER}));
  KillTimer(a, 9);
}

TEST_F(MessagesTest, PostsToADestroyedWindowAreDropped) {
  HWND a = Make(), b = Make();
  PostMessageW(a, WM_USER + 1, 1, 0);
  PostMessageW(b, WM_USER + 2, 2, 0);
  // Destroying a also discards its message that was already queued, so only b's message is found
  // below.
  DestroyWindow(a);
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(a, WM_USER + 3, 3, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, DispatchCallsTheProcedureAndMessageTimeIsThePostTime) {
  HWND a = Make();
  DWORD posted = GetTickCount();
  PostMessageW(a, WM_USER + 50, 4, 0);
  // Moves the clock between posting and retrieval, so a time stamped at retrieval would be 25 ms
  // too late and fail the check.
  Clock::AdvanceMs(25);
  MSG m;
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(GetMessageTime(), posted);
  EXPECT_EQ(DispatchMessageW(&m), 8);
  EXPECT_FALSE(PostThreadMessageW(0xFFFFFFF0u, WM_USER, 0, 0));
}

TEST_F(MessagesTest, QueueStatusTellsWhatIsNewAndWhatIsThere) {
  HWND a = Make();
  // This call clears the "new" bits that earlier activity may have left; the next one then has to
  // report nothing.
  GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
  PostMessageW(a, WM_USER, 0, 0);
  // The high word tells what is in the queue, the low word what has arrived since the last query.
  DWORD s = GetQueueStatus(QS_POSTMESSAGE);
  EXPECT_EQ(HIWORD(s), QS_POSTMESSAGE);
  EXPECT_EQ(LOWORD(s), QS_POSTMESSAGE);
  s = GetQueueStatus(QS_POSTMESSAGE);
  EXPECT_EQ(HIWORD(s), QS_POSTMESSAGE) << "still there";
  EXPECT_EQ(LOWORD(s), 0u) << "no longer new";
}

// ---- other threads ----

// A thread with a window of its own, running a message loop until WM_QUIT.
class WindowThread {
 public:
  // Starts the thread and waits until its window exists, so the handle and thread id are ready
  // when the constructor returns. Class must already be registered for kInst, because the wait
  // ends only on a non-null window. With DestroyOnExit false, the window is left to be removed by
  // the thread's end.
  explicit WindowThread(const std::u16string& Class, bool DestroyOnExit = true) {
    FThread = std::thread([this, Class, DestroyOnExit] {
      HWND h = CreateWindowExW(0, Class.c_str(), u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kInst, nullptr);
      {
        std::lock_guard lock(FLock);
        FWnd = h;
        FId = GetCurrentThreadId();
      }
      FReady.notify_all();
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
      if (DestroyOnExit) DestroyWindow(h);
    });
    std::unique_lock lock(FLock);
    // The predicate covers a notification that comes before this wait begins, as well as spurious
    // wakeups.
    FReady.wait(lock, [&] { return FWnd != nullptr; });
  }
  // The posted WM_QUIT makes GetMessageW return 0 and ends the loop. After the join the thread has
  // finished, so code behind the object's scope can rely on that.
  ~WindowThread() {
    PostThreadMessageW(FId, WM_QUIT, 0, 0);
    FThread.join();
  }
  // Needs no lock: the constructor has already seen both values under FLock, and they are not
  // written again.
  HWND Wnd() const { return FWnd; }
  DWORD Id() const { return FId; }

 private:
  std::mutex FLock;
  std::condition_variable FReady;
  HWND FWnd = nullptr;
  DWORD FId = 0;
  std::thread FThread;
};

TEST_F(MessagesTest, SendToAnotherThreadRunsThereAndWaitsForTheResult) {
  WindowThread other(kClass);
  ClearLog();
  EXPECT_EQ(SendMessageW(other.Wnd(), WM_USER + 50, 21, 0), 1042) << "handled as a sent message";
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Thread, other.Id());
  EXPECT_NE(log[0].Thread, GetCurrentThreadId());
  EXPECT_EQ(SendMessageW(Make(), WM_USER + 50, 21, 0), 42) << "same thread: a direct call";
}

HWND g_replyTo = nullptr;
// For WM_USER + 60 it sends WM_USER + 50 to g_replyTo and returns that result plus one.
LRESULT ReplyingProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Sends back to the sender's thread while the sender is waiting.
  if (Msg == WM_USER + 60) return SendMessageW(g_replyTo, WM_USER + 50, wParam, 0) + 1;
  return DefWindowProcW(Wnd, Msg, wParam, lParam);
}

TEST_F(MessagesTest, SendersAnswerSendsToThemWhileTheyWait) {
  const std::u16string replying = u"ZtMsgTestReplying";
  WNDCLASSW wc{};
  wc.lpfnWndProc = &ReplyingProc;
  wc.hInstance = kInst;
  wc.lpszClassName = replying.c_str();
  ASSERT_NE(RegisterClassW(&wc), 0);
  g_replyTo = Make();
  {
    WindowThread other(replying);
    // The test thread is blocked in this send and must still answer the nested one, or both
    // threads would wait forever. The nested send gives 5 * 2 + 1000 = 1010, and the replying
    // procedure adds 1.
    EXPECT_EQ(SendMessageW(other.Wnd(), WM_USER + 60, 5, 0), 1011);
  }
  EXPECT_TRUE(UnregisterClassW(replying.c_str(), kInst));
}

TEST_F(MessagesTest, WaitMessageWakesForAnotherThreadsPost) {
  HWND a = Make();
  MSG m;
  PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // nothing is new now
  // The post may land before or after the wait starts. Either way it is new since the peek above,
  // so WaitMessage returns.
  std::thread poster([a] { PostMessageW(a, WM_USER + 7, 0, 0); });
  EXPECT_TRUE(WaitMessage());
  poster.join();
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 7);
}

TEST_F(MessagesTest, WaitMessageWakesWhenAWindowTimerFallsDue) {
  HWND a = Make();
  ASSERT_NE(SetTimer(a, 1, 50, nullptr), 0u);
  MSG m;
  // Nothing is due while the manual clock stands still; the stepper thread's advance of 50 ms is
  // what makes the timer ready.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  std::thread stepper([] { Clock::AdvanceMs(50); });
  EXPECT_TRUE(WaitMessage());
  stepper.join();
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 1u);
  KillTimer(a, 1);
}

TEST_F(MessagesTest, AThreadsWindowsGoWithIt) {
  HWND h;
  {
    // Passing false skips the thread's own DestroyWindow, so the window can disappear only through
    // the thread's end.
    WindowThread other(kClass, false);
    h = other.Wnd();
    EXPECT_TRUE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(h)) << "only its own thread may destroy it";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
  // A send to a handle that is gone returns 0, whereas a live window of this class would return at
  // least 2 for wParam 1.
  EXPECT_EQ(SendMessageW(h, WM_USER + 50, 1, 0), 0);
}

}  // namespace
