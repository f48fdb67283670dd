#include <shell/permissions.hpp>

#include <algorithm>

namespace shell {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Greedy match with one backtrack point: the last `*` seen. Linear in practice,
  // never exponential however many stars the pattern has.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {
bool any_match(const std::vector<std::string>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return glob_match(p, text); });
}
}  // namespace

bool UrlScope::admits(std::string_view url) const { return !any_match(deny, url) && any_match(allow, url); }

void PermissionSet::grant(std::string operation, Grant g) { grants_[std::move(operation)].push_back(std::move(g)); }

bool PermissionSet::admits(std::string_view operation, const Caller& caller) const {
  if (operation.find('.') == std::string_view::npos) return caller.origin == Origin::local;
  auto it = grants_.find(operation);
  if (it == grants_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const Grant& g) {
    return g.origin == caller.origin && any_match(g.windows, caller.window_label) &&
           (g.webviews.empty() || any_match(g.webviews, caller.webview_label));
  });
}

}  // namespace shell
