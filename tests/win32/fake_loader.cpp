// A stand-in for WebView2Loader.dll that finds a runtime but cannot make an environment:
// what the program meets when the installed runtime is broken, after its window has
// appeared. VELMOOR_FAKE_LOADER chooses how creating the environment fails, in the two
// ways the loader's documentation allows: "refuse", the call itself returns an error;
// otherwise the call succeeds and the completion handler gets the error later, on the
// caller's message loop.
#include <WebView2.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// The one pending handler: this test DLL serves one creation per process.
ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* pending = nullptr;

void CALLBACK complete(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (auto* done = pending) {
    pending = nullptr;
    done->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT), nullptr);
    done->Release();
  }
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
  static const wchar_t installed[] = L"120.0.2210.91";
  *version = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof installed));
  if (!*version) return E_OUTOFMEMORY;
  std::wmemcpy(*version, installed, sizeof installed / sizeof installed[0]);
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  const char* mode = std::getenv("VELMOOR_FAKE_LOADER");
  if (mode && std::strcmp(mode, "refuse") == 0) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  if (!done || pending) return E_INVALIDARG;
  done->AddRef();
  pending = done;
  SetTimer(nullptr, 0, 200, &complete);
  return S_OK;
}
