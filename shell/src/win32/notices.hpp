#pragma once
// What the program tells its user in a message box when it cannot run: a Windows
// program has no console, so standard error reaches only a caller that redirected
// it. In French on a French system, like the page; in English otherwise.
#include <string>
#include <string_view>

namespace shell::win32 {

// The user's display language is French.
bool user_reads_french();

std::wstring runtime_missing_text(std::string_view product, std::string_view download_page);
std::wstring loader_missing_text(std::string_view product, const std::wstring& path);
// `detail` is the error's own description, in English: it goes in as it is.
std::wstring fatal_text(std::string_view product, std::string_view detail);

// An error box titled `product`, brought to the front; returns once it is answered.
void show_notice(std::string_view product, const std::wstring& text);

}  // namespace shell::win32
