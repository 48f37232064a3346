# Writes the menu entry at install time, naming the installed program by its
# full path: TESSIK_PROGRAM, from DESKTOP_IN to DESKTOP_OUT. A path with a
# space or another character a launcher would take apart is quoted, with the
# escapes a menu entry's Exec line needs.
if(TESSIK_PROGRAM MATCHES "[^A-Za-z0-9/._+-]")
  set(_arg "${TESSIK_PROGRAM}")
  # Inside quotes: \ " ` $ each take a backslash ...
  string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" _arg "${_arg}")
  # ... a field code's % is doubled, and the value's own escapes double every backslash.
  string(REPLACE "%" "%%" _arg "${_arg}")
  string(REPLACE "\\" "\\\\" _arg "${_arg}")
  set(TESSIK_PROGRAM "\"${_arg}\"")
endif()
configure_file("${DESKTOP_IN}" "${DESKTOP_OUT}" @ONLY)
