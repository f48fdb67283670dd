// Start-up pieces: the write-once cell, the big-stack context thread and the
// fatal stop.
#include "fatal.hpp"
#include "stack_thread.hpp"
#include "write_once.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(WriteOnce, FirstFillStaysAndLaterFillsAreDiscarded) {
  // Static, like APP_HANDLE: the cell never frees its value.
  static velmoor::WriteOnce<std::string> cell;
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_TRUE(cell.fill("first"));
  const std::string* stored = cell.get();
  ASSERT_NE(stored, nullptr);
  EXPECT_FALSE(cell.fill("second"));
  EXPECT_EQ(cell.get(), stored);
  EXPECT_EQ(*cell.get(), "first");
}

TEST(WriteOnce, ReadersOnOtherThreadsSeeNothingOrTheWholeValue) {
  static velmoor::WriteOnce<std::vector<int>> cell;
  std::atomic<bool> go{false};
  std::atomic<int> torn{0}, seen{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([&] {
      while (!go.load()) {
      }
      for (int i = 0; i < 200000; ++i)
        if (const auto* v = cell.get()) {
          if (v->size() != 1000 || (*v)[999] != 999) ++torn;
          ++seen;
          break;
        }
    });
  std::vector<int> value(1000);
  for (int i = 0; i < 1000; ++i) value[static_cast<std::size_t>(i)] = i;
  go = true;
  std::vector<std::thread> writers;
  std::atomic<int> wins{0};
  for (int w = 0; w < 3; ++w) writers.emplace_back([&] { wins += cell.fill(value) ? 1 : 0; });
  for (auto& t : writers) t.join();
  for (auto& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(wins.load(), 1);
  ASSERT_NE(cell.get(), nullptr);
  // Whichever writer won, the value never changes afterwards.
  const auto* winner = cell.get();
  EXPECT_FALSE(cell.fill(value));
  EXPECT_EQ(cell.get(), winner);
}

TEST(StackThread, RunsWithAnEightMebibyteStackAndItsNameAndIsJoined) {
  std::size_t stack = 0;
  char name[16] = {};
  bool other_thread = false;
  const auto caller = pthread_self();
  ASSERT_TRUE(velmoor::run_on_stack_thread(velmoor::context_stack_bytes, "ctx-create", [&] {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
    other_thread = !pthread_equal(pthread_self(), caller);
  }));
  // Read after the call returned: the thread has ended and its writes are ours.
  EXPECT_EQ(velmoor::context_stack_bytes, 8u * 1024 * 1024);
  EXPECT_EQ(stack, velmoor::context_stack_bytes);
  EXPECT_STREQ(name, "ctx-create");
  EXPECT_TRUE(other_thread);
}

TEST(StackThread, UsesTheBigStackForReal) {
  // 6 MiB of locals would overflow a default-sized secondary thread under ASan.
  bool done = false;
  ASSERT_TRUE(velmoor::run_on_stack_thread(velmoor::context_stack_bytes, "ctx-create", [&] {
    volatile char big[6 * 1024 * 1024];
    big[0] = 1;
    big[sizeof big - 1] = 2;
    done = big[0] + big[sizeof big - 1] == 3;
  }));
  EXPECT_TRUE(done);
}

TEST(StackThread, RefusesAStackItCannotHave) {
  bool ran = false;
  // Below PTHREAD_STACK_MIN: the attribute is refused and nothing runs.
  EXPECT_FALSE(velmoor::run_on_stack_thread(1, "ctx-create", [&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(StackThread, AnEscapingExceptionEndsTheThreadNotTheProcess) {
  EXPECT_TRUE(velmoor::run_on_stack_thread(velmoor::context_stack_bytes, "ctx-create", [] { throw 1; }));
}

using FatalDeathTest = ::testing::Test;

TEST_F(FatalDeathTest, WritesOneLineAndExitsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(velmoor::fatal("the generated application context failed during its creation"),
              ::testing::ExitedWithCode(101), "^the generated application context failed during its creation\n$");
}

}  // namespace
