# Shared build helpers. In the Windows build (mingw) a library has no sanitized twin and
# carries the Win32 defines; the unit tests are the Linux build's.
find_package(PkgConfig REQUIRED)

set(VELMOOR_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)

# velmoor_add_unit_test(NAME name SOURCES ... LIBS ... [SANITIZED_LIBS ...])
# Builds a GoogleTest executable, registers it with CTest, and registers a second
# build of the same sources under AddressSanitizer and UndefinedBehaviorSanitizer.
# SANITIZED_LIBS are linked into the sanitized build instead of LIBS (give the
# `_asan` variants of our own libraries there).
if(NOT WIN32)
  find_package(GTest REQUIRED)
endif()
function(velmoor_add_unit_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;SANITIZED_LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES LABELS unit)
  if(NOT T_SANITIZED_LIBS)
    set(T_SANITIZED_LIBS ${T_LIBS})
  endif()
  add_executable(${T_NAME}_asan ${T_SOURCES})
  target_compile_options(${T_NAME}_asan PRIVATE ${VELMOOR_SANITIZE_FLAGS})
  target_link_options(${T_NAME}_asan PRIVATE ${VELMOOR_SANITIZE_FLAGS})
  target_link_libraries(${T_NAME}_asan PRIVATE ${T_SANITIZED_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${T_NAME}_asan COMMAND ${T_NAME}_asan)
  set_tests_properties(${T_NAME}_asan PROPERTIES LABELS "unit;sanitized")
endfunction()

# velmoor_add_library(name SOURCES ... INCLUDE ... LIBS ... [SANITIZED_LIBS ...] [PRIVATE_LIBS ...])
# A static library and, in the Linux build, its `_asan` twin built with the sanitizers.
# PRIVATE_LIBS are linked into both without passing their headers on to the library's users.
function(velmoor_add_library NAME)
  cmake_parse_arguments(L "" "" "SOURCES;INCLUDE;LIBS;SANITIZED_LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT L_SANITIZED_LIBS)
    set(L_SANITIZED_LIBS ${L_LIBS})
  endif()
  add_library(${NAME} STATIC ${L_SOURCES})
  target_include_directories(${NAME} PUBLIC ${L_INCLUDE})
  target_link_libraries(${NAME} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  if(WIN32)
    target_compile_definitions(${NAME} PUBLIC ${VELMOOR_WIN32_DEFINES})
    return()
  endif()
  add_library(${NAME}_asan STATIC ${L_SOURCES})
  target_include_directories(${NAME}_asan PUBLIC ${L_INCLUDE})
  target_link_libraries(${NAME}_asan PUBLIC ${L_SANITIZED_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  target_compile_options(${NAME}_asan PRIVATE ${VELMOOR_SANITIZE_FLAGS})
  target_link_options(${NAME}_asan INTERFACE ${VELMOOR_SANITIZE_FLAGS})
endfunction()
