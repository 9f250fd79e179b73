# Sourced by run.sh and test.sh: installs the Debian packages glsketch needs.
#
#   need_packages PACKAGE...
#
# As root, missing packages are installed with apt-get. Anyone else is told
# which packages to install, and the script stops.

# To build and start the program.
BUILD_PACKAGES="cmake g++ make freeglut3-dev libgl-dev libgl1-mesa-dri libgtest-dev"
# To run the tests as well.
TEST_PACKAGES="$BUILD_PACKAGES xvfb libx11-dev libxtst-dev libpng-dev"
# A window manager for the end-to-end tests of a desktop session, and wmctrl
# to close the window through it.
TEST_PACKAGES="$TEST_PACKAGES openbox wmctrl"
# Checking the desktop entry, the manual page and the Debian package, whose
# dependencies CPack works out with file and dpkg-shlibdeps; lintian and
# appstream's appstreamcli check the package and its AppStream metadata.
TEST_PACKAGES="$TEST_PACKAGES desktop-file-utils man-db dpkg-dev file lintian appstream"
# For the checks that .ci/run adds: static analysis and formatting, and the
# program run under valgrind.
LINT_PACKAGES="git clang-format clang-tidy cppcheck"
MEMCHECK_PACKAGES="valgrind"
# For scripts/windows.sh: the Windows cross-compiler, and Wine to run its output.
WINDOWS_PACKAGES="mingw-w64 wine wine64 libwine fonts-wine"

need_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "glsketch needs these Debian packages: ${missing[*]}" >&2
        echo "Install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >&2
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# Configures (once) and builds the tree in $1.
build_tree() {
    local dir=$1
    shift
    [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}
