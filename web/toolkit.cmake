# GL and GLUT in the browser, from emscripten (included by the top-level
# CMakeLists.txt when the toolchain is emscripten's). emscripten's headers
# are in its own sysroot; these imported targets carry what linking needs.

# GLSKETCH_WEB_LEGACY_GL builds the page as it was before gl11.js: on
# emscripten's generic legacy GL emulation, at -O3, without the size options.
# Only the benchmark builds it (bench/run.sh web), to compare the cost of a frame.
option(GLSKETCH_WEB_LEGACY_GL "Build the page on emscripten's legacy GL emulation, for comparison" OFF)

# Release builds, the page's, optimise for size: -Oz instead of -O3 makes the
# WebAssembly 0.2 KB smaller gzipped and changes no result (WebAssembly's
# floating point is IEEE's to the bit at any level, without fusing).
if(NOT GLSKETCH_WEB_LEGACY_GL)
  set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
endif()

# emscripten's linker runs its JavaScript optimiser, and terser runs, on
# whichever node is first on the PATH; Debian's modules for both (acorn,
# terser) are found by any node through NODE_PATH. Every link and the
# minifying below get it here, so the tree builds by any command.
set(GLSKETCH_WITH_NODE_MODULES ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${GLSKETCH_WITH_NODE_MODULES})

# The js-libraries go into the program minified: their local names shortened
# by terser (Debian package terser), which spares the names that emscripten
# and the page know them by. emscripten itself only takes out their blanks and
# comments. They are therefore plain JavaScript, without emscripten's {{{ }}}
# macros. Each program for the page depends on glsketch_web_libraries.
find_program(GLSKETCH_TERSER terser REQUIRED)
set(GLSKETCH_WEB_LIBRARIES)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/js-libraries)
foreach(name gl11 glut_menus glut_input)
  set(minified ${PROJECT_BINARY_DIR}/js-libraries/${name}.js)
  add_custom_command(OUTPUT ${minified}
    COMMAND ${GLSKETCH_WITH_NODE_MODULES}
            ${GLSKETCH_TERSER} ${CMAKE_CURRENT_LIST_DIR}/${name}.js --mangle --output ${minified}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${name}.js VERBATIM)
  set(GLSKETCH_WEB_${name} ${minified})
  list(APPEND GLSKETCH_WEB_LIBRARIES ${minified})
endforeach()
add_custom_target(glsketch_web_libraries DEPENDS ${GLSKETCH_WEB_LIBRARIES})

# GL: glsketch's GL 1.1 calls on WebGL, from gl11.js; emscripten's WebGL
# library makes the context. A GL call that gl11.js lacks fails the link.
add_library(Emscripten::GL INTERFACE IMPORTED)
if(GLSKETCH_WEB_LEGACY_GL)
  # emscripten's emulation, without its "unsafe" shortcuts.
  set_target_properties(Emscripten::GL PROPERTIES INTERFACE_LINK_OPTIONS
    "-sLEGACY_GL_EMULATION=1;-sGL_UNSAFE_OPTS=0")
else()
  set_target_properties(Emscripten::GL PROPERTIES
    INTERFACE_LINK_OPTIONS "SHELL:--js-library ${GLSKETCH_WEB_gl11}"
    INTERFACE_LINK_DEPENDS ${GLSKETCH_WEB_gl11})
endif()

# GLUT: emscripten's own, from glut_menus.js what it lacks (menus, the
# window title, the end of the program), and from glut_input.js touch and the
# keyboard in place of a mouse.
add_library(Emscripten::GLUT INTERFACE IMPORTED)
set_target_properties(Emscripten::GLUT PROPERTIES
  INTERFACE_LINK_OPTIONS
    "SHELL:--js-library ${GLSKETCH_WEB_glut_menus};SHELL:--js-library ${GLSKETCH_WEB_glut_input}"
  INTERFACE_LINK_DEPENDS "${GLSKETCH_WEB_glut_menus};${GLSKETCH_WEB_glut_input}")
set(GLSKETCH_GL Emscripten::GL)
set(GLSKETCH_GLUT Emscripten::GLUT)
