#pragma once
// The page a web view shows once its real page is no longer loaded again after
// crashes: the text alone, escaped, with no script.
#include <string>
#include <string_view>

namespace shell {

std::string unresponsive_page(std::string_view text);

}  // namespace shell
