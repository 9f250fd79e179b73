#!/usr/bin/env bash
# Builds the Debian package from the build tree into OUT_DIR, for the package
# tests that follow, and unpacks it once for them: its files into
# OUT_DIR/files, its control files into OUT_DIR/control.
#   package_build.sh BUILD_DIR OUT_DIR VERSION
set -euo pipefail
build=$1
out=$2
version=$3
fail() { echo "package: $*" >&2; exit 1; }

for tool in dpkg-shlibdeps file; do
    command -v "$tool" >/dev/null || fail "needs $tool (scripts/packages.txt names its package)"
done
rm -rf "$out"
mkdir -p "$out"
cd "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >cpack.log 2>&1 ||
    fail "cpack failed: $(cat cpack.log)"
# CPack says why it left dependencies out, but still succeeds.
if grep -qi 'warning\|error' cpack.log; then fail "cpack complained: $(cat cpack.log)"; fi
package=glsketch_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
[ -f "$package" ] || fail "no package in $out: $(ls)"
dpkg-deb -x "$package" files
dpkg-deb -e "$package" control
