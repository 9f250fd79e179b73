# Run by CPack once it has made the ZIP: packs the same files again, so that
# the ZIP holds nothing of the machine, the user or the moment. CPack's own ZIP
# gives each file its owner's user and group IDs and a date in the local time
# zone. Here every file gets the date SOURCE_DATE_EPOCH, as UTC; the files go
# in in the order of their names, without extra fields (`zip -X`), so that the
# bytes follow from the files alone.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "A reproducible ZIP needs SOURCE_DATE_EPOCH")
endif()
set(staging ${CPACK_TEMPORARY_DIRECTORY})  # holds the folder the ZIP unpacks to
cmake_path(GET staging PARENT_PATH parent)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${parent} ${staging}/*)
list(SORT files)
set(ENV{TZ} UTC)
execute_process(COMMAND touch -d @$ENV{SOURCE_DATE_EPOCH} ${files}
  WORKING_DIRECTORY ${parent} COMMAND_ERROR_IS_FATAL ANY)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE ${package})
  execute_process(COMMAND ${CPACK_GLSKETCH_ZIP} -X -9 -q ${package} ${files}
    WORKING_DIRECTORY ${parent} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
