// The GUI thread is the one that started the modules; the debug checks of
// the [gui] entry points rest on it.
#include "runtime/gui_thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(GuiThread, IsTheThreadThatStartedTheModules) {
  EXPECT_TRUE(IsGuiThread()) << "the test program starts the modules on this thread";
  bool other = true;
  std::thread([&] { other = IsGuiThread(); }).join();
  EXPECT_FALSE(other);
}

}  // namespace
