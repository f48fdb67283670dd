# The Win32 + WebView2 backend's sources (used by packaging/windows/CMakeLists.txt).
set(_win32 ${CMAKE_CURRENT_LIST_DIR})
set(VELMOOR_SHELL_WIN32_SOURCES
  ${_win32}/application.cpp
  ${_win32}/instance_guard.cpp
  ${_win32}/main_thread.cpp
  ${_win32}/message_window.cpp
  ${_win32}/monitors.cpp
  ${_win32}/notices.cpp
  ${_win32}/../page_bridge.cpp
  ${_win32}/../lifecycle/reload_backoff.cpp
  ${_win32}/../lifecycle/unresponsive_page.cpp
  ${_win32}/web_environment.cpp
  ${_win32}/web_view.cpp
  ${_win32}/webview2_loader.cpp
  ${_win32}/wide.cpp
  ${_win32}/window.cpp
  ${_win32}/window_icons.cpp
  ${_win32}/services/url_launcher.cpp)
list(APPEND VELMOOR_SHELL_WIN32_SOURCES
  ${_win32}/services/global_shortcut_plugin.cpp
  ${_win32}/services/opener_plugin.cpp
  ${_win32}/services/virtual_key.cpp)
