// Starts a program and reports, as one JSON line on stdout, when the first frame
// showing the board reached the screen (enough pixels of the board's cell colour)
// and the peak RSS and PSS summed over the program's process tree until `settle`
// after that frame.
//
// Usage: startup-probe [--colour RRGGBB] [--min-pixels N] [--settle-ms MS]
//                      [--timeout-ms MS] [--poll-ms MS] -- PROGRAM [ARGS...]
#include "child_process.hpp"
#include "process_memory.hpp"
#include "screen_watch.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
  std::uint32_t colour = 0x3f3f46;  // an empty cell of the standalone board
  std::size_t min_pixels = 2000;
  int settle_ms = 3000;
  int timeout_ms = 60000;
  int poll_ms = 20;
  std::vector<std::string> program;
};

Options parse(int argc, char** argv) {
  Options o;
  int i = 1;
  auto value = [&](const char* name) {
    if (i + 1 >= argc) throw std::runtime_error(std::string(name) + " needs a value");
    return std::string(argv[++i]);
  };
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      for (++i; i < argc; ++i) o.program.emplace_back(argv[i]);
      break;
    }
    if (arg == "--colour")
      o.colour = static_cast<std::uint32_t>(std::stoul(value("--colour"), nullptr, 16));
    else if (arg == "--min-pixels")
      o.min_pixels = std::stoul(value("--min-pixels"));
    else if (arg == "--settle-ms")
      o.settle_ms = std::stoi(value("--settle-ms"));
    else if (arg == "--timeout-ms")
      o.timeout_ms = std::stoi(value("--timeout-ms"));
    else if (arg == "--poll-ms")
      o.poll_ms = std::stoi(value("--poll-ms"));
    else
      throw std::runtime_error("unknown argument: " + arg);
  }
  if (o.program.empty()) throw std::runtime_error("no program given after --");
  return o;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parse(argc, argv);
    bench::ScreenWatch screen;
    if (screen.count_pixels(o.colour) >= o.min_pixels)
      throw std::runtime_error("the screen already shows the colour before the start");

    const auto t0 = std::chrono::steady_clock::now();
    bench::ChildProcess child(o.program);
    double first_paint_ms = -1;
    bench::TreeMemory peak;
    auto last_memory = t0 - std::chrono::hours(1);
    while (true) {
      if (child.exited()) throw std::runtime_error("the program ended before its window was painted");
      const auto now = std::chrono::steady_clock::now();
      // Memory every 50 ms: reading smaps_rollup is not free and would slow the start.
      if (now - last_memory >= std::chrono::milliseconds(50)) {
        const auto m = bench::tree_memory(child.pid());
        peak.rss_kib = std::max(peak.rss_kib, m.rss_kib);
        peak.pss_kib = std::max(peak.pss_kib, m.pss_kib);
        peak.processes = std::max(peak.processes, m.processes);
        last_memory = now;
      }
      const double elapsed = ms_since(t0);
      if (first_paint_ms < 0 && screen.count_pixels(o.colour) >= o.min_pixels) first_paint_ms = elapsed;
      if (first_paint_ms >= 0 && elapsed >= first_paint_ms + o.settle_ms) break;
      if (first_paint_ms < 0 && elapsed > o.timeout_ms) throw std::runtime_error("no painted board before the timeout");
      std::this_thread::sleep_for(std::chrono::milliseconds(o.poll_ms));
    }
    child.stop();
    std::printf("{\"first_paint_ms\": %.1f, \"peak_rss_kib\": %llu, \"peak_pss_kib\": %llu, \"processes\": %zu}\n",
                first_paint_ms, static_cast<unsigned long long>(peak.rss_kib),
                static_cast<unsigned long long>(peak.pss_kib), peak.processes);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup-probe: %s\n", e.what());
    return 1;
  }
}
