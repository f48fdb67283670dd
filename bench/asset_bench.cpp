// Answering each embedded page file as the asset scheme does: resolving the request
// path and decompressing the stored stream. The baseline for each file is reading
// the same built file from disk, as a host serving a folder would.
#include "embedded_assets.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void serve_from_table(benchmark::State& state, std::string path) {
  const shell::AssetTable& table = velmoor::embedded_assets();
  for (auto _ : state) {
    auto response = shell::serve(table, path);
    if (!response) {
      state.SkipWithError(("no answer for " + path).c_str());
      break;
    }
    benchmark::DoNotOptimize(response->body.data());
  }
}

void read_from_disk(benchmark::State& state, std::string file) {
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in) {
      state.SkipWithError(("cannot read " + file).c_str());
      break;
    }
    benchmark::DoNotOptimize(body.data());
  }
}

}  // namespace

// Usage: bench_assets --dist DIR [benchmark options]
int main(int argc, char** argv) {
  std::string dist;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--dist" && i + 1 < argc)
      dist = argv[++i];
    else
      rest.push_back(argv[i]);
  }
  for (const shell::Asset& asset : velmoor::embedded_assets().entries) {
    std::string path(asset.path);
    benchmark::RegisterBenchmark(("serve:" + path).c_str(), serve_from_table, path);
    if (!dist.empty()) benchmark::RegisterBenchmark(("disk:" + path).c_str(), read_from_disk, dist + path);
    std::fprintf(stderr, "asset %s %zu %zu\n", path.c_str(), asset.stored.size(), asset.size);
  }
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
