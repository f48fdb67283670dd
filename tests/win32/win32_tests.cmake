# The Windows pieces that come from the set-up step (scripts/setup-windows.sh): the WebView2
# SDK and brotli's decoder, each checked by a program cross-built with mingw and run under
# wine. Without them the tests are skipped and say why; under CI=true they fail.
include(${PROJECT_SOURCE_DIR}/packaging/windows/webview2-sdk.cmake)
set(VELMOOR_BROTLI_SOURCE_DIR ${PROJECT_BINARY_DIR}/third_party/brotli-src)
set(_win32 ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME win32_webview2_sdk
  COMMAND ${_win32}/run_if_set_up.sh ${VELMOOR_WEBVIEW2_DIR}/build/native/include/WebView2.h
          "the WebView2 SDK (Microsoft.Web.WebView2 ${VELMOOR_WEBVIEW2_VERSION})" dotnet --
          ${_win32}/run_under_wine.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/win32-webview2 webview2_sdk_test
          /usr/include -DVELMOOR_NUGET_DIR=${VELMOOR_NUGET_DIR})

add_test(NAME win32_brotli
  COMMAND ${_win32}/run_if_set_up.sh ${VELMOOR_BROTLI_SOURCE_DIR}/c/include/brotli/decode.h
          "brotli's sources (Debian's source package)" apt-get --
          ${_win32}/run_under_wine.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/win32-brotli brotli_win32_test
          /usr/include -DVELMOOR_BROTLI_SOURCE_DIR=${VELMOOR_BROTLI_SOURCE_DIR}
          -DVELMOOR_ASSET_TABLE=${PROJECT_BINARY_DIR}/src/generated/embedded_assets.cpp
          -DVELMOOR_DIST_DIR=${VELMOOR_DIST_DIR})

set_tests_properties(win32_webview2_sdk win32_brotli PROPERTIES LABELS "win32" TIMEOUT 900 SKIP_RETURN_CODE 77)

# The Windows hook thread: cross-built with mingw and run under wine. The first start
# of a wine prefix takes a while.
find_package(nlohmann_json 3 REQUIRED)
get_target_property(_json_include nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
list(GET _json_include 0 _json_include)
add_test(NAME win32_hook
  COMMAND ${_win32}/run_under_wine.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/win32-hook
          hook_win32_test ${_json_include})
set_tests_properties(win32_hook PROPERTIES LABELS "win32" TIMEOUT 900)
