# Without a display the program must say so and fail, without a window: the
# message box text, then a line naming the display it tried.
function(run_without_display display want)
  if(display STREQUAL "")
    set(env --unset=DISPLAY)
  else()
    set(env DISPLAY=${display})
  endif()
  # A third argument names a Wayland socket that is not there either.
  if(ARGC GREATER 2)
    list(APPEND env WAYLAND_DISPLAY=${ARGV2} XDG_RUNTIME_DIR=${WORKDIR})
  else()
    list(APPEND env --unset=WAYLAND_DISPLAY)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${env} --unset=QT_QPA_PLATFORM ${PROGRAM}
    WORKING_DIRECTORY ${WORKDIR}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    TIMEOUT 60)
  if(rc EQUAL 0)
    message(FATAL_ERROR "exit status 0 without a display")
  endif()
  if(NOT err STREQUAL "OLE Init Fail!\ntessik: no display could be opened (tried ${want})\n")
    message(FATAL_ERROR "display '${display}': unexpected standard error: '${err}'")
  endif()
  message(STATUS "display '${display}': status ${rc}, ${err}")
endfunction()

run_without_display("" "no X display, DISPLAY is not set")
run_without_display(":32101" "the X display \":32101\"")
# X is tried first, then the compositor; each is named.
run_without_display(":32101" "the X display \":32101\", the Wayland display \"tessik-none\"" tessik-none)
run_without_display("" "no X display, DISPLAY is not set, the Wayland display \"tessik-none\"" tessik-none)
