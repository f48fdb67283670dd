// The Windows build's brotli decoder on the page's real asset table, as asset-pack packed
// it on the Linux side: under wine every entry is served as the exact bytes of the file it
// was packed from, and damaged streams or wrong sizes are refused as on Linux.
#include <shell/assets.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmoor {
const shell::AssetTable& embedded_assets();
}

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) ++failures;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main() {
  const shell::AssetTable& table = velmoor::embedded_assets();
  // The page's folder, through wine's drive for the Unix root.
  const std::filesystem::path dist = VELMOOR_DIST_DIR;
  check(!table.entries.empty(), "the asset table has entries");

  const shell::Asset* largest = nullptr;
  for (const shell::Asset& asset : table.entries) {
    std::filesystem::path file = dist / std::filesystem::path(std::string(asset.path.substr(1)));
    std::vector<std::uint8_t> expected = read_file(file);
    auto served = shell::serve(table, asset.path);
    check(served && !expected.empty() && served->body == expected,
          std::string(asset.path) + " (" + std::to_string(asset.size) + " bytes) decodes to its file");
    if (!largest || asset.size > largest->size) largest = &asset;
  }
  if (!largest) return 1;

  struct Damage {
    const char* what;
    std::span<const std::uint8_t> stored;
    std::size_t size;
  };
  const std::span<const std::uint8_t> whole = largest->stored;
  const Damage cases[] = {
      {"a truncated stream", whole.first(whole.size() / 2), largest->size},
      {"a stream missing its last byte", whole.first(whole.size() - 1), largest->size},
      {"a recorded size one short", whole, largest->size - 1},
      {"a recorded size one long", whole, largest->size + 1},
      {"an empty stream", whole.first(0), largest->size},
  };
  for (const Damage& d : cases)
    check(!shell::brotli_decompress(d.stored, d.size).has_value(), std::string(d.what) + " is refused");

  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
