#include "web_environment.hpp"

#include "wide.hpp"

#include <shell/assets.hpp>
#include <shell/navigation.hpp>

#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace shell::win32 {

bool is_asset_origin(std::string_view uri) { return is_own_origin(uri, asset_scheme, asset_host); }

std::string asset_path(std::string_view uri) {
  const std::string origin = std::string(asset_scheme) + "://" + std::string(asset_host);
  std::string_view rest = uri.size() > origin.size() ? uri.substr(origin.size()) : std::string_view("/");
  rest = rest.substr(0, rest.find_first_of("?#"));
  return rest.empty() ? "/" : std::string(rest);
}

std::wstring user_data_folder(const std::string& identifier) {
  CoTaskString local;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, local.put())) || !local.text)
    return L"";
  std::wstring folder = std::wstring(local.text) + L"\\" + widen(identifier);
  CreateDirectoryW(folder.c_str(), nullptr);  // already there is fine
  return folder;
}

WebEnvironment::WebEnvironment(const WebView2Loader& loader, const AppIdentity& identity, Ready ready) {
  auto done = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [ready = std::move(ready)](HRESULT result, ICoreWebView2Environment* environment) {
        ready(result, ComPtr<ICoreWebView2Environment>::ref(environment));
        return S_OK;
      });
  started_ = loader.create_environment(user_data_folder(identity.identifier), nullptr, done.get());
}

HRESULT WebEnvironment::serve(ICoreWebView2Environment* environment, const AssetTable& assets,
                              ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return E_FAIL;
  CoTaskString uri;
  if (FAILED(request->get_Uri(uri.put())) || !uri.text) return E_FAIL;
  const std::string address = narrow(uri.text);
  if (!is_asset_origin(address)) return S_OK;  // not ours: the engine goes on as usual

  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (auto served = shell::serve(assets, asset_path(address))) {
    ComPtr<IStream> body = ComPtr<IStream>::adopt(
        SHCreateMemStream(served->body.data(), static_cast<UINT>(served->body.size())));
    const std::wstring headers = L"Content-Type: " + widen(served->content_type);
    if (FAILED(environment->CreateWebResourceResponse(body.get(), 200, L"OK", headers.c_str(), response.put())))
      return E_FAIL;
  } else if (FAILED(environment->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", response.put()))) {
    return E_FAIL;
  }
  return args->put_Response(response.get());
}

}  // namespace shell::win32
