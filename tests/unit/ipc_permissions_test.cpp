// Globs, the URL scope and the admission rule of a permission set.
#include <shell/permissions.hpp>

#include <gtest/gtest.h>

namespace {

using shell::Caller;
using shell::Grant;
using shell::Origin;

TEST(IpcGlob, MatchesTheWholeText) {
  struct Case {
    const char* pattern;
    std::string text;
    bool match;
  };
  const Case cases[] = {
      {"main", "main", true},         {"main", "main2", false},         {"main", "mai", false},
      {"*", "", true},                {"", "", true},                   {"", "x", false},
      {"https://*", "https://a.b/c", true}, {"https://*", "https://", true}, {"https://*", "http://a", false},
      {"https://*", "xhttps://a", false},   {"a*b*c", "aXbYc", true},       {"a*b*c", "aXbY", false},
      {"*.example.*", "www.example.org", true}, {"a**b", "ab", true},      {"*a", "bbba", true},
      {"*a*a*a*a*a*b", std::string(60, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(IpcUrlScope, DenyWinsOverAllowAndNothingIsAllowedByDefault) {
  shell::UrlScope scope{{"https://*"}, {"https://evil.*"}};
  EXPECT_TRUE(scope.admits("https://ko-fi.example/donate"));
  EXPECT_FALSE(scope.admits("https://evil.example/"));
  EXPECT_FALSE(scope.admits("mailto:a@b.c"));
  EXPECT_FALSE(shell::UrlScope{}.admits("https://a.b"));
}

TEST(IpcPermissionSet, AdmitsOnlyAMatchingGrant) {
  shell::PermissionSet set;
  set.grant("window.hide", Grant{{"main"}, {}, Origin::local});
  set.grant("window.show", Grant{{"ma*"}, {"viewA"}, Origin::local});
  set.grant("window.show", Grant{{"other"}, {}, Origin::remote});

  struct Case {
    const char* op;
    Caller caller;
    bool admitted;
  };
  const Case cases[] = {
      {"window.hide", {"main", "anything", Origin::local}, true},  // no web view pattern: no constraint
      {"window.hide", {"main2", "main", Origin::local}, false},
      {"window.hide", {"main", "main", Origin::remote}, false},
      {"window.show", {"mainly", "viewA", Origin::local}, true},
      {"window.show", {"main", "viewB", Origin::local}, false},   // web view pattern present and not matched
      {"window.show", {"other", "x", Origin::remote}, true},      // second grant
      {"window.show", {"other", "x", Origin::local}, false},
      {"window.close", {"main", "main", Origin::local}, false},   // no grant at all
      {"program_command", {"any", "any", Origin::local}, true},   // program commands: local origin only
      {"program_command", {"main", "main", Origin::remote}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(set.admits(c.op, c.caller), c.admitted) << c.op << " from " << c.caller.window_label << "/"
                                                      << c.caller.webview_label;
}

}  // namespace
