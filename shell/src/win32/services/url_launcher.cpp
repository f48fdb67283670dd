#include "url_launcher.hpp"

#include "../../services/https_address.hpp"
#include "../wide.hpp"

#include <windows.h>
#include <shellapi.h>

namespace shell::win32 {

Expected<void> open_https_address(const std::string& url) {
  // Whoever calls, only a plain https address, as written out again, reaches the shell.
  const auto address = opener::parse_https_address(url);
  if (!address) return Unexpected("only https addresses are handed to the browser: " + address.error());
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", widen(*address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Values up to 32 are errors.
  if (result <= 32) return Unexpected("the system could not open it (ShellExecute error " + std::to_string(result) + ")");
  return {};
}

}  // namespace shell::win32
