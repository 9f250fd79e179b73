# Sourced by run.sh, test.sh and the scripts: installs the Debian packages
# glsketch needs, and builds a tree.
#
#   need_packages PACKAGE...
#
# As root, missing packages are installed with apt-get. Anyone else is told
# which packages to install, and the script stops. Where there is no dpkg or
# apt-get (Fedora, Arch, a BSD) nothing is installed: CMake then says what is
# missing.

# To build and start the program, and nothing more.
BUILD_PACKAGES="cmake g++ make freeglut3-dev libgl-dev libgl1-mesa-dri"
# To build and run the tests as well: GoogleTest, and for the end-to-end tests
# Xvfb, Xlib, XTest and libpng.
TEST_PACKAGES="$BUILD_PACKAGES libgtest-dev xvfb libx11-dev libxtst-dev libpng-dev"
# A window manager for the end-to-end tests of a desktop session, and wmctrl
# to close the window through it.
TEST_PACKAGES="$TEST_PACKAGES openbox wmctrl"
# The Wayland desktop: sway headless with Xwayland, wtype for keys, xhost to let
# root's programs onto sway's Xwayland, jq to read sway's tree, and
# libwayland-dev with pkg-config for the small client that gives sway a pointer.
TEST_PACKAGES="$TEST_PACKAGES sway xwayland wtype x11-xserver-utils jq libwayland-dev pkg-config"
# GNOME's and KDE's compositors, headless, each on a session bus of its own
# (dbus-daemon): mutter, with python3-gi for the client of its RemoteDesktop
# API; KWin, with its Breeze frames, the XML of its fake input protocol, and
# gdbus (libglib2.0-bin) for its close action and scripts.
TEST_PACKAGES="$TEST_PACKAGES mutter python3-gi dbus-daemon libglib2.0-bin"
TEST_PACKAGES="$TEST_PACKAGES kwin-wayland kwin-style-breeze plasma-wayland-protocols"
# Checking the desktop entry, the manual page and the Debian package, whose
# dependencies CPack works out with file and dpkg-shlibdeps; lintian and
# appstream's appstreamcli check the package and its AppStream metadata.
TEST_PACKAGES="$TEST_PACKAGES desktop-file-utils man-db dpkg-dev file lintian appstream"
# Python 3 for the check that the README and docs/ name only what exists.
TEST_PACKAGES="$TEST_PACKAGES python3"
# For the checks that .ci/run adds: static analysis and formatting, and the
# program run under valgrind.
LINT_PACKAGES="git clang-format clang-tidy cppcheck"
MEMCHECK_PACKAGES="valgrind"
# For scripts/windows.sh: the Windows cross-compiler, and Wine to run its output.
WINDOWS_PACKAGES="mingw-w64 wine wine64 libwine fonts-wine"
# For scripts/web.sh: emscripten (about 870 MB on disk), which builds the page,
# terser, which minifies the page's own JavaScript, rsvg-convert
# (librsvg2-bin), which draws the page's app icons, and Python's static server,
# which serves it.
WEB_PACKAGES="cmake make emscripten terser librsvg2-bin python3"
# For scripts/web_test.sh: the browsers the page is proven in, with WebKit as
# WebKitGTK's MiniBrowser (libwebkit2gtk-4.1-0) and its WebDriver
# (webkit2gtk-driver); Xvfb, without which Firefox has no WebGL and MiniBrowser
# no window, and node for the browser drivers (npm, which some builds of node
# bring along, is its own package in Debian); the DejaVu fonts, the only ones
# the tests let the browsers use, whatever else is installed.
# The end-to-end tests' packages too: the page's picture is compared with the
# desktop build's.
WEB_TEST_PACKAGES="$WEB_PACKAGES $TEST_PACKAGES chromium firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0"
WEB_TEST_PACKAGES="$WEB_TEST_PACKAGES xvfb nodejs fonts-dejavu-core"
# For scripts/release.sh: the Debian package (dpkg-dev also reads the
# changelog's date), the Windows build and its ZIP, the web ZIP (emscripten,
# terser and librsvg2-bin); and diffoscope,
# which scripts/release_check.sh shows a difference between two releases with.
RELEASE_PACKAGES="$BUILD_PACKAGES git dpkg-dev file mingw-w64 zip emscripten terser librsvg2-bin"
RELEASE_CHECK_PACKAGES="$RELEASE_PACKAGES diffoscope-minimal"

need_packages() {
    if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
        echo "No dpkg or apt-get here: skipping package installation; CMake reports what is missing." >&2
        return 0
    fi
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
    # Right after boot an automatic update may hold apt's locks; wait for it
    # instead of failing. apt-get waits for dpkg's lock itself, but not for
    # the package lists' lock, so the update is tried again while that is held.
    local attempt output
    for attempt in $(seq 60); do
        # In English, to recognise the message.
        if output=$(LC_ALL=C apt-get update -qq 2>&1); then
            break
        fi
        if [ "$attempt" -eq 60 ] || ! grep -q 'Could not get lock' <<<"$output"; then
            echo "$output" >&2
            exit 1
        fi
        [ "$attempt" -eq 1 ] && echo "Waiting for another apt to finish" >&2
        sleep 10
    done
    [ -z "$output" ] || echo "$output" >&2
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# Configures the build tree of the preset $1 (CMakePresets.json), with the
# CMake options that follow.
configure_tree() {
    local preset=$1
    shift
    cmake --preset "$preset" "$@" >/dev/null
}

# Configures and builds the preset $1 (its targets: everything, unless the
# preset names some).
build_tree() {
    configure_tree "$@"
    cmake --build --preset "$1" -j "$(nproc)"
}

# Builds the page (preset "web") and installs its files in build-web/page/.
build_web_page() {
    build_tree web >&2
    rm -rf build-web/page
    cmake --install build-web --prefix build-web/page >/dev/null
}

# What the browser tests (tests/web/) need: their packages, the page built and
# installed, and the npm packages at the versions of their lockfile.
prepare_web_tests() {
    need_packages $WEB_TEST_PACKAGES
    command -v npm >/dev/null || need_packages npm
    build_web_page
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error >&2)
}
