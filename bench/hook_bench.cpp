// The mouse hook procedure's cost per event: a non-matching event (a move, and a
// press of the other side button) and a matching press, which emits to the
// application. Also prints how many allocations the non-matching path made.
#include "allocation_counter.hpp"
#include "app_handle_cell.hpp"
#include "hook/hook_button.hpp"
#include "hook/mouse_hook_proc.hpp"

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

MSLLHOOKSTRUCT record_for(std::uint16_t side_button) {
  MSLLHOOKSTRUCT record{};
  record.pt = {640, 400};
  record.mouseData = static_cast<DWORD>(side_button) << 16;
  record.time = 1000;
  return record;
}

LRESULT call_hook(WPARAM message, const MSLLHOOKSTRUCT& record) {
  return velmoor::mouse_hook_proc(0, message, reinterpret_cast<LPARAM>(&record));
}

// The floor: what passing an event on costs without looking at it.
void BM_pass_on_only(benchmark::State& state) {
  auto record = record_for(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(CallNextHookEx(nullptr, 0, WM_MOUSEMOVE, reinterpret_cast<LPARAM>(&record)));
  }
}

void BM_non_matching_move(benchmark::State& state) {
  auto record = record_for(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(call_hook(WM_MOUSEMOVE, record));
  }
}

void BM_non_matching_press(benchmark::State& state) {
  auto record = record_for(XBUTTON2);  // the watched button is XBUTTON1
  for (auto _ : state) {
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(call_hook(WM_XBUTTONDOWN, record));
  }
}

void BM_matching_press(benchmark::State& state) {
  auto record = record_for(XBUTTON1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(call_hook(WM_XBUTTONDOWN, record));
  }
}

BENCHMARK(BM_pass_on_only);
BENCHMARK(BM_non_matching_move);
BENCHMARK(BM_non_matching_press);
BENCHMARK(BM_matching_press);

// Allocations over `events` calls of each non-matching kind, counted outside any timing.
std::size_t non_matching_allocations(int events) {
  const auto move = record_for(0);
  const auto other_press = record_for(XBUTTON2);
  const auto other_release = record_for(XBUTTON1);
  const std::size_t before = bench::allocations();
  for (int i = 0; i < events; ++i) {
    benchmark::DoNotOptimize(call_hook(WM_MOUSEMOVE, move));
    benchmark::DoNotOptimize(call_hook(WM_XBUTTONDOWN, other_press));
    benchmark::DoNotOptimize(call_hook(WM_XBUTTONUP, other_release));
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
  velmoor::HOOK_BUTTON.store(XBUTTON1, std::memory_order_relaxed);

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
