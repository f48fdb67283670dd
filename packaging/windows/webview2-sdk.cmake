# The WebView2 SDK: the NuGet package Microsoft.Web.WebView2 at the version pinned in
# webview2-sdk.csproj, restored by scripts/setup-windows.sh into VELMOOR_NUGET_DIR.
# Gives
#   VELMOOR_WEBVIEW2_VERSION     the pinned version
#   VELMOOR_WEBVIEW2_DIR         its package folder
#   VELMOOR_WEBVIEW2_FOUND       whether it is restored there
#   VELMOOR_WEBVIEW2_LOADER_DLL  the x64 WebView2Loader.dll, shipped beside the executable
#   VELMOOR_WEBVIEW2_NOTICES     the package's licence and notices, shipped with the loader
# and, in the mingw build, the target webview2_sdk (its headers as system headers) and
# velmoor_ship_webview2_loader(TARGET).
set(VELMOOR_NUGET_DIR ${CMAKE_BINARY_DIR}/nuget CACHE PATH "where scripts/setup-windows.sh restores NuGet packages")

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/webview2-sdk.csproj _webview2_ref REGEX "Include=\"Microsoft\\.Web\\.WebView2\"")
string(REGEX REPLACE ".*Version=\"([^\"]+)\".*" "\\1" VELMOOR_WEBVIEW2_VERSION "${_webview2_ref}")
set(VELMOOR_WEBVIEW2_DIR ${VELMOOR_NUGET_DIR}/microsoft.web.webview2/${VELMOOR_WEBVIEW2_VERSION})
set(_webview2_include ${VELMOOR_WEBVIEW2_DIR}/build/native/include)
set(VELMOOR_WEBVIEW2_LOADER_DLL ${VELMOOR_WEBVIEW2_DIR}/build/native/x64/WebView2Loader.dll)
set(VELMOOR_WEBVIEW2_NOTICES ${VELMOOR_WEBVIEW2_DIR}/LICENSE.txt ${VELMOOR_WEBVIEW2_DIR}/NOTICE.txt)
if(EXISTS ${_webview2_include}/WebView2.h AND EXISTS ${VELMOOR_WEBVIEW2_LOADER_DLL})
  set(VELMOOR_WEBVIEW2_FOUND TRUE)
else()
  set(VELMOOR_WEBVIEW2_FOUND FALSE)
endif()

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows" OR NOT VELMOOR_WEBVIEW2_FOUND)
  return()
endif()

# The SDK's headers are not ours: included as system headers, our warnings stay on for
# our code without editing theirs. include-compat/ bridges a file name only.
add_library(webview2_sdk INTERFACE)
target_include_directories(webview2_sdk SYSTEM INTERFACE ${_webview2_include} ${CMAKE_CURRENT_LIST_DIR}/include-compat)

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-isystem ${_webview2_include} -I${CMAKE_CURRENT_LIST_DIR}/include-compat -Wall -Wextra -Wpedantic -Werror")
set(CMAKE_REQUIRED_QUIET ON)
string(REPLACE "." "_" _webview2_tag ${VELMOOR_WEBVIEW2_VERSION})
check_cxx_source_compiles("#include <windows.h>\n#include <WebView2.h>\nint main() { ICoreWebView2* view = nullptr; return view != nullptr; }"
  VELMOOR_WEBVIEW2_HEADER_COMPILES_${_webview2_tag})
if(NOT VELMOOR_WEBVIEW2_HEADER_COMPILES_${_webview2_tag})
  message(FATAL_ERROR "WebView2.h of Microsoft.Web.WebView2 ${VELMOOR_WEBVIEW2_VERSION} does not compile with "
    "${CMAKE_CXX_COMPILER} and our warning flags (see CMakeFiles/CMakeError.log)")
endif()
# Its ready-made options class is built on WRL, which mingw-w64 lacks: a program that needs
# environment options implements ICoreWebView2EnvironmentOptions (declared in WebView2.h) itself.
check_cxx_source_compiles("#include <windows.h>\n#include <WebView2EnvironmentOptions.h>\nint main() { return 0; }"
  VELMOOR_WEBVIEW2_OPTIONS_HEADER_COMPILES_${_webview2_tag})
if(NOT VELMOOR_WEBVIEW2_OPTIONS_HEADER_COMPILES_${_webview2_tag})
  message(STATUS "WebView2EnvironmentOptions.h is not usable here (it needs WRL's <wrl/implements.h>, "
    "which mingw-w64 does not ship); WebView2.h is")
endif()
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_QUIET)

# The loader travels beside the executable that loads it, and with it the licence
# under which it may be redistributed (binary redistribution must reproduce it).
function(velmoor_ship_webview2_loader target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMOOR_WEBVIEW2_LOADER_DLL} $<TARGET_FILE_DIR:${target}>/WebView2Loader.dll
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMOOR_WEBVIEW2_DIR}/LICENSE.txt $<TARGET_FILE_DIR:${target}>/WebView2-LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMOOR_WEBVIEW2_DIR}/NOTICE.txt $<TARGET_FILE_DIR:${target}>/WebView2-NOTICE.txt
    VERBATIM)
endfunction()
