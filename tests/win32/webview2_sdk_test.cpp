// The WebView2 SDK as the Windows program uses it: its headers compile under mingw with
// our warnings, and the loader shipped beside the executable loads (or, when absent,
// fails with the error the program reports) and exports the entry points the program
// calls. Wine has no WebView2 runtime: the loader must find no browser version.
#include <windows.h>

#include <WebView2.h>

#include <cstdio>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

// This executable's folder, with a trailing backslash.
std::wstring exe_dir() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return L"";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

struct Library {
  explicit Library(const std::wstring& path)
      // A full path and no search of the current folder: no other copy can be picked up.
      : handle(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)),
        error(handle ? 0 : GetLastError()) {}
  ~Library() {
    if (handle) FreeLibrary(handle);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // The entry point `name`, typed as the SDK declares it.
  template <typename Function>
  Function* entry(const char* name) const {
    // Through void(*)(): GCC's sanctioned route between unrelated function pointer types.
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
  }

  HMODULE handle;
  DWORD error;
};

std::string system_message(DWORD error) {
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text ? text : "", n);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int main() {
  const std::wstring dir = exe_dir();

  {
    Library missing(dir + L"absent\\WebView2Loader.dll");
    std::printf("missing loader: error %lu, \"%s\"\n", missing.error, system_message(missing.error).c_str());
    check(!missing.handle && missing.error == ERROR_MOD_NOT_FOUND, "a missing loader fails with ERROR_MOD_NOT_FOUND");
  }

  Library loader(dir + L"WebView2Loader.dll");
  check(loader.handle != nullptr, "the loader beside the executable loads");
  check(exists(dir + L"WebView2-LICENSE.txt") && exists(dir + L"WebView2-NOTICE.txt"),
        "its licence and notices are beside it");
  if (!loader.handle) return 1;

  auto* create = loader.entry<decltype(CreateCoreWebView2EnvironmentWithOptions)>("CreateCoreWebView2EnvironmentWithOptions");
  auto* version = loader.entry<decltype(GetAvailableCoreWebView2BrowserVersionString)>("GetAvailableCoreWebView2BrowserVersionString");
  check(create != nullptr, "it exports CreateCoreWebView2EnvironmentWithOptions");
  check(version != nullptr, "it exports GetAvailableCoreWebView2BrowserVersionString");
  if (version) {
    LPWSTR found = nullptr;
    HRESULT hr = version(nullptr, &found);
    std::printf("browser version query without a runtime: HRESULT 0x%08lx\n", static_cast<unsigned long>(hr));
    check(hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) && found == nullptr,
          "without a runtime (wine has none) the query fails with ERROR_FILE_NOT_FOUND");
    CoTaskMemFree(found);
  }
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
