// The opener's rules over a Launcher that records what it is handed: the URL scope
// keeps addresses from it, and a failure names what the system was handed.
#include "../../shell/src/services/https_address.hpp"
#include "../../shell/src/services/opener_plugin.hpp"

#include <shell/permissions.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::Json;

// Hands paths on as "<verb>:<path>"; every call fails with `failure` when it is set.
class RecordedLauncher final : public shell::opener::Launcher {
 public:
  std::vector<std::string>& calls;
  const std::string& failure;
  RecordedLauncher(std::vector<std::string>& calls, const std::string& failure) : calls(calls), failure(failure) {}

  shell::Expected<void> open_url(const std::string& url) override { return call(url); }
  shell::opener::Handed open_path(const std::string& path) override { return {"open:" + path, call("open:" + path)}; }
  shell::opener::Handed reveal(const std::string& path) override { return {"show:" + path, call("show:" + path)}; }

 private:
  shell::Expected<void> call(const std::string& what) {
    calls.push_back(what);
    if (!failure.empty()) return shell::Unexpected(failure);
    return {};
  }
};

TEST(OpenerRules, AnswersNameWhatTheSystemWasHanded) {
  std::vector<std::string> calls;
  std::string failure;
  // A second between calls: the pace of a user, not of a loop.
  auto now = shell::opener::Clock::time_point{};
  auto opener = shell::opener::make_plugin(std::make_unique<RecordedLauncher>(calls, failure),
                                           [&] { return now += std::chrono::seconds(1); });
  shell::PermissionSet permissions;
  permissions.set_url_scope({{"https://*"}, {}});
  const shell::Caller caller{"main", "main", shell::Origin::local};
  auto open = [&](std::string_view command, const Json& args) {
    return opener->find(command)->run(args, {caller, permissions, {}});
  };

  struct Case {
    const char* command;
    Json args;
    const char* handed;  // nothing: the launcher is not called
    const char* error;   // with the launcher failing "no handler"
  };
  const Case cases[] = {
      {"open_url", {{"url", "https://a.example/"}}, "https://a.example/", "cannot open \"https://a.example/\": no handler"},
      {"open_url", {{"url", "http://a.example/"}}, nullptr, "opening \"http://a.example/\" is refused: not an https address"},
      {"open_url", {{"url", "HTTPS://A.Example"}}, "https://a.example/", "cannot open \"https://a.example/\": no handler"},
      {"open_url", {{"url", "https://a.example/\" --x"}}, nullptr,
       "opening \"https://a.example/\" --x\" is refused: an address holds no white space, quote, back slash or control "
       "character"},
      {"open_url", {{"address", "https://a.example/"}}, nullptr,
       "invalid args `url` for command `opener.open_url`: missing required key"},
      {"open_path", {{"path", "/tmp/a b"}}, "open:/tmp/a b", "cannot open \"open:/tmp/a b\": no handler"},
      {"reveal_item_in_dir", {{"path", "/tmp/d/f"}}, "show:/tmp/d/f", "cannot open \"show:/tmp/d/f\": no handler"},
      {"reveal_item_in_dir", {{"path", 3}}, nullptr,
       "invalid args `path` for command `opener.reveal_item_in_dir`: expected a string, got an integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    for (const char* fails : {"", "no handler"}) {
      calls.clear();
      failure = fails;
      auto r = open(c.command, c.args);
      EXPECT_EQ(calls, c.handed ? std::vector<std::string>{c.handed} : std::vector<std::string>{});
      if (c.handed && failure.empty()) {
        EXPECT_TRUE(r.is_ok()) << r.error().message;
        continue;
      }
      ASSERT_FALSE(r.is_ok());
      EXPECT_EQ(r.error().message, c.error);
    }
  }
}

