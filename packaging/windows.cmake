# The Windows package: `cpack -G ZIP` in a Windows build tree gives
# glsketch-<version>-win64.zip, a folder to unpack anywhere and run from.
# freeglut is linked into glsketch.exe, so its licence notice goes along;
# documents.cmake adds the README, docs/ and glsketch's licence.
set(GLSKETCH_FREEGLUT_LICENSE "" CACHE FILEPATH
    "freeglut's licence notice (COPYING in its sources), shipped in the ZIP")
install(TARGETS glsketch RUNTIME DESTINATION .)
if(EXISTS "${GLSKETCH_FREEGLUT_LICENSE}")
  include(${CMAKE_CURRENT_LIST_DIR}/documents.cmake)
  install(FILES ${GLSKETCH_FREEGLUT_LICENSE} DESTINATION . RENAME LICENSE-freeglut.txt)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME glsketch)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_SYSTEM_NAME win64)  # glsketch-1.0.0-win64.zip
  set(CPACK_STRIP_FILES ON)     # the build keeps debug information; the package need not
  if(GLSKETCH_REPRODUCIBLE)
    glsketch_require_program(GLSKETCH_ZIP zip)
    set(CPACK_GLSKETCH_ZIP ${GLSKETCH_ZIP})  # CPack hands on its own variables only
    set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible_zip.cmake)
  endif()
  include(CPack)
else()
  # Building needs no package; a package without the notice would break freeglut's licence.
  message(STATUS "No ZIP package: set GLSKETCH_FREEGLUT_LICENSE to freeglut's COPYING for one")
endif()
