# Runs the program without a display on one option; rc, out and err, with
# the output kept or sent where ARGN says (OUTPUT_FILE /dev/full).
macro(run_info option)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
            ${PROGRAM} ${option}
    WORKING_DIRECTORY ${WORKDIR}
    RESULT_VARIABLE rc
    ERROR_VARIABLE err
    TIMEOUT 60
    ${ARGN})
endmacro()

# --help and --version print and exit 0 before the program looks for a display.
foreach(option --help --version)
  run_info(${option} OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "'${option}': status ${rc}, standard error '${err}'")
  endif()
  if(option STREQUAL "--help" AND NOT out MATCHES "--scale N" )
    message(FATAL_ERROR "--help does not name the options: '${out}'")
  endif()
  if(option STREQUAL "--version" AND NOT out STREQUAL "tessik ${VERSION}\n")
    message(FATAL_ERROR "--version printed '${out}'")
  endif()
endforeach()

# Output that cannot be written (a full disk) is an error, not a success.
foreach(option --help --version)
  run_info(${option} OUTPUT_FILE /dev/full)
  if(rc EQUAL 0 OR NOT err MATCHES "^tessik: cannot write to standard output: ")
    message(FATAL_ERROR "'${option}' into a full disk: status ${rc}, standard error '${err}'")
  endif()
endforeach()
