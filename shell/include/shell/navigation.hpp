#pragma once
// What a web view does with a navigation: pages stay on the shell's own origin.
#include <shell/permissions.hpp>

#include <string_view>

namespace shell {

enum class NavigationDecision {
  allow,            // our scheme and host, in the frame that asked
  open_externally,  // a top-level or new-window address that the URL scope admits: hand it to the opener
  refuse,
};

struct NavigationRequest {
  std::string_view uri;
  bool main_frame = true;  // false for a subframe
  bool new_window = false; // a link or script asking for a new window
};

// Whether `uri` lies on the shell's own origin: exactly scheme://host (either in
// any case), then the end or a path, query or fragment; no user part, no port.
// The one test of "ours", for navigations and for the origin of a page's calls.
bool is_own_origin(std::string_view uri, std::string_view scheme, std::string_view host);

// `scheme` and `host` name the shell's own origin, e.g. "velmoor" and "localhost".
NavigationDecision decide_navigation(const NavigationRequest& request, std::string_view scheme, std::string_view host,
                                     const UrlScope& scope);

}  // namespace shell
