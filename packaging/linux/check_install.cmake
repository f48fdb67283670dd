# Installs the build into a fresh prefix and checks what a desktop finds there.
# cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
set(expected
  bin/velmoor-overlay
  share/applications/com.kestrava.overlay.desktop
  share/icons/hicolor/32x32/apps/com.kestrava.overlay.png
  share/icons/hicolor/128x128/apps/com.kestrava.overlay.png
  share/icons/hicolor/256x256/apps/com.kestrava.overlay.png)
foreach(f ${expected})
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
file(READ ${PREFIX}/share/applications/com.kestrava.overlay.desktop entry)
foreach(line "Exec=velmoor-overlay" "Icon=com.kestrava.overlay" "Name=Velmoor Overlay" "Type=Application")
  string(FIND "${entry}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
# Each icon is a PNG as wide as its folder says.
foreach(size 32 128 256)
  file(READ ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/com.kestrava.overlay.png head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 magic)
  string(SUBSTRING "${head}" 32 8 width_hex)
  math(EXPR width "0x${width_hex}")
  if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size)
    message(FATAL_ERROR "${size}x${size} icon: not a PNG of that size")
  endif()
endforeach()
message(STATUS "1 passed, 0 failed")
