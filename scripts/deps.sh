# Sourced by run.sh, test.sh and the scripts: installs the Debian packages
# glsketch needs, and builds a tree.
#
#   need_packages PACKAGE...
#   packages_of GROUP...      (the groups of scripts/packages.txt)
#
# As root, missing packages are installed with apt-get. Anyone else is told
# which packages to install, and the script stops. Where there is no dpkg or
# apt-get (Fedora, Arch, a BSD) nothing is installed: CMake then says what is
# missing.

# The packages, each named once, with the groups that need them:
# scripts/packages.txt. A script's packages are its groups' and those of the
# groups it builds on.
PACKAGE_LIST="$(dirname "${BASH_SOURCE[0]}")/packages.txt"

# The packages of the groups named, in the list's order, each once.
packages_of() {
    awk -v wanted=" $* " '
        /^[[:space:]]*(#|$)/ { next }
        {
            n = split($1, groups, ",")
            for (i = 1; i <= n; i++)
                if (index(wanted, " " groups[i] " ") && !seen[$2]++) { print $2; break }
        }' "$PACKAGE_LIST" | tr '\n' ' '
}

BUILD_PACKAGES=$(packages_of build)
TEST_PACKAGES=$(packages_of build test)
LINT_PACKAGES=$(packages_of lint)
MEMCHECK_PACKAGES=$(packages_of memcheck)
WINDOWS_PACKAGES=$(packages_of windows)
WEB_PACKAGES=$(packages_of web)
# The page's picture is compared with the desktop build's, so the browser
# tests need the end-to-end tests' packages too.
WEB_TEST_PACKAGES=$(packages_of web build test web-test)
RELEASE_PACKAGES=$(packages_of build release)
RELEASE_CHECK_PACKAGES=$(packages_of build release release-check)
# The X measurement drives windows with the end-to-end tests' driver.
BENCH_PACKAGES=$(packages_of build test bench)
# Drawing the benchmarks' pictures needs matplotlib alone.
BENCH_PICTURES_PACKAGES=$(packages_of bench-pictures)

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
    command -v npm >/dev/null || need_packages $(packages_of npm)
    build_web_page
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error >&2)
}
