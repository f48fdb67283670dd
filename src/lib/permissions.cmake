# The program's permission set. Included by src/CMakeLists.txt (needs shell_ipc).
velmoor_add_library(velmoor_permissions
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/permissions.cpp
  INCLUDE ${CMAKE_CURRENT_LIST_DIR}
  LIBS shell_ipc
  SANITIZED_LIBS shell_ipc_asan)

velmoor_add_unit_test(NAME permissions_test
  SOURCES ${PROJECT_SOURCE_DIR}/tests/unit/permissions_test.cpp
  LIBS velmoor_permissions
  SANITIZED_LIBS velmoor_permissions_asan)
