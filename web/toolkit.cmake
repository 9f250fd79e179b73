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

# GL: glsketch's GL 1.1 calls on WebGL, from gl11.js; emscripten's WebGL
# library makes the context. A GL call that gl11.js lacks fails the link.
add_library(Emscripten::GL INTERFACE IMPORTED)
set_target_properties(Emscripten::GL PROPERTIES INTERFACE_LINK_OPTIONS
  "SHELL:--js-library ${CMAKE_CURRENT_LIST_DIR}/gl11.js")
set_property(TARGET Emscripten::GL APPEND PROPERTY INTERFACE_LINK_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/gl11.js)
if(GLSKETCH_WEB_LEGACY_GL)
  # emscripten's emulation, without its "unsafe" shortcuts.
  set_target_properties(Emscripten::GL PROPERTIES INTERFACE_LINK_OPTIONS
    "-sLEGACY_GL_EMULATION=1;-sGL_UNSAFE_OPTS=0")
endif()

# GLUT: emscripten's own, from glut_menus.js what it lacks (menus, the
# window title, the end of the program), and from glut_input.js touch and the
# keyboard in place of a mouse.
add_library(Emscripten::GLUT INTERFACE IMPORTED)
set_target_properties(Emscripten::GLUT PROPERTIES INTERFACE_LINK_OPTIONS
  "SHELL:--js-library ${CMAKE_CURRENT_LIST_DIR}/glut_menus.js;SHELL:--js-library ${CMAKE_CURRENT_LIST_DIR}/glut_input.js")
set_property(TARGET Emscripten::GLUT APPEND PROPERTY INTERFACE_LINK_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/glut_menus.js ${CMAKE_CURRENT_LIST_DIR}/glut_input.js)
set(GLSKETCH_GL Emscripten::GL)
set(GLSKETCH_GLUT Emscripten::GLUT)
