# Test programs of the Windows build, run under wine by tests/win32/test_*.py
# (included by packaging/windows/CMakeLists.txt).
set(_tests ${CMAKE_CURRENT_LIST_DIR})

add_executable(dialog_text ${_tests}/dialog_text.cpp)
target_compile_options(dialog_text PRIVATE ${VELMOOR_WARNINGS})
target_compile_definitions(dialog_text PRIVATE ${VELMOOR_WIN32_DEFINES})
target_link_options(dialog_text PRIVATE -static -municode)
set_target_properties(dialog_text PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-programs)

# The window `main` of the configuration and the global shortcuts, driven through the
# router without a web view.
add_executable(page_driver ${_tests}/page_driver.cpp)
target_compile_options(page_driver PRIVATE ${VELMOOR_WARNINGS})
target_include_directories(page_driver PRIVATE ${VELMOOR_ROOT}/shell/src)
target_link_libraries(page_driver PRIVATE velmoor_program shell_win32)
target_link_options(page_driver PRIVATE -static)
set_target_properties(page_driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-programs)
