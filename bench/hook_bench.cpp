// The side-button path's cost per event, as the X11 watcher runs it: a non-matching
// press (of no side button, and of the other side button) and a matching press, which
// emits to the application. Also prints how many allocations the non-matching path made.
#include "allocation_counter.hpp"
#include "app_handle_cell.hpp"
#include "hook/hook_button.hpp"
#include "hook/side_button.hpp"
#include "hook/x11_side_buttons.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// Stands in for the running application: counts emissions and queues nothing,
// so the figure is the hook's own work plus building the payload.
class CountingCore : public shell::detail::AppCore {
 public:
  bool emit(std::string_view, shell::Json payload) override {
    benchmark::DoNotOptimize(payload);
    count_.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  std::size_t count() const { return count_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::size_t> count_{0};
};

// What the X11 watcher does with each raw button press: decode it, and hand a side
// button's press to the rule.
void deliver(unsigned x_button) {
  if (const auto event = velmoor::x_side_button_event(x_button, true)) velmoor::on_side_button(*event);
}

// The floor: what handing a press on costs without looking at it.
[[gnu::noinline]] void ignore(unsigned x_button) { benchmark::DoNotOptimize(x_button); }

void BM_floor_only(benchmark::State& state) {
  unsigned button = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(button);
    ignore(button);
  }
}

void BM_non_side_press(benchmark::State& state) {
  unsigned button = 1;  // the left button
  for (auto _ : state) {
    benchmark::DoNotOptimize(button);
    deliver(button);
  }
}

void BM_non_matching_press(benchmark::State& state) {
  unsigned button = velmoor::X_FORWARD_BUTTON;  // the watched button is the back button
  for (auto _ : state) {
    benchmark::DoNotOptimize(button);
    deliver(button);
  }
}

void BM_matching_press(benchmark::State& state) {
  unsigned button = velmoor::X_BACK_BUTTON;
  for (auto _ : state) {
    benchmark::DoNotOptimize(button);
    deliver(button);
  }
}

BENCHMARK(BM_floor_only);
BENCHMARK(BM_non_side_press);
BENCHMARK(BM_non_matching_press);
BENCHMARK(BM_matching_press);

// Allocations over `events` of each non-matching kind, counted outside any timing: a
// press of no side button, a press of the other one, and a release of the watched one.
std::size_t non_matching_allocations(int events) {
  const std::size_t before = bench::allocations();
  for (int i = 0; i < events; ++i) {
    deliver(1);
    deliver(velmoor::X_FORWARD_BUTTON);
    velmoor::on_side_button({velmoor::SideButton::back, false});
  }
  return bench::allocations() - before;
}

}  // namespace

int main(int argc, char** argv) {
  auto core = std::make_shared<CountingCore>();
  if (!velmoor::APP_HANDLE.fill(shell::AppHandle(core))) {
    std::fprintf(stderr, "bench_hook: the application handle was already filled\n");
    return 1;
  }
  velmoor::HOOK_BUTTON.store(static_cast<std::uint8_t>(velmoor::SideButton::back), std::memory_order_relaxed);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::size_t allocated = non_matching_allocations(100000);
  const std::size_t emitted_before = core->count();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // On stderr, so that stdout stays the benchmark library's own output (JSON when asked).
  std::fprintf(stderr, "non_matching_allocations %zu (over 300000 events)\n", allocated);
  std::fprintf(stderr, "matching_emissions %zu\n", core->count() - emitted_before);
  return 0;
}
