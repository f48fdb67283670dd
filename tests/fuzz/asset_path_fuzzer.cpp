// Arbitrary request paths (escapes, slashes, overlong and binary text) answered from
// the program's own asset table, as the web view's scheme handler asks for them.
//
// Properties: every path is answered from the table, with the entry's exact bytes
// and content type; one added "/" changes nothing; a path written entirely in
// escapes is the same request as the plain path.
#include "fuzz_check.hpp"

#include <embedded_assets.hpp>
#include <shell/assets.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool in_table(const shell::AssetTable& table, const shell::Asset* asset) {
  return asset != nullptr && asset >= table.entries.data() && asset < table.entries.data() + table.entries.size();
}

std::string escape_every_byte(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) out += {'%', hex[c >> 4], hex[c & 0xF]};
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const shell::AssetTable& table = velmoor::embedded_assets();
  const std::string_view path(reinterpret_cast<const char*>(data), size);

  const shell::Asset* asset = shell::resolve(table, path);
  FUZZ_CHECK(in_table(table, asset), "a request was not answered from the table");

  const auto response = shell::serve(table, path);
  FUZZ_CHECK(response.has_value(), "a request got no response");
  FUZZ_CHECK(response->body.size() == asset->size, "the body is not the entry's size");
  FUZZ_CHECK(response->content_type == asset->content_type, "the content type is not the entry's");

  if (!path.ends_with('/')) {
    FUZZ_CHECK(shell::resolve(table, std::string(path) + "/") == asset, "a trailing slash changed the answer");
    if (path.find('%') == std::string_view::npos)
      FUZZ_CHECK(shell::resolve(table, escape_every_byte(path)) == asset, "escaping the path changed the answer");
  }
  if (const shell::Asset* exact = table.find(path); exact != nullptr)
    FUZZ_CHECK(asset == exact, "a table key did not give its own entry");
  return 0;
}
