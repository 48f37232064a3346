# Opens every folder below (and including) each of OPEN_ROOTS to every user,
# whatever the umask of whoever installs or packages. Run by the install on the
# game's own folders, and by cpack on its staging tree, all of it the package's.
if(NOT DEFINED OPEN_ROOTS)
  set(OPEN_ROOTS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
cmake_policy(PUSH)
cmake_policy(SET CMP0009 NEW)  # links are not followed
foreach(_root IN LISTS OPEN_ROOTS)
  file(GLOB_RECURSE _dirs LIST_DIRECTORIES true "${_root}/*")
  foreach(_d IN LISTS _dirs ITEMS "${_root}")
    if(IS_DIRECTORY "${_d}" AND NOT IS_SYMLINK "${_d}")
      file(CHMOD "${_d}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
           WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
endforeach()
cmake_policy(POP)
