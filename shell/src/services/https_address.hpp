#pragma once
// The one kind of address the opener hands to the system: https with a host. Read
// strictly, and written out again from its parts, so that what reaches the system's
// handler is a plain address and never text that its command line would read
// otherwise (quotes, spaces, back slashes, control characters).
#include <shell/expected.hpp>

#include <string>
#include <string_view>

namespace shell::opener {

// "https://" in any case; a host of ASCII letters, digits, '-' and '.' (an
// internationalised name in its xn-- form) or an IPv6 literal in brackets; an
// optional port from 1 to 65535; then a path, query and fragment. No user part.
// Gives the address with scheme and host in lower case, the default port left
// out, "/" for an empty path and bytes beyond ASCII percent-encoded; or the
// reason it is refused.
Expected<std::string> parse_https_address(std::string_view text);

}  // namespace shell::opener
