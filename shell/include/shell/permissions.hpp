#pragma once
// The set of operations a page may call, fixed when the program is built.
#include <shell/invoke.hpp>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Glob over the whole text: `*` stands for any run of characters.
bool glob_match(std::string_view pattern, std::string_view text);

struct UrlScope {
  std::vector<std::string> allow;  // globs over the whole address
  std::vector<std::string> deny;
  bool admits(std::string_view url) const;  // not denied and allowed
};

struct Grant {
  std::vector<std::string> windows;   // globs over the calling window's label
  std::vector<std::string> webviews;  // globs over the calling web view's label; empty: none required
  Origin origin = Origin::local;
};

class PermissionSet {
 public:
  // `operation` is a shell command name such as "window.hide".
  void grant(std::string operation, Grant g);
  void set_url_scope(UrlScope scope) { url_scope_ = std::move(scope); }

  // Shell and service operations need a matching grant; the program's own commands
  // (names without a namespace) are admitted from the local page only.
  bool admits(std::string_view operation, const Caller& caller) const;
  const UrlScope& url_scope() const { return url_scope_; }

 private:
  std::map<std::string, std::vector<Grant>, std::less<>> grants_;
  UrlScope url_scope_;
};

}  // namespace shell
