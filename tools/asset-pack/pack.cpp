#include "pack.hpp"

#include <shell/assets.hpp>

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>

namespace asset_pack {

namespace fs = std::filesystem;

std::string cpp_string_literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {  // '?' avoids trigraph look-alikes
      out += static_cast<char>(c);
    } else {
      // Always three octal digits: a following digit can never join the escape.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  out += '"';
  return out;
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& bytes) {
  std::unique_ptr<BrotliEncoderState, decltype(&BrotliEncoderDestroyInstance)> enc(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), &BrotliEncoderDestroyInstance);
  if (!enc) throw PackError("brotli: cannot create an encoder");
  BrotliEncoderSetParameter(enc.get(), BROTLI_PARAM_QUALITY, 11);
  BrotliEncoderSetParameter(enc.get(), BROTLI_PARAM_LGWIN, 22);
  BrotliEncoderSetParameter(enc.get(), BROTLI_PARAM_SIZE_HINT, static_cast<std::uint32_t>(bytes.size()));

  std::vector<std::uint8_t> out;
  std::size_t avail_in = bytes.size();
  const std::uint8_t* next_in = bytes.data();
  while (true) {
    std::uint8_t buf[1 << 16];
    std::size_t avail_out = sizeof buf;
    std::uint8_t* next_out = buf;
    if (!BrotliEncoderCompressStream(enc.get(), BROTLI_OPERATION_FINISH, &avail_in, &next_in, &avail_out, &next_out,
                                     nullptr))
      throw PackError("brotli: compression failed");
    out.insert(out.end(), buf, next_out);
    if (BrotliEncoderIsFinished(enc.get())) break;
  }
  return out;
}

std::string csp_sha256(const std::vector<std::uint8_t>& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), md, &md_len, EVP_sha256(), nullptr))
    throw PackError("sha256: digest failed");
  unsigned char b64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  int n = EVP_EncodeBlock(b64, md, static_cast<int>(md_len));
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::vector<std::uint8_t> read_file(const fs::path& path, const std::string& key) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw PackError("cannot read " + key.substr(1) + ": " + std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[1 << 16];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, file.get())) bytes.insert(bytes.end(), buf, buf + n);
  if (std::ferror(file.get())) throw PackError("cannot read " + key.substr(1) + ": " + std::strerror(errno));
  return bytes;
}

bool is_script(std::string_view content_type) { return content_type == "text/javascript"; }

}  // namespace

std::vector<PackedFile> pack_folder(const fs::path& folder) {
  fs::path dist = fs::absolute(folder).lexically_normal();
  if (!dist.has_filename()) dist = dist.parent_path();  // "dist/" names the same folder as "dist"
  std::error_code ec;
  if (!fs::is_directory(dist, ec)) throw PackError("page folder " + dist.string() + " does not exist: build the page first");
  std::vector<PackedFile> files;
  // Links to folders are not followed (a link back up would never end); every
  // other entry must be a regular file, or the table would silently lack it.
  for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Lexically: a link must keep its own name, not the name of its target.
    const std::string key = "/" + it->path().lexically_relative(dist).generic_string();
    const std::string name = key.substr(1);
    if (it->is_symlink() && it->is_directory())
      throw PackError(name + " links to a folder: symbolic links to folders are not packed");
    if (it->is_directory()) continue;
    if (it->is_symlink() && !fs::exists(it->path()))
      throw PackError(name + " is a dangling symbolic link");
    if (!it->is_regular_file()) throw PackError(name + " is not a regular file");
    PackedFile f;
    f.key = key;
    std::vector<std::uint8_t> bytes = read_file(it->path(), key);
    f.size = bytes.size();
    f.content_type = std::string(shell::content_type_for(f.key, bytes));
    if (is_script(f.content_type)) f.script_hash = csp_sha256(bytes);
    f.stored = compress(bytes);
    files.push_back(std::move(f));
  }
  if (ec) throw PackError("cannot list " + dist.string() + ": " + ec.message());
  if (files.empty()) throw PackError("page folder " + dist.string() + " holds no files: build the page first");
  // The shell answers every unknown path with the page document: without it the
  // window would stay blank, and only at run time.
  if (std::none_of(files.begin(), files.end(), [](const PackedFile& f) { return f.key == "/index.html"; }))
    throw PackError("page folder " + dist.string() + " has no index.html, the page document");
  std::sort(files.begin(), files.end(), [](const PackedFile& a, const PackedFile& b) { return a.key < b.key; });
  return files;
}

std::string generate_source(const std::vector<PackedFile>& files, std::string_view ns) {
  std::ostringstream out;
  out << "// Generated by asset-pack from the page's built files. Do not edit.\n"
         "#include <shell/assets.hpp>\n\n"
         "#include <cstdint>\n\n"
         "namespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "const std::uint8_t stored_" << i << "[] = {";
    const auto& s = files[i].stored;
    for (std::size_t j = 0; j < s.size(); ++j) {
      if (j % 20 == 0) out << "\n   ";
      out << ' ' << static_cast<unsigned>(s[j]) << ',';
    }
    out << "\n};\n\n";
  }
  out << "const shell::Asset entries[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& f = files[i];
    out << "    {" << cpp_string_literal(f.key) << ", stored_" << i << ", " << f.size << "u, "
        << cpp_string_literal(f.content_type) << ", " << cpp_string_literal(f.script_hash) << "},\n";
  }
  out << "};\n\n"
         "}  // namespace\n\n"
      << "namespace " << ns << " {\n\n"
      << "const shell::AssetTable& embedded_assets() {\n"
         "  // The page has no inline scripts: the map of their digests is empty.\n"
         "  static const shell::AssetTable table{entries, {}};\n"
         "  return table;\n"
         "}\n\n"
      << "}  // namespace " << ns << "\n";
  return out.str();
}

}  // namespace asset_pack
