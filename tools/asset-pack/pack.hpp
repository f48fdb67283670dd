#pragma once
// Packs a folder of page files into a C++ source holding the asset table.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace asset_pack {

struct PackError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PackedFile {
  std::string key;  // "/assets/x.js"
  std::vector<std::uint8_t> stored;
  std::size_t size = 0;
  std::string content_type;
  std::string script_hash;  // empty unless a script
};

// A C++ string literal (quotes included) that spells `text` byte for byte.
std::string cpp_string_literal(std::string_view text);

// Brotli at quality 11 with a 2^22 window, as one complete stream.
std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& bytes);

// "'sha256-<base64>'": how a content security policy names a script.
std::string csp_sha256(const std::vector<std::uint8_t>& bytes);

// Every file under `folder`, sorted by key. Throws PackError with a clear message
// when the folder is missing or empty, lacks the page document "index.html", or
// holds an entry that is not a readable regular file (a dangling link, a pipe, a
// link to a folder).
std::vector<PackedFile> pack_folder(const std::filesystem::path& folder);

// The generated source: defines `<ns>::embedded_assets()`.
std::string generate_source(const std::vector<PackedFile>& files, std::string_view ns);

}  // namespace asset_pack
