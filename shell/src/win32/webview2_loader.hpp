#pragma once
// WebView2Loader.dll, loaded at run time from the executable's own folder, and the
// Microsoft Edge WebView2 Runtime it finds. Either can be missing on a user's machine:
// each then gives a problem that says what is missing and where to get it.
#include "com.hpp"
#include "handles.hpp"

#include <shell/expected.hpp>

#include <WebView2.h>

#include <memory>
#include <string>

namespace shell::win32 {

// Where a user gets the runtime.
inline constexpr const char* webview2_download_page = "https://developer.microsoft.com/microsoft-edge/webview2/";

// Why the web view cannot be had: a text for the user's dialog and one line for the log.
struct StartupProblem {
  std::wstring dialog;
  std::string line;
};

class WebView2Loader {
 public:
  // Loads the DLL beside the executable and asks it for an installed runtime.
  // `product` names the program in the dialog text.
  static Expected<std::unique_ptr<WebView2Loader>, StartupProblem> open(const std::string& product);
  WebView2Loader(const WebView2Loader&) = delete;
  WebView2Loader& operator=(const WebView2Loader&) = delete;

  const std::wstring& runtime_version() const { return runtime_version_; }

  // Starts creating the environment; `done` runs later on this thread's message loop.
  HRESULT create_environment(const std::wstring& user_data_folder, ICoreWebView2EnvironmentOptions* options,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) const;

 private:
  using CreateEnvironment = decltype(CreateCoreWebView2EnvironmentWithOptions);
  using BrowserVersion = decltype(GetAvailableCoreWebView2BrowserVersionString);

  WebView2Loader(UniqueModule module, CreateEnvironment* create);

  UniqueModule module_;
  CreateEnvironment* create_;
  std::wstring runtime_version_;
};

// The folder of the running executable, with a trailing backslash.
std::wstring executable_folder();

// The system's text for a Win32 error or HRESULT, on one line.
std::string system_message(DWORD error);

}  // namespace shell::win32
