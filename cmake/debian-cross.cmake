# Cross-compiles for another of Debian's architectures (arm64, armhf) with
# Debian's own cross compiler, against that architecture's libraries, which
# install beside this machine's (they are Multi-Arch: same):
#   cmake -S . -B build-arm64 --toolchain cmake/debian-cross.cmake -DGLSKETCH_DEBIAN_ARCH=arm64
# The presets "arm64" and "armhf" in CMakePresets.json do just that.
#
# The architecture's name is the one fact given; dpkg-architecture tells the
# rest, so a new architecture needs no change here: its GNU triplet names the
# compiler and the libraries' folder, and its CPU names qemu's user-mode
# emulator (qemu-aarch64-static, qemu-arm-static), which the tests run under.
set(GLSKETCH_DEBIAN_ARCH "" CACHE STRING "The Debian architecture to build for (arm64, armhf)")
# try_compile's projects read this file again, and need the architecture too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GLSKETCH_DEBIAN_ARCH)
if(NOT GLSKETCH_DEBIAN_ARCH)
  message(FATAL_ERROR "Set GLSKETCH_DEBIAN_ARCH to the Debian architecture to build for, "
    "or use a preset that does (cmake --preset arm64)")
endif()

function(glsketch_debian_arch_query variable)
  execute_process(COMMAND dpkg-architecture -a ${GLSKETCH_DEBIAN_ARCH} -q ${variable}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT value)
    message(FATAL_ERROR "dpkg-architecture (Debian's dpkg-dev) does not know the architecture "
      "'${GLSKETCH_DEBIAN_ARCH}'")
  endif()
  set(${variable} ${value} PARENT_SCOPE)
endfunction()
glsketch_debian_arch_query(DEB_HOST_GNU_TYPE)
glsketch_debian_arch_query(DEB_HOST_GNU_CPU)
glsketch_debian_arch_query(DEB_HOST_MULTIARCH)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DEB_HOST_GNU_CPU})
set(CMAKE_C_COMPILER ${DEB_HOST_GNU_TYPE}-gcc)
set(CMAKE_CXX_COMPILER ${DEB_HOST_GNU_TYPE}-g++)
foreach(compiler CMAKE_C_COMPILER CMAKE_CXX_COMPILER)
  find_program(found ${${compiler}} NO_CACHE)
  if(NOT found)
    message(FATAL_ERROR "No ${${compiler}}: scripts/arm64.sh installs Debian's cross compiler "
      "and the ${GLSKETCH_DEBIAN_ARCH} libraries (scripts/packages.txt, group arm)")
  endif()
endforeach()
# Read, with the package's architecture, by the tests (tests/CMakeLists.txt),
# which find it there, and by the end-to-end tests that drive this build.
set(GLSKETCH_EMULATOR_PROGRAM qemu-${DEB_HOST_GNU_CPU}-static)

# The compiler searches the architecture's multiarch folders itself, and CMake
# learns them from it (CMAKE_LIBRARY_ARCHITECTURE): no sysroot is needed, and
# no x86 library is ever found. The build's own tools are this machine's;
# pkg-config, which FindGLUT asks first, reads the port's .pc files alone.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${DEB_HOST_MULTIARCH}/pkgconfig:/usr/share/pkgconfig)
