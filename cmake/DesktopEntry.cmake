# Run by `cmake --install` (see Install.cmake, which sets the SCRIVLET_* variables): writes the
# desktop entry with Exec naming the installed executable and installs it.
set(exec "${CMAKE_INSTALL_PREFIX}/${SCRIVLET_BINDIR}/scrivlet")
if(exec MATCHES "[\n\r\t]")
  message(FATAL_ERROR "the install prefix holds a control character: ${CMAKE_INSTALL_PREFIX}")
endif()
if(NOT exec MATCHES "^[A-Za-z0-9/._+-]+$")
  # A quoted argument: ", `, $ and \ take a backslash, which the value's own escaping doubles;
  # "%" is doubled so it is not read as a field code.
  string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\\\"" exec "${exec}")
  string(REPLACE "`" "\\\\`" exec "${exec}")
  string(REPLACE "$" "\\\\$" exec "${exec}")
  string(REPLACE "%" "%%" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
set(SCRIVLET_EXEC "${exec}")
get_filename_component(entry_name "${SCRIVLET_ENTRY_TEMPLATE}" NAME_WLE)
configure_file("${SCRIVLET_ENTRY_TEMPLATE}" "${SCRIVLET_ENTRY_STAGING}/${entry_name}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${SCRIVLET_APPLICATIONS_DIR}" TYPE FILE
     FILES "${SCRIVLET_ENTRY_STAGING}/${entry_name}")
