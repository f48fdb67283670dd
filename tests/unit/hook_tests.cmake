# Tests of the side-button mouse hook (included from tests/CMakeLists.txt).
set(_hook_dir ${CMAKE_CURRENT_LIST_DIR})

velmoor_add_unit_test(NAME hook_proc_test
  SOURCES ${_hook_dir}/hook_proc_test.cpp ${_hook_dir}/hook_test_support.cpp
  LIBS velmoor_hook SANITIZED_LIBS velmoor_hook_asan)

velmoor_add_unit_test(NAME hook_proc_no_app_test
  SOURCES ${_hook_dir}/hook_proc_no_app_test.cpp ${_hook_dir}/hook_test_support.cpp
  LIBS velmoor_hook SANITIZED_LIBS velmoor_hook_asan)

velmoor_add_unit_test(NAME hook_command_test
  SOURCES ${_hook_dir}/hook_command_test.cpp
  LIBS velmoor_hook SANITIZED_LIBS velmoor_hook_asan)

pkg_check_modules(VELMOOR_HOOK_XTST REQUIRED IMPORTED_TARGET xtst x11)
velmoor_add_unit_test(NAME hook_x11_test
  SOURCES ${_hook_dir}/hook_x11_test.cpp ${_hook_dir}/hook_test_support.cpp ${_hook_dir}/hook_xvfb.cpp
  LIBS velmoor_hook PkgConfig::VELMOOR_HOOK_XTST
  SANITIZED_LIBS velmoor_hook_asan PkgConfig::VELMOOR_HOOK_XTST)

# The Windows hook thread: cross-built with mingw and run under wine. The first start
# of a wine prefix takes a while.
find_package(nlohmann_json 3 REQUIRED)
get_target_property(_hook_json_include nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
list(GET _hook_json_include 0 _hook_json_include)
add_test(NAME win32_hook
  COMMAND ${_hook_dir}/../win32/run_under_wine.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/win32-hook
          hook_win32_test ${_hook_json_include})
set_tests_properties(win32_hook PROPERTIES LABELS "win32" TIMEOUT 900)

# Side buttons in a real web view (GTK + WebKitGTK on a private Xvfb). No sanitized
# twin: GTK and WebKit keep allocations for the process's life.
pkg_check_modules(VELMOOR_HOOK_WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
add_executable(hook_side_buttons_test
  ${_hook_dir}/hook_side_buttons_test.cpp ${_hook_dir}/hook_xvfb.cpp ${PROJECT_SOURCE_DIR}/shell/src/gtk/side_buttons.cpp)
target_include_directories(hook_side_buttons_test PRIVATE ${PROJECT_SOURCE_DIR}/shell/src/gtk)
target_link_libraries(hook_side_buttons_test PRIVATE
  PkgConfig::VELMOOR_HOOK_WEBKIT PkgConfig::VELMOOR_HOOK_XTST GTest::gtest GTest::gtest_main)
add_test(NAME hook_side_buttons_test COMMAND hook_side_buttons_test)
set_tests_properties(hook_side_buttons_test PROPERTIES LABELS "desktop" TIMEOUT 300)

# End to end: the side button as the toggle trigger, with the real program.
if(TARGET velmoor-overlay)
  add_test(NAME e2e_side_button
    COMMAND /usr/bin/python3 -m unittest -v test_side_button
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/e2e)
  set_tests_properties(e2e_side_button PROPERTIES
    LABELS e2e
    TIMEOUT 900
    ENVIRONMENT "VELMOOR_HOST=$<TARGET_FILE:velmoor-overlay>;VELMOOR_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts;PYTHONDONTWRITEBYTECODE=1")
endif()
