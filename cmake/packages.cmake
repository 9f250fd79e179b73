# What the build and the tests need from the system, read from
# scripts/packages.txt, where each Debian package is named once with what it
# brings. A check that fails stops configuring with the package to install,
# instead of a later failure on a target or a program that was never found.
#
#   glsketch_package_of(THING VARIABLE)   the package that brings THING
#   glsketch_require_program(VARIABLE PROGRAM)   find_program, or stop
#   glsketch_missing_for_tests(THING)     stop: the tests need THING
#   glsketch_check_test_programs()        every program of the group "test"

set(GLSKETCH_PACKAGE_LIST ${CMAKE_CURRENT_LIST_DIR}/../scripts/packages.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${GLSKETCH_PACKAGE_LIST})
file(STRINGS ${GLSKETCH_PACKAGE_LIST} GLSKETCH_PACKAGE_LINES REGEX "^[^# ]")

# One line of the list: its groups, its package, and what it brings (a list,
# maybe empty).
macro(glsketch_package_fields line groups package brings)
  string(REGEX REPLACE "[ \t]+" ";" ${brings} "${line}")
  list(POP_FRONT ${brings} ${groups} ${package})
  string(REPLACE "," ";" ${groups} "${${groups}}")
endmacro()

function(glsketch_package_of thing variable)
  foreach(line IN LISTS GLSKETCH_PACKAGE_LINES)
    glsketch_package_fields("${line}" groups package brings)
    if(thing IN_LIST brings)
      set(${variable} ${package} PARENT_SCOPE)
      return()
    endif()
    # A port's lines name what differs between ports as @ARCH@, @CPU@...
    foreach(pattern IN LISTS brings)
      if(pattern MATCHES "@[A-Z]+@")
        string(REPLACE "+" "\\+" pattern "${pattern}")  # g++-@TRIPLET@
        string(REGEX REPLACE "@[A-Z]+@" "[a-z0-9_-]+" pattern "${pattern}")
        if(thing MATCHES "^${pattern}$")
          set(${variable} ${package} PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  message(FATAL_ERROR "scripts/packages.txt names no package that brings ${thing}")
endfunction()

function(glsketch_require_program variable program)
  find_program(${variable} ${program})
  if(NOT ${variable})
    glsketch_package_of(${program} package)
    message(FATAL_ERROR "Building this needs ${program}: install the Debian package ${package}.")
  endif()
endfunction()

function(glsketch_missing_for_tests thing)
  glsketch_package_of(${thing} package)
  string(REGEX REPLACE "^(find|python3):" "" what "${thing}")
  message(FATAL_ERROR "The tests need ${what}: install the Debian package ${package} "
    "(./test.sh installs all the test packages), or configure with -DBUILD_TESTING=OFF "
    "to build the program alone.")
endfunction()

# Each program that the tests run is found once here, as GLSKETCH_<program>
# (GLSKETCH_wayland_scanner for wayland-scanner), each file that they read as
# GLSKETCH_<its name> (GLSKETCH_fake_input_xml), and each Python module that
# they import is tried.
function(glsketch_check_test_programs)
  foreach(line IN LISTS GLSKETCH_PACKAGE_LINES)
    glsketch_package_fields("${line}" groups package brings)
    if(NOT "test" IN_LIST groups)
      continue()
    endif()
    foreach(thing IN LISTS brings)
      if(thing MATCHES "^find:")
        continue()  # found by the find_package call that needs it
      elseif(thing MATCHES "^python3:(.*)")
        # Debian's own, whatever else PATH holds (pyenv's, a virtualenv's).
        execute_process(COMMAND /usr/bin/python3 -c "import ${CMAKE_MATCH_1}"
          RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
        if(failed)
          glsketch_missing_for_tests(${thing})
        endif()
      elseif(thing MATCHES "^/")
        file(GLOB found ${thing})
        if(NOT found)
          glsketch_missing_for_tests(${thing})
        endif()
        list(GET found 0 found)
        get_filename_component(name ${thing} NAME)
        string(MAKE_C_IDENTIFIER "GLSKETCH_${name}" variable)
        set(${variable} ${found} CACHE INTERNAL "")
      else()
        string(MAKE_C_IDENTIFIER "GLSKETCH_${thing}" variable)
        find_program(${variable} ${thing})
        if(NOT ${variable})
          glsketch_missing_for_tests(${thing})
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
