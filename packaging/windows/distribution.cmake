# What a Windows user downloads: the installer (NSIS) and a plain zip of the same files.
# Included by CMakeLists.txt; both are built with the program.
find_program(VELMOOR_MAKENSIS makensis REQUIRED)
set(_program_dir ${CMAKE_BINARY_DIR}/program)
set(_dist ${CMAKE_BINARY_DIR}/dist)
set(VELMOOR_INSTALLER ${_dist}/velmoor-overlay-${PROJECT_VERSION}-setup.exe)
set(VELMOOR_ZIP ${_dist}/velmoor-overlay-${PROJECT_VERSION}-windows-x64.zip)
set(_shipped velmoor-overlay.exe WebView2Loader.dll WebView2-LICENSE.txt WebView2-NOTICE.txt brotli-LICENSE.txt
             mingw-w64-LICENSE.txt)

# makensis's warnings are errors; the script's French is UTF-8.
set(_makensis ${VELMOOR_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8)
add_custom_command(
  OUTPUT ${VELMOOR_INSTALLER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_dist}
  COMMAND ${_makensis} -DVERSION=${PROJECT_VERSION} -DPROGRAM_DIR=${_program_dir}
          -DICON=${VELMOOR_ROOT}/icons/icon.ico -DOUT=${VELMOOR_INSTALLER} ${CMAKE_CURRENT_SOURCE_DIR}/installer.nsi
  DEPENDS velmoor-overlay ${CMAKE_CURRENT_SOURCE_DIR}/installer.nsi
  COMMENT "Building the installer"
  VERBATIM)

# The zip holds one folder, so that unpacking it anywhere gives "Velmoor Overlay\".
set(_stage ${CMAKE_BINARY_DIR}/zip-stage)
list(TRANSFORM _shipped PREPEND ${_program_dir}/ OUTPUT_VARIABLE _shipped_paths)
add_custom_command(
  OUTPUT ${VELMOOR_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_stage}/Velmoor Overlay" ${_dist}
  COMMAND ${CMAKE_COMMAND} -E copy ${_shipped_paths} "${_stage}/Velmoor Overlay/"
  COMMAND ${CMAKE_COMMAND} -E chdir ${_stage} ${CMAKE_COMMAND} -E tar cf ${VELMOOR_ZIP} --format=zip "Velmoor Overlay"
  DEPENDS velmoor-overlay
  COMMENT "Packing the zip"
  VERBATIM)

add_custom_target(distribution ALL DEPENDS ${VELMOOR_INSTALLER} ${VELMOOR_ZIP})
