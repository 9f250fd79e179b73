# GL and GLUT in the browser, from emscripten (included by the top-level
# CMakeLists.txt when the toolchain is emscripten's). emscripten's headers
# are in its own sysroot; these imported targets carry what linking needs.
#
# GL: glBegin and glEnd need emscripten's legacy GL emulation, without its
# "unsafe" shortcuts.
add_library(Emscripten::GL INTERFACE IMPORTED)
set_target_properties(Emscripten::GL PROPERTIES INTERFACE_LINK_OPTIONS
  "-sLEGACY_GL_EMULATION=1;-sGL_UNSAFE_OPTS=0")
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
