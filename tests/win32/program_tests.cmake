# Test programs of the Windows build, run under wine by tests/win32/test_*.py
# (included by packaging/windows/CMakeLists.txt).
set(_tests ${CMAKE_CURRENT_LIST_DIR})

add_executable(dialog_text ${_tests}/dialog_text.cpp)
target_compile_options(dialog_text PRIVATE ${VELMOOR_WARNINGS})
target_compile_definitions(dialog_text PRIVATE ${VELMOOR_WIN32_DEFINES})
target_link_options(dialog_text PRIVATE -static -municode)
set_target_properties(dialog_text PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-programs)
