# A --scale that is no whole number from 1 to 10 stops the program with status 2
# and one line on standard error, before it looks for a display: without one, a
# value that got through would end in the no-display message and status 1.
function(refuse want)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
            ${PROGRAM} ${ARGN}
    WORKING_DIRECTORY ${WORKDIR}
    RESULT_VARIABLE rc
    ERROR_VARIABLE err
    TIMEOUT 60)
  if(NOT rc EQUAL 2 OR NOT err STREQUAL "tessik: ${want}\n")
    message(FATAL_ERROR "'${ARGN}': status ${rc}, standard error '${err}'")
  endif()
endfunction()

set(range "a whole number from 1 to 10")
refuse("--scale wants ${range}, not \"0\"" --scale 0)
refuse("--scale wants ${range}, not \"11\"" --scale 11)
refuse("--scale wants ${range}, not \"1.5\"" --scale 1.5)
refuse("--scale wants ${range}, not \"-2\"" --scale -2)
refuse("--scale wants ${range}, not \"2x\"" --scale=2x)
refuse("--scale wants ${range}, not \"\"" --scale=)
refuse("--scale wants ${range}, not \"99999999999\"" --scale 99999999999)
# The last one counts, and a good one before it does not save a bad one.
refuse("--scale wants ${range}, not \"zwei\"" --scale 2 --scale zwei)
refuse("--scale needs ${range}" --scale)

# A good value gets through to the display check.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          ${PROGRAM} --scale 3
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE rc
  ERROR_VARIABLE err
  TIMEOUT 60)
if(NOT rc EQUAL 1 OR NOT err MATCHES "no display could be opened")
  message(FATAL_ERROR "'--scale 3' without a display: status ${rc}, standard error '${err}'")
endif()

# An option that is neither ours nor the toolkit's stops the program with status
# 2 and names it, before any window; the toolkit's own (-style X) still pass.
function(refuse_unknown want)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PROGRAM} ${ARGN}
    WORKING_DIRECTORY ${WORKDIR}
    RESULT_VARIABLE rc
    ERROR_VARIABLE err
    TIMEOUT 60)
  if(NOT rc EQUAL 2 OR NOT err STREQUAL "tessik: unknown option \"${want}\" (tessik --help lists the options)\n")
    message(FATAL_ERROR "'${ARGN}': status ${rc}, standard error '${err}'")
  endif()
endfunction()
refuse_unknown(--foo --foo)
refuse_unknown(-x --scale 2 -x)
refuse_unknown(--scaled -style Fusion --scaled 4)
refuse_unknown(level.lvl level.lvl)
refuse_unknown(level.lvl -- level.lvl)
