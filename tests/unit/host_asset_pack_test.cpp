// The packer's output: script digests, C++ spelling of paths, and its refusals.
#include "pack.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(AssetPack, ScriptDigestInContentSecurityPolicyForm) {
  // SHA-256 of "abc" (FIPS 180-2 test vector), in base64.
  EXPECT_EQ(asset_pack::csp_sha256({'a', 'b', 'c'}), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

TEST(AssetPack, PathLiteralsSpellEveryByte) {
  EXPECT_EQ(asset_pack::cpp_string_literal("/assets/index-DLbQHYkf.js"), "\"/assets/index-DLbQHYkf.js\"");
  EXPECT_EQ(asset_pack::cpp_string_literal("/a\"b\\c"), "\"/a\\\"b\\\\c\"");
  // Octal escapes are always three digits, so a digit after one cannot join it.
  EXPECT_EQ(asset_pack::cpp_string_literal("\n1"), "\"\\0121\"");
  EXPECT_EQ(asset_pack::cpp_string_literal("?" "?="), "\"\\077\\077=\"");
  EXPECT_EQ(asset_pack::cpp_string_literal("\xC3\xA9"), "\"\\303\\251\"");
}

class PackFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("asset-pack-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& rel, const std::string& body) {
    fs::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel, std::ios::binary) << body;
  }
  fs::path dir_;
};

TEST_F(PackFolder, RefusesAMissingOrEmptyFolder) {
  EXPECT_THROW(
      {
        try {
          asset_pack::pack_folder(dir_ / "nope");
        } catch (const asset_pack::PackError& e) {
          EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos) << e.what();
          throw;
        }
      },
      asset_pack::PackError);
  fs::create_directories(dir_ / "empty" / "sub");
  EXPECT_THROW(
      {
        try {
          asset_pack::pack_folder(dir_ / "empty");
        } catch (const asset_pack::PackError& e) {
          EXPECT_NE(std::string(e.what()).find("holds no files"), std::string::npos) << e.what();
          throw;
        }
      },
      asset_pack::PackError);
}

TEST_F(PackFolder, KeysTypesAndDigests) {
  write("index.html", "<!doctype html><title>t</title>");
  write("assets/a b.js", "export {}");
  write("assets/style.css", "p{}");
  auto files = asset_pack::pack_folder(dir_);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].key, "/assets/a b.js");
  EXPECT_EQ(files[0].content_type, "text/javascript");
  EXPECT_FALSE(files[0].script_hash.empty());
  EXPECT_EQ(files[1].key, "/assets/style.css");
  EXPECT_TRUE(files[1].script_hash.empty());
  EXPECT_EQ(files[2].key, "/index.html");
  EXPECT_EQ(files[2].size, 31u);
  // The same folder named with a trailing "/" gives the same keys.
  auto again = asset_pack::pack_folder(dir_.string() + "/");
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[2].key, "/index.html");
  std::string source = asset_pack::generate_source(files, "ns");
  EXPECT_NE(source.find("\"/assets/a b.js\""), std::string::npos);
  EXPECT_NE(source.find("namespace ns {"), std::string::npos);
}

}  // namespace
