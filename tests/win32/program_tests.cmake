# Test programs of the Windows build, run under wine by tests/win32/test_*.py
# (included by packaging/windows/CMakeLists.txt).
set(_tests ${CMAKE_CURRENT_LIST_DIR})

add_executable(dialog_text ${_tests}/dialog_text.cpp)
target_compile_options(dialog_text PRIVATE ${VELMOOR_WARNINGS})
target_compile_definitions(dialog_text PRIVATE ${VELMOOR_WIN32_DEFINES})
target_link_options(dialog_text PRIVATE -static -municode)
set_target_properties(dialog_text PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-programs)

# A running copy of the program that will not close, for the installer's tests.
add_executable(instance_holder ${_tests}/instance_holder.cpp)
target_compile_options(instance_holder PRIVATE ${VELMOOR_WARNINGS})
target_compile_definitions(instance_holder PRIVATE ${VELMOOR_WIN32_DEFINES})
target_link_options(instance_holder PRIVATE -static -municode)
set_target_properties(instance_holder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-programs)

# The window `main` of the configuration and the global shortcuts, driven through the
# router without a web view.
add_executable(page_driver ${_tests}/page_driver.cpp)
target_compile_options(page_driver PRIVATE ${VELMOOR_WARNINGS})
target_include_directories(page_driver PRIVATE ${VELMOOR_ROOT}/shell/src)
target_link_libraries(page_driver PRIVATE velmoor_program shell_win32)
target_link_options(page_driver PRIVATE -static)
set_target_properties(page_driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-programs)

# The WebView2 glue against a test double of the runtime. The doubles' bases come from
# the SDK's own WebView2.h, generated at build time.
set(_fakes ${CMAKE_BINARY_DIR}/generated/webview2_fakes.hpp)
set(_faked ICoreWebView2Environment ICoreWebView2Controller2 ICoreWebView2 ICoreWebView2Settings
    ICoreWebView2WebResourceRequest ICoreWebView2WebResourceResponse ICoreWebView2WebResourceRequestedEventArgs
    ICoreWebView2WebMessageReceivedEventArgs ICoreWebView2NavigationStartingEventArgs
    ICoreWebView2NewWindowRequestedEventArgs ICoreWebView2PermissionRequestedEventArgs
    ICoreWebView2ProcessFailedEventArgs ICoreWebView2Settings6 ICoreWebView2_4 ICoreWebView2DownloadStartingEventArgs)
add_custom_command(
  OUTPUT ${_fakes}
  COMMAND python3 ${_tests}/fake_bases.py ${VELMOOR_WEBVIEW2_DIR}/build/native/include/WebView2.h ${_fakes} ${_faked}
  DEPENDS ${_tests}/fake_bases.py
  COMMENT "Generating the WebView2 test doubles' bases")
add_executable(web_view_test ${_tests}/web_view_test.cpp ${_fakes})
target_compile_options(web_view_test PRIVATE ${VELMOOR_WARNINGS})
target_include_directories(web_view_test PRIVATE ${VELMOOR_ROOT}/shell/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(web_view_test PRIVATE velmoor_program shell_win32)
target_link_options(web_view_test PRIVATE -static)
set_target_properties(web_view_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-programs)

# A WebView2Loader.dll that finds a runtime but cannot make an environment: the
# program's failures after its window appeared (test_startup.py).
add_library(fake_loader SHARED ${_tests}/fake_loader.cpp ${_tests}/fake_loader.def)
target_compile_options(fake_loader PRIVATE ${VELMOOR_WARNINGS})
target_link_libraries(fake_loader PRIVATE webview2_sdk ole32 user32)
target_link_options(fake_loader PRIVATE -static)
set_target_properties(fake_loader PROPERTIES PREFIX "" OUTPUT_NAME WebView2Loader
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-programs/fake-loader)
