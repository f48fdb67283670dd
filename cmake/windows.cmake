# The Windows build's inputs (included by the root CMakeLists.txt under the mingw
# toolchain). The Linux build (VELMOOR_LINUX_BUILD) supplies what it generates on the
# build machine: the page's asset table and the icon generator; scripts/setup-windows.sh
# fetched into it the WebView2 SDK and brotli's sources. Gives VELMOOR_ASSET_TABLE,
# VELMOOR_ICON_GEN, VELMOOR_DIST_DIR (the page files the asset table was packed from),
# the targets webview2_sdk, brotli_decoder and nlohmann_json::nlohmann_json, and
# VELMOOR_WIN32_DEFINES.
enable_language(RC)

set(VELMOOR_LINUX_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH "the Linux build: asset table, icon generator, set-up step's downloads")
set(VELMOOR_NUGET_DIR ${VELMOOR_LINUX_BUILD}/nuget CACHE PATH "where scripts/setup-windows.sh restored the WebView2 SDK")
set(VELMOOR_BROTLI_SOURCE_DIR ${VELMOOR_LINUX_BUILD}/third_party/brotli-src)
set(VELMOOR_ASSET_TABLE ${VELMOOR_LINUX_BUILD}/src/generated/embedded_assets.cpp)
set(VELMOOR_ICON_GEN ${VELMOOR_LINUX_BUILD}/tools/icon-gen/icon-gen)
foreach(_needed ${VELMOOR_ASSET_TABLE} ${VELMOOR_ICON_GEN})
  if(NOT EXISTS ${_needed})
    message(FATAL_ERROR "${_needed} is missing: build the Linux targets asset_table and icon-gen in ${VELMOOR_LINUX_BUILD} first")
  endif()
endforeach()
# The page files the Linux build packed (src/CMakeLists.txt makes the same choice).
if(EXISTS ${PROJECT_SOURCE_DIR}/dist/index.html)
  set(VELMOOR_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
else()
  set(VELMOOR_DIST_DIR ${VELMOOR_LINUX_BUILD}/src/standin-dist)
endif()

include(${PROJECT_SOURCE_DIR}/packaging/windows/webview2-sdk.cmake)
if(NOT VELMOOR_WEBVIEW2_FOUND)
  message(FATAL_ERROR "Microsoft.Web.WebView2 ${VELMOOR_WEBVIEW2_VERSION} is not restored in ${VELMOOR_NUGET_DIR}: "
    "run scripts/setup-windows.sh ${VELMOOR_LINUX_BUILD}")
endif()
include(${PROJECT_SOURCE_DIR}/cmake/brotli-decoder.cmake)

# Wide-character Win32 calls, no min/max macros, the lean windows.h.
set(VELMOOR_WIN32_DEFINES UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

# nlohmann/json is header-only; the cross compiler gets that one directory of the host's
# headers, under the name the Linux build's package gives it.
set(VELMOOR_JSON_INCLUDE /usr/include CACHE PATH "directory holding nlohmann/json.hpp")
set(_json_dir ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${_json_dir})
if(NOT EXISTS ${_json_dir}/nlohmann)
  file(CREATE_LINK ${VELMOOR_JSON_INCLUDE}/nlohmann ${_json_dir}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${_json_dir})
