// Serving the page from the asset table: path resolution, decompression and
// content types, on a small table and on the real compiled-in one.
#include <shell/assets.hpp>

#include "embedded_assets.hpp"
#include "pack.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }
std::string text_of(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// A table built the way the packer builds the real one.
class SmallTable {
 public:
  using Files = std::vector<std::pair<std::string, std::string>>;
  explicit SmallTable(Files files) {
    std::sort(files.begin(), files.end());
    for (auto& [path, body] : files) {
      paths_.push_back(path);
      stored_.push_back(asset_pack::compress(bytes_of(body)));
      types_.push_back(std::string(shell::content_type_for(path, bytes_of(body))));
      entries_.push_back({paths_.back(), stored_.back(), body.size(), types_.back(), {}});
    }
    table_.entries = entries_;
  }
  const shell::AssetTable& get() const { return table_; }

 private:
  std::deque<std::string> paths_, types_;  // stable addresses for the views
  std::deque<std::vector<std::uint8_t>> stored_;
  std::vector<shell::Asset> entries_;
  shell::AssetTable table_;
};

const char* const kDocument = "<!doctype html><html><body><div id=\"app\"></div></body></html>";

TEST(AssetRequest, ResolvesPathsAsTheRequestRulesSay) {
  SmallTable table(SmallTable::Files{{"/index.html", kDocument},
                    {"/assets/app.js", "export const x = 1;"},
                    {"/about.html", "<!doctype html><p>about</p>"},
                    {"/docs/index.html", "<!doctype html><p>docs</p>"},
                    {"/a b.css", "p{}"},
                    {"/%41.txt", "literal percent"}});
  struct Case {
    const char* request;
    const char* expected_path;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/index", "/index.html"},                    // through ".html"
      {"/assets/app.js", "/assets/app.js"},
      {"/assets/app.js/", "/assets/app.js"},        // one trailing "/" removed
      {"/assets/app.js//", "/index.html"},          // only one
      {"/assets/missing.js", "/index.html"},        // unknown script: the document
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},                // through "/index.html"
      {"/docs/", "/docs/index.html"},
      {"/a%20b.css", "/a b.css"},                   // percent-decoding
      {"/assets/%61pp.js", "/assets/app.js"},
      {"/%2541.txt", "/%41.txt"},                   // decoded once only
      {"/assets/app.js%2F", "/index.html"},         // an escaped "/" is not the trailing one
      {"/100%", "/index.html"},                     // stray "%" stays as it is
      {"/../index.html", "/index.html"},
      {"/assets/../../etc/passwd", "/index.html"},  // climbing out is just an unknown path
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
      {"/assets/%2e%2e/about.html", "/index.html"},
  };
  for (const auto& c : cases) {
    const shell::Asset* a = shell::resolve(table.get(), c.request);
    ASSERT_NE(a, nullptr) << c.request;
    EXPECT_EQ(a->path, c.expected_path) << c.request;
  }
}

