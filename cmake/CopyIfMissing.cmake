# cmake -DSRC=<file> -DDST=<file> [-DOWNER_ONLY=ON] -P CopyIfMissing.cmake: copies only when DST
# does not exist, then touches a stamp so the build knows the step ran. With OWNER_ONLY the file
# (new or already there) is readable and writable by its owner only: it holds credentials.
if(NOT EXISTS "${DST}")
  configure_file("${SRC}" "${DST}" COPYONLY)
endif()
if(OWNER_ONLY)
  file(CHMOD "${DST}" PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
file(TOUCH "${STAMP}")
