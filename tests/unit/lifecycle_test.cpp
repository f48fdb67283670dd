// The application's lifecycle rules that need no toolkit: when a crashed page is
// loaded again.
#include "reload_backoff.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using shell::ReloadBackoff;

// ---- reloading a crashed page

struct Crashes {
  const char* name;
  std::vector<double> at_seconds;
  std::vector<std::optional<long>> delays_ms;  // nothing: given up
};

TEST(ReloadBackoff, WaitsLongerAfterEachCrashAndGivesUpWhenTheyKeepComing) {
  const Crashes cases[] = {
      {"a crash loop while loading", {0, 0.1, 1.3, 3.5, 3.6}, {0, 1000, 2000, std::nullopt, std::nullopt}},
      {"crashes a minute apart are each the first", {0, 60, 120, 180, 240}, {0, 0, 0, 0, 0}},
      {"old crashes leave the window", {0, 30, 59, 89, 100, 110}, {0, 1000, 2000, 2000, 2000, std::nullopt}},
      {"giving up is final", {0, 1, 2, 3, 1000}, {0, 1000, 2000, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReloadBackoff backoff;
    const auto start = ReloadBackoff::Clock::time_point{} + 1h;
    for (std::size_t i = 0; i < c.at_seconds.size(); ++i) {
      const auto now = start + std::chrono::duration_cast<ReloadBackoff::Clock::duration>(
                                   std::chrono::duration<double>(c.at_seconds[i]));
      const auto delay = backoff.on_crash(now);
      ASSERT_EQ(delay.has_value(), c.delays_ms[i].has_value()) << "crash " << i;
      if (delay) {
        EXPECT_EQ(delay->count(), *c.delays_ms[i]) << "crash " << i;
      }
      EXPECT_EQ(backoff.given_up(), !delay.has_value());
    }
  }
}

TEST(ReloadBackoff, SaysWhyItGaveUp) {
  EXPECT_EQ(ReloadBackoff().reason(), "the web process ended 4 times within 60 s");
  EXPECT_EQ(ReloadBackoff({.max_reloads = 1, .window = 10s}).reason(), "the web process ended 2 times within 10 s");
}

}  // namespace