TEST(AssetRequest, ServesDecompressedBytesWithTheirType) {
  SmallTable table(SmallTable::Files{{"/index.html", kDocument}, {"/assets/app.js", "export const x = 1;"}});
  auto script = shell::serve(table.get(), "/assets/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(text_of(script->body), "export const x = 1;");
  EXPECT_EQ(script->content_type, "text/javascript");

  auto fallback = shell::serve(table.get(), "/assets/nope.js");
  ASSERT_TRUE(fallback);
  EXPECT_EQ(text_of(fallback->body), kDocument);
  EXPECT_EQ(fallback->content_type, "text/html");
}

TEST(AssetRequest, TableWithoutDocumentLeavesUnknownPathsUnanswered) {
  SmallTable table(SmallTable::Files{{"/assets/app.js", "x"}});
  EXPECT_EQ(shell::serve(table.get(), "/nothing"), std::nullopt);
  EXPECT_TRUE(shell::serve(table.get(), "/assets/app.js"));
}

TEST(AssetRequest, CorruptOrMissizedStreamIsRefused) {
  auto stream = asset_pack::compress(bytes_of("hello world"));
  EXPECT_TRUE(shell::brotli_decompress(stream, 11));
  EXPECT_FALSE(shell::brotli_decompress(stream, 10));
  EXPECT_FALSE(shell::brotli_decompress(stream, 12));
  stream.resize(stream.size() / 2);
  EXPECT_FALSE(shell::brotli_decompress(stream, 11));
}

TEST(ContentType, FromBytesFirstThenExtension) {
  const std::string png("\x89PNG\r\n\x1A\n....", 12);
  struct Case {
    const char* path;
    std::string body;
    const char* type;
  } cases[] = {
      {"/index.html", "<!doctype html><html></html>", "text/html"},
      {"/page", "  <!DOCTYPE HTML>", "text/html"},                 // by bytes, no extension
      {"/x.html", "plain words", "text/html"},                    // by extension
      {"/a.js", "export {}", "text/javascript"},
      {"/a.mjs", "export {}", "text/javascript"},
      {"/s.css", "p{}", "text/css"},
      {"/i.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
      {"/i.svg", "<?xml version=\"1.0\"?>\n<svg/>", "image/svg+xml"},
      {"/icon", "<svg></svg>", "image/svg+xml"},
      {"/img.png", png, "image/png"},
      {"/img.bin", png, "image/png"},                             // bytes win over the extension
      {"/data.json", "{\"a\":1}", "application/json"},
      {"/data.JSON", "{}", "application/json"},
      {"/x.unknown", "???", "application/octet-stream"},
      {"/noext", "just text", "application/octet-stream"},
      {"/dir.v2/file", "x", "application/octet-stream"},          // a dot in a folder name is no extension
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::content_type_for(c.path, bytes_of(c.body)), c.type) << c.path << " " << c.body;
}

TEST(PercentDecode, DecodesValidEscapesOnly) {
  EXPECT_EQ(shell::percent_decode("a%20b%2Fc%2fd"), "a b/c/d");
  EXPECT_EQ(shell::percent_decode("%"), "%");
  EXPECT_EQ(shell::percent_decode("%4"), "%4");
  EXPECT_EQ(shell::percent_decode("%zz%41"), "%zzA");
  EXPECT_EQ(shell::percent_decode("%00").size(), 1u);
}

// The sliding-window size that a brotli stream's header announces (RFC 7932, 9.1).
int window_bits(std::span<const std::uint8_t> s) {
  if (s.empty()) return -1;
  unsigned bits = s[0] | (s.size() > 1 ? s[1] << 8 : 0);
  if ((bits & 1) == 0) return 16;
  unsigned n = (bits >> 1) & 7;
  if (n) return 17 + static_cast<int>(n);
  unsigned m = (bits >> 4) & 7;
  return m ? 8 + static_cast<int>(m) : 17;
}

TEST(EmbeddedAssets, EveryEntryIsAWholeStreamOfItsRecordedSize) {
  const shell::AssetTable& table = velmoor::embedded_assets();
  ASSERT_FALSE(table.entries.empty());
  ASSERT_NE(table.find("/index.html"), nullptr);
  EXPECT_TRUE(table.inline_scripts.empty());
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    const shell::Asset& a = table.entries[i];
    SCOPED_TRACE(std::string(a.path));
    EXPECT_TRUE(a.path.starts_with('/'));
    if (i > 0) {
      EXPECT_LT(table.entries[i - 1].path, a.path);  // lookup relies on the order
    }
    EXPECT_EQ(window_bits(a.stored), 22);
    auto body = shell::brotli_decompress(a.stored, a.size);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size(), a.size);
    EXPECT_EQ(a.content_type, shell::content_type_for(a.path, *body));
    if (a.content_type == "text/javascript") {
      EXPECT_TRUE(a.script_hash.starts_with("'sha256-") && a.script_hash.ends_with("='")) << a.script_hash;
      EXPECT_EQ(a.script_hash.size(), 53u);  // two quotes, "sha256-" and 44 base64 characters
    } else {
      EXPECT_TRUE(a.script_hash.empty());
    }
  }
  auto doc = shell::serve(table, "/");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->content_type, "text/html");
}

}  // namespace
