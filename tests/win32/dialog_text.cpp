// dialog_text.exe TITLE: prints the text of every static control of the dialog boxes
// titled TITLE (what a user reads in a message box), one per line; exits 1 when no
// such box is open. Run under wine beside the program whose box it reads.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
  std::wstring title;
  int boxes = 0;
};

std::string utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring text_of(HWND hwnd) {
  wchar_t buffer[4096] = {};
  // WM_GETTEXT crosses processes for the system's own controls.
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, nullptr);
  return buffer;
}

std::wstring class_of(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

BOOL CALLBACK print_static(HWND child, LPARAM) {
  if (_wcsicmp(class_of(child).c_str(), L"Static") == 0) {
    const std::wstring text = text_of(child);
    if (!text.empty()) std::printf("%s\n", utf8(text).c_str());
  }
  return TRUE;
}

BOOL CALLBACK visit_top_level(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (class_of(hwnd) != L"#32770" || text_of(hwnd) != search->title) return TRUE;
  ++search->boxes;
  EnumChildWindows(hwnd, print_static, 0);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_text.exe TITLE\n");
    return 2;
  }
  Search search{argv[1]};
  EnumWindows(visit_top_level, reinterpret_cast<LPARAM>(&search));
  std::fflush(stdout);
  return search.boxes > 0 ? 0 : 1;
}
