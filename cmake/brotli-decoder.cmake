# brotli's decoder as a static library for the mingw build. Debian has no mingw build of
# brotli; scripts/setup-windows.sh fetches Debian's source package into VELMOOR_BROTLI_SOURCE_DIR.
# Gives the target brotli_decoder (its headers as system headers) and
# velmoor_ship_brotli_notice(TARGET): brotli's licence must go with every copy.
if(NOT EXISTS ${VELMOOR_BROTLI_SOURCE_DIR}/c/include/brotli/decode.h)
  message(FATAL_ERROR "no brotli sources in '${VELMOOR_BROTLI_SOURCE_DIR}': run scripts/setup-windows.sh <build dir>")
endif()
enable_language(C)
file(GLOB _brotli_sources ${VELMOOR_BROTLI_SOURCE_DIR}/c/common/*.c ${VELMOOR_BROTLI_SOURCE_DIR}/c/dec/*.c)
add_library(brotli_decoder STATIC ${_brotli_sources})
target_include_directories(brotli_decoder SYSTEM PUBLIC ${VELMOOR_BROTLI_SOURCE_DIR}/c/include)
# Their code, built as they ship it: our warning flags are for our code.
set_property(TARGET brotli_decoder PROPERTY COMPILE_OPTIONS "")
set_property(TARGET brotli_decoder PROPERTY C_STANDARD 99)

function(velmoor_ship_brotli_notice target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMOOR_BROTLI_SOURCE_DIR}/LICENSE $<TARGET_FILE_DIR:${target}>/brotli-LICENSE.txt
    VERBATIM)
endfunction()
