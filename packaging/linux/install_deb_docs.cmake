# Run by CPack while it stages the Debian package: the copyright file, the changelog and
# the manual page, compressed as Debian's policy wants (gzip -9, no name or time stamp,
# so that the package builds reproducibly).
set(_doc ${CMAKE_INSTALL_PREFIX}/share/doc/velmoor-overlay)
set(_man ${CMAKE_INSTALL_PREFIX}/share/man/man6)
file(MAKE_DIRECTORY ${_doc} ${_man})
file(COPY_FILE ${CPACK_VELMOOR_DEB_DOCS}/copyright ${_doc}/copyright)
foreach(_pair "changelog:${_doc}/changelog.Debian.gz" "velmoor-overlay.6:${_man}/velmoor-overlay.6.gz")
  string(REPLACE ":" ";" _pair ${_pair})
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  execute_process(COMMAND gzip -9 -n -c ${CPACK_VELMOOR_DEB_DOCS}/${_from} OUTPUT_FILE ${_to} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "gzip ${_from}: ${_rc}")
  endif()
endforeach()
