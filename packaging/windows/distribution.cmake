# What a Windows user downloads: the installer (NSIS) and a plain zip of the same files,
# signed when a certificate is given (signing.cmake). Included by src/CMakeLists.txt in
# the Windows build, where the program's target is; both are built with the program.
find_program(VELMOOR_MAKENSIS makensis REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/signing.cmake)
set(_program_dir ${CMAKE_BINARY_DIR}/program)
set(_dist ${CMAKE_BINARY_DIR}/dist)
set(VELMOOR_INSTALLER ${_dist}/velmoor-overlay-${PROJECT_VERSION}-setup.exe)
set(VELMOOR_ZIP ${_dist}/velmoor-overlay-${PROJECT_VERSION}-windows-x64.zip)
set(_shipped velmoor-overlay.exe WebView2Loader.dll WebView2-LICENSE.txt WebView2-NOTICE.txt brotli-LICENSE.txt
             mingw-w64-LICENSE.txt)

# makensis's warnings are errors; the script's French is UTF-8. Signing, makensis runs
# the signing script on the uninstaller and on the installer it writes.
set(_makensis ${VELMOOR_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8)
if(VELMOOR_SIGNING)
  set(_makensis ${VELMOOR_SIGN_ENV} ${_makensis} -DSIGN=${VELMOOR_SIGN_SCRIPT})
endif()
add_custom_command(
  OUTPUT ${VELMOOR_INSTALLER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_dist}
  COMMAND ${_makensis} -DVERSION=${PROJECT_VERSION} -DPROGRAM_DIR=${_program_dir}
          -DICON=${PROJECT_SOURCE_DIR}/icons/icon.ico -DOUT=${VELMOOR_INSTALLER} ${CMAKE_CURRENT_LIST_DIR}/installer.nsi
  DEPENDS velmoor-overlay ${CMAKE_CURRENT_LIST_DIR}/installer.nsi ${VELMOOR_SIGN_STAMP}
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

if(VELMOOR_SIGNING)
  add_custom_target(distribution ALL DEPENDS ${VELMOOR_INSTALLER} ${VELMOOR_ZIP})
else()
  add_custom_target(distribution ALL
    COMMAND ${CMAKE_COMMAND} -E echo "Not signed: velmoor-overlay.exe, the installer and the uninstaller (no VELMOOR_SIGN_CERT and VELMOOR_SIGN_KEY; README, \"Signing\")"
    DEPENDS ${VELMOOR_INSTALLER} ${VELMOOR_ZIP}
    VERBATIM)
endif()
