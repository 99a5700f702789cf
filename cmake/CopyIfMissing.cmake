# cmake -DSRC=<file> -DDST=<file> -P CopyIfMissing.cmake: copies only when DST does not exist,
# then touches a stamp so the build knows the step ran.
if(NOT EXISTS "${DST}")
  configure_file("${SRC}" "${DST}" COPYONLY)
endif()
file(TOUCH "${STAMP}")
