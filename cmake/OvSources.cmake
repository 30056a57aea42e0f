# The build files list every source they build. A file on disk that no list names (a new file, or
# one a merge brought in) would silently stay out of the build, so configuring fails instead.
#
#   ov_check_listed(BASE <dir> GLOBS <patterns relative to dir>... FILES <listed, relative to dir>...)
function(ov_check_listed)
  cmake_parse_arguments(arg "" "BASE" "GLOBS;FILES" ${ARGN})
  set(on_disk)
  foreach(pattern IN LISTS arg_GLOBS)
    file(GLOB_RECURSE hits RELATIVE ${arg_BASE} ${arg_BASE}/${pattern})
    list(APPEND on_disk ${hits})
  endforeach()
  if(on_disk AND arg_FILES)
    list(REMOVE_ITEM on_disk ${arg_FILES})
  endif()
  if(on_disk)
    list(SORT on_disk)
    list(JOIN on_disk "\n  " unlisted)
    message(FATAL_ERROR
      "These files under ${arg_BASE} are in no source list of ${CMAKE_CURRENT_LIST_FILE}; "
      "add them there:\n  ${unlisted}")
  endif()
endfunction()
