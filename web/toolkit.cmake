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

# The js-libraries go into the program minified by terser: their local
# names shortened, and the names of their own
# properties listed below, which no one outside them uses. The names that
# emscripten, the page, the browser and the tests know (GlutMenus, GL11 and
# GL11.error, the GL and GLUT functions, init) stay. Names that the DOM has
# too (open, close, ...) are listed as well, and shortened (builtins=true):
# these files use no DOM property of those names, only their own objects'.
# The three files share one cache of
# the shortened names, written afresh in a fixed order, as they call each
# other and the build must give the same bytes every time. emscripten itself
# only takes out their blanks and comments. They are therefore plain
# JavaScript, without emscripten's {{{ }}} macros. Each program for the page
# depends on glsketch_web_libraries.
glsketch_require_program(GLSKETCH_TERSER terser)
set(GLSKETCH_WEB_PRIVATE_NAMES
  # gl11.js
  matrices current colour clearColour vertices used primitives drawnWidth
  live fail inPrimitive setUp draw prepare settingUp
  # glut_menus.js, and what its menus and their elements carry
  menus currentMenu attached swallowRelease pressedInWindow inMenu onPress onMove
  onRelease onContextMenu showLevel openSubmenu activate closeFrom onFocusOut onKey
  choose onFrameResized glutOpener glutEntry glutCallback press returnFocus moved
  submenu callback
  # glut_input.js, and its touch and keyboard pointer
  LONG_PRESS SLOP touch fingers pointer openMenu onTouch onPointer onFingerDown
  sameWindow onLongPress onFingerUp spoil forget interrupt STEPS pointerAt
  showPointer onMouseMove windowX windowY timer spoiled fromBottom
  # their own, though the DOM has these names too
  open close show ended elements stop mark)
list(JOIN GLSKETCH_WEB_PRIVATE_NAMES "|" private)
set(GLSKETCH_WEB_LIBRARIES)
set(sources)
set(names ${PROJECT_BINARY_DIR}/js-libraries/names.json)
set(minifying COMMAND ${CMAKE_COMMAND} -E rm -f ${names})
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/js-libraries)
foreach(name gl11 glut_menus glut_input)
  set(source ${CMAKE_CURRENT_LIST_DIR}/${name}.js)
  set(minified ${PROJECT_BINARY_DIR}/js-libraries/${name}.js)
  list(APPEND minifying COMMAND ${GLSKETCH_WITH_NODE_MODULES} ${GLSKETCH_TERSER} ${source} --mangle
    --mangle-props "builtins=true,regex=/^(${private})$/" --name-cache ${names} --output ${minified})
  set(GLSKETCH_WEB_${name} ${minified})
  list(APPEND sources ${source})
  list(APPEND GLSKETCH_WEB_LIBRARIES ${minified})
endforeach()
add_custom_command(OUTPUT ${GLSKETCH_WEB_LIBRARIES} ${minifying} DEPENDS ${sources} VERBATIM)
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
