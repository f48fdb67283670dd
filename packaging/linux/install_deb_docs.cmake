# Run by CPack while it stages the Debian package: the copyright file, lintian's overrides,
# the changelog and the manual page, compressed as Debian's policy wants (gzip -9, no name or time stamp,
# so that the package builds reproducibly). CPack stages under DESTDIR; without one this
# would write into the running system, so it refuses.
if("$ENV{DESTDIR}" STREQUAL "")
  message(FATAL_ERROR "install_deb_docs.cmake runs only inside CPack's staging (DESTDIR is empty)")
endif()
set(_root $ENV{DESTDIR}${CPACK_PACKAGING_INSTALL_PREFIX})
set(_doc ${_root}/share/doc/velmoor-overlay)
set(_man ${_root}/share/man/man1)
file(MAKE_DIRECTORY ${_doc} ${_man})
file(COPY_FILE ${CPACK_VELMOOR_DEB_DOCS}/copyright ${_doc}/copyright)
file(MAKE_DIRECTORY ${_root}/share/lintian/overrides)
file(COPY_FILE ${CPACK_VELMOOR_DEB_DOCS}/lintian-overrides ${_root}/share/lintian/overrides/velmoor-overlay)
foreach(_pair "changelog:${_doc}/changelog.Debian.gz" "velmoor-overlay.1:${_man}/velmoor-overlay.1.gz")
  string(REPLACE ":" ";" _pair ${_pair})
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  execute_process(COMMAND gzip -9 -n -c ${CPACK_VELMOOR_DEB_DOCS}/${_from} OUTPUT_FILE ${_to} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "gzip ${_from}: ${_rc}")
  endif()
endforeach()
