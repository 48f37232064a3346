# Without a display the program must say so and fail, without a window.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          ${PROGRAM}
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 60)
if(rc EQUAL 0)
  message(FATAL_ERROR "exit status 0 without a display")
endif()
if(NOT err MATCHES "OLE Init Fail!")
  message(FATAL_ERROR "no \"OLE Init Fail!\" on standard error: '${err}'")
endif()
message(STATUS "status ${rc}, message on standard error")
