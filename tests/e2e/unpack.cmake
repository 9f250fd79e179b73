# Unpacks ARCHIVE into an emptied DESTINATION: cmake -DARCHIVE=... -DDESTINATION=... -P unpack.cmake
if(NOT EXISTS "${ARCHIVE}")
  message(FATAL_ERROR "${ARCHIVE} does not exist; `cpack -G ZIP` in the Windows build tree makes it")
endif()
file(REMOVE_RECURSE "${DESTINATION}")
file(ARCHIVE_EXTRACT INPUT "${ARCHIVE}" DESTINATION "${DESTINATION}")
