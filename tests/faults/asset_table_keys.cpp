// Prints the keys and sizes of a generated asset table, one entry per line, the key
// in hex so that any byte survives: "<hex key> <size>".
#include <shell/assets.hpp>

#include <cstdio>

namespace velmoor {
const shell::AssetTable& embedded_assets();
}

int main() {
  for (const shell::Asset& a : velmoor::embedded_assets().entries) {
    for (unsigned char c : a.path) std::printf("%02x", c);
    std::printf(" %zu\n", a.size);
  }
  return 0;
}
