# Authenticode signing of what a Windows user downloads: the program, the uninstaller and
# the installer, each by sign_file.sh (osslsigncode). On when VELMOOR_SIGN_CERT and
# VELMOOR_SIGN_KEY name a certificate and its private key; scripts/build-windows.sh
# sets them from the environment of the same names, with the optional
# VELMOOR_SIGN_PASSWORD_FILE and VELMOOR_SIGN_TIMESTAMP_URL. Included by distribution.cmake,
# after the program's target.
#
# Sets VELMOOR_SIGNING (ON or OFF); VELMOOR_SIGN_ENV, the command prefix that hands the
# settings to VELMOOR_SIGN_SCRIPT (signs the file it is given); VELMOOR_SIGN_STAMP, a file
# that changes with the settings.
set(VELMOOR_SIGN_CERT "" CACHE FILEPATH "code-signing certificate (PEM or DER); empty: not signed")
set(VELMOOR_SIGN_KEY "" CACHE FILEPATH "the certificate's private key (PEM or DER)")
set(VELMOOR_SIGN_PASSWORD_FILE "" CACHE FILEPATH "file holding the key's password, if it has one")
set(VELMOOR_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping server; empty: no time stamp")

set(VELMOOR_SIGNING OFF)
set(_sign_settings "not signed")
if(VELMOOR_SIGN_CERT OR VELMOOR_SIGN_KEY)
  if(NOT VELMOOR_SIGN_CERT OR NOT VELMOOR_SIGN_KEY)
    message(FATAL_ERROR "signing needs both VELMOOR_SIGN_CERT and VELMOOR_SIGN_KEY")
  endif()
  foreach(_file ${VELMOOR_SIGN_CERT} ${VELMOOR_SIGN_KEY} ${VELMOOR_SIGN_PASSWORD_FILE})
    if(NOT EXISTS ${_file})
      message(FATAL_ERROR "signing: ${_file} does not exist")
    endif()
  endforeach()
  find_program(VELMOOR_OSSLSIGNCODE osslsigncode)
  if(NOT VELMOOR_OSSLSIGNCODE)
    message(FATAL_ERROR "signing needs osslsigncode (Debian package osslsigncode)")
  endif()
  set(VELMOOR_SIGNING ON)
  set(VELMOOR_SIGN_ENV ${CMAKE_COMMAND} -E env
    VELMOOR_SIGN_CERT=${VELMOOR_SIGN_CERT} VELMOOR_SIGN_KEY=${VELMOOR_SIGN_KEY}
    VELMOOR_SIGN_PASSWORD_FILE=${VELMOOR_SIGN_PASSWORD_FILE} VELMOOR_SIGN_TIMESTAMP_URL=${VELMOOR_SIGN_TIMESTAMP_URL})
  set(VELMOOR_SIGN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/sign_file.sh)
  # A new certificate or key signs again, as a new path does.
  file(SHA256 ${VELMOOR_SIGN_CERT} _cert_hash)
  file(SHA256 ${VELMOOR_SIGN_KEY} _key_hash)
  set(_sign_settings "${VELMOOR_SIGN_CERT} ${_cert_hash}\n${VELMOOR_SIGN_KEY} ${_key_hash}\n${VELMOOR_SIGN_TIMESTAMP_URL}")
endif()

# Written only when the settings change: the program is linked, and signed, again then.
set(VELMOOR_SIGN_STAMP ${CMAKE_BINARY_DIR}/signing-settings.txt)
file(CONFIGURE OUTPUT ${VELMOOR_SIGN_STAMP} CONTENT "${_sign_settings}\n" @ONLY)
set_property(TARGET velmoor-overlay APPEND PROPERTY LINK_DEPENDS ${VELMOOR_SIGN_STAMP})
if(VELMOOR_SIGNING)
  add_custom_command(TARGET velmoor-overlay POST_BUILD
    COMMAND ${VELMOOR_SIGN_ENV} ${VELMOOR_SIGN_SCRIPT} $<TARGET_FILE:velmoor-overlay>
    VERBATIM)
endif()
