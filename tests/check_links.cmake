# Checks the symbols each library of the game takes from the others against
# the README's layout: a library may take only from the folders after its
# folder's arrow ("Qt" for Qt's own libraries), and every edge of the table must
# be crossed by an include or a link, so that the table stays the true picture.
#   cmake -DROOT=<source dir> -DUNITS=<file of "SOURCE|LIBRARY-OR-OBJECT" lines>
#         -DNM=<nm> -DCXXFILT=<c++filt> [-DALL_UNITS=ON] -P check_links.cmake
# Unused edges are looked for only with ALL_UNITS, when every library and
# program of the game was built.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layout.cmake)
file(STRINGS ${UNITS} units)

# Pass one: who defines what. Weak and unique definitions (inline functions,
# templates) are copies every user has, so they make no edge.
set(undefined "")
foreach(unit IN LISTS units)
  string(REPLACE "|" ";" unit "${unit}")
  list(GET unit 0 source)
  list(GET unit 1 path)
  # A unit belongs to the folder of the table its (first) source is in.
  owner_of(${source} folder)
  if(folder STREQUAL "")
    list(APPEND layout_bad "${path} is built from ${source}, which is in no folder of the layout")
    continue()
  endif()
  execute_process(COMMAND ${NM} -P -g ${path} OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "linking: ${NM} failed on ${path}: ${err}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^ ]+) ([A-Za-z])( |$)")
      continue()
    endif()
    set(sym ${CMAKE_MATCH_1})
    set(type ${CMAKE_MATCH_2})
    if(type MATCHES "^[TDBRC]$")
      set("def_${sym}" ${folder})
    elseif(type STREQUAL "U")
      list(APPEND undefined "${folder}|${sym}")
    endif()
  endforeach()
endforeach()

# Pass two: where each undefined symbol comes from. A symbol no library of the
# game defines is Qt's when its mangled name starts with a Qt name; the rest is
# the system's (the C++ and C libraries, X).
set(link_edges "")
set(bad "")
foreach(entry IN LISTS undefined)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 from)
  list(GET entry 1 sym)
  if(DEFINED "def_${sym}")
    set(to ${def_${sym}})
  elseif(sym MATCHES "^_Z(T[VIS])?N?K?[0-9]+(Q[A-Za-z]|q[A-Z]|qt_)")
    set(to Qt)
  else()
    continue()
  endif()
  if(to STREQUAL from OR "${from} -> ${to}" IN_LIST link_edges)
    continue()
  endif()
  list(APPEND link_edges "${from} -> ${to}")
  list(FIND allowed_${from} ${to} at)
  if(at EQUAL -1)
    execute_process(COMMAND ${CXXFILT} ${sym} OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND layout_bad "${from} takes ${name} from ${to}: the edge ${from} -> ${to} is not in the README's layout")
  endif()
endforeach()

if(ALL_UNITS)
  foreach(from IN LISTS layers)
    foreach(to IN LISTS allowed_${from})
      if(NOT "${from} -> ${to}" IN_LIST include_edges AND NOT "${from} -> ${to}" IN_LIST link_edges)
        list(APPEND layout_bad "the README's layout allows ${from} -> ${to}, but no include and no link uses it")
      endif()
    endforeach()
  endforeach()
  set(unused_note ", and every edge of it is used")
endif()

list(LENGTH units n)
list(LENGTH undefined s)
report_layout(linking "the ${s} symbols ${n} libraries and programs take from others keep to the README's layout${unused_note}")
