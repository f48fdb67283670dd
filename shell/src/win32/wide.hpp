#pragma once
// UTF-8 (the shell's text) to UTF-16 (Windows' text) and back.
#include <string>
#include <string_view>

namespace shell::win32 {

// Invalid sequences become U+FFFD rather than failing.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace shell::win32
