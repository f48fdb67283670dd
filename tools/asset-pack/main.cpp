// asset-pack --dist DIR --out FILE [--namespace NS]
// Writes FILE only when its content changes, so an unchanged page costs no rebuild.
#include "pack.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

// Reads the flags, packs the folder and builds the whole C++ source in memory before touching the
// output file. Exit status is 2 for missing flags, 1 for a caught exception, 0 otherwise.
int main(int argc, char** argv) {
  std::string dist, out, ns = "velmoor";
  // Needs a value after each flag: with argc 4, only i = 1 is visited.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--dist") dist = argv[i + 1];
    else if (flag == "--out") out = argv[i + 1];
    else if (flag == "--namespace") ns = argv[i + 1];
  }
  if (dist.empty() || out.empty()) {
    std::fprintf(stderr, "usage: asset-pack --dist DIR --out FILE [--namespace NS]\n");
    return 2;
  }
  try {
    std::string source = asset_pack::generate_source(asset_pack::pack_folder(dist), ns);
    // A missing file reads as empty, which never equals the generated source, so it gets written.
    std::ifstream old(out, std::ios::binary);
    std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (previous == source) return 0;
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << source;
    if (!file.flush()) throw asset_pack::PackError("cannot write " + out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset-pack: %s\n", e.what());
    return 1;
  }
  return 0;
}
