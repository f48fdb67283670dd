#pragma once
// Hands an address to the system's default handler.
#include <shell/expected.hpp>

#include <string>

namespace shell::win32 {

// ShellExecuteW's "open" for an https address; anything else is refused here, whatever
// the caller's scope says, since the system would also run programs and open files.
// Fails with the reason.
Expected<void> open_https_address(const std::string& url);

}  // namespace shell::win32
