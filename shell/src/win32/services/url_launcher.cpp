#include "url_launcher.hpp"

#include "../wide.hpp"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>

namespace shell::win32 {

Expected<void> open_https_address(const std::string& url) {
  std::string scheme = url.substr(0, std::min<std::size_t>(url.size(), 8));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "https://") return Unexpected("only https addresses are handed to the browser");
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Values up to 32 are errors.
  if (result <= 32) return Unexpected("the system could not open it (ShellExecute error " + std::to_string(result) + ")");
  return {};
}

}  // namespace shell::win32