// What may reach the system's handler: an https address with a host, written out
// again; anything a command line could read as more than one address is refused.
TEST(HttpsAddress, IsReadStrictlyAndWrittenOutAgain) {
  struct Case {
    const char* text;
    const char* address;  // nothing: refused
    const char* why = "";
  };
  const Case cases[] = {
      {"https://ko-fi.com/kestrava", "https://ko-fi.com/kestrava"},
      {"HTTPS://Ko-Fi.COM", "https://ko-fi.com/"},
      {"https://a.example:443/p?q=1#f", "https://a.example/p?q=1#f"},
      {"https://a.example:8443?q", "https://a.example:8443/?q"},
      {"https://[::1]:8080/x", "https://[::1]:8080/x"},
      {"https://a.example/caf\xc3\xa9", "https://a.example/caf%C3%A9"},
      {"https://a.example/\xc2\xa0x", "https://a.example/%C2%A0x"},
      {"http://a.example/", nullptr, "not an https address"},
      {"https:a.example", nullptr, "not an https address"},
      {"file:///etc/passwd", nullptr, "not an https address"},
      {"https://", nullptr, "no host of ASCII letters, digits, '-' and '.'"},
      {"https:///path", nullptr, "no host of ASCII letters, digits, '-' and '.'"},
      {"https://a..example/", nullptr, "no host of ASCII letters, digits, '-' and '.'"},
      {"https://a_b.example/", nullptr, "no host of ASCII letters, digits, '-' and '.'"},
      {"https://caf\xc3\xa9.example/", nullptr, "no host of ASCII letters, digits, '-' and '.'"},
      {"https://user:pw@a.example/", nullptr, "an address holds no user name"},
      {"https://a.example:0/", nullptr, "the port is not a number from 1 to 65535"},
      {"https://a.example:65536/", nullptr, "the port is not a number from 1 to 65535"},
      {"https://a.example:x/", nullptr, "the port is not a number from 1 to 65535"},
      {"https://a.example:/", nullptr, "the port is not a number from 1 to 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = shell::opener::parse_https_address(c.text);
    if (c.address) {
      ASSERT_TRUE(parsed) << parsed.error();
      EXPECT_EQ(*parsed, c.address);
    } else {
      ASSERT_FALSE(parsed) << *parsed;
      EXPECT_EQ(parsed.error(), c.why);
    }
  }
  // Each byte that a command line or a handler could read otherwise, anywhere.
  for (const std::string& bad : std::vector<std::string>{" ", "\t", "\n", "\r", "\"", "'", "\\", "\x7f", "\x01", std::string(1, '\0')}) {
    for (const std::string& text : {"https://a.example/x" + bad + "y", "https://a.example" + bad + "/", "https://a.example/?" + bad}) {
      SCOPED_TRACE(Json(text).dump());
      auto parsed = shell::opener::parse_https_address(text);
      ASSERT_FALSE(parsed) << *parsed;
      EXPECT_EQ(parsed.error(), "an address holds no white space, quote, back slash or control character");
    }
  }
}

// A page that opens addresses in a loop gets no more than a few a second to the
// system; an address refused by the scope or the parse takes no turn.
TEST(OpenerRules, TakesAtMostAFewAddressesASecond) {
  std::vector<std::string> calls;
  std::string failure;
  auto now = shell::opener::Clock::time_point{};
  auto opener = shell::opener::make_plugin(std::make_unique<RecordedLauncher>(calls, failure), [&] { return now; });
  shell::PermissionSet permissions;
  permissions.set_url_scope({{"https://*"}, {}});
  const shell::Caller caller{"main", "main", shell::Origin::local};
  auto open = [&](const char* url) { return opener->find("open_url")->run({{"url", url}}, {caller, permissions, {}}); };

  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(open("http://refused.example/").is_ok());
    EXPECT_TRUE(open("https://a.example/").is_ok());
    now += std::chrono::milliseconds(300);
  }
  auto refused = open("https://b.example/");  // 600 ms after the first: three within the second
  ASSERT_FALSE(refused.is_ok());
  EXPECT_EQ(refused.error().message,
            "opening \"https://b.example/\" is refused: 3 addresses were opened within the last second");
  now += std::chrono::milliseconds(100);  // one second after the first
  EXPECT_TRUE(open("https://c.example/").is_ok());
  EXPECT_EQ(calls, (std::vector<std::string>{"https://a.example/", "https://a.example/", "https://a.example/",
                                             "https://c.example/"}));
}

}  // namespace
