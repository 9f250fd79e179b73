#!/usr/bin/env bash
# Builds glsketch for Debian's ARM ports on this machine with Debian's cross
# compilers, and tests it there under qemu's user-mode emulator: arm64, the
# 64-bit Raspberry Pi OS (and Debian and Ubuntu on ARM), and armhf, the
# 32-bit one (ARMv7: the Pi 2 and later).
#
#   scripts/arm64.sh            every port: the presets that inherit
#                               "debian-arm" in CMakePresets.json
#   scripts/arm64.sh armhf      the ports named
#
# For each port: the program in build-<port>/glsketch (preset <port>), its
# unit and package tests run there under qemu, and the Debian package
# build-<port>/glsketch_<version>_<port>.deb. Then, from a build of this
# machine's (preset "arm-e2e", in build-arm-e2e/), the end-to-end tests that
# prove the program drive each port's glsketch under qemu on Xvfb, and
# compare its pictures with this machine's build.
#
# This machine has no binfmt_misc to start an ARM program by itself: the
# emulator is named on each command line (CMAKE_CROSSCOMPILING_EMULATOR, and
# GLSKETCH_E2E_WRAPPER for the end-to-end tests). Delete build-<port>/ and
# build-arm-e2e/ to start afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $ARM_TEST_PACKAGES

known=" $(arm_architectures)"
ports=("$@")
[ ${#ports[@]} -gt 0 ] || read -ra ports <<<"$known"
for port in "${ports[@]}"; do
    if [[ "$known " != *" $port "* ]]; then
        echo "arm64.sh: '$port' is none of the ARM ports that glsketch builds for:$known" >&2
        exit 1
    fi
done
for port in "${ports[@]}"; do
    need_port "$port"
done

trees=()
for port in "${ports[@]}"; do
    echo "arm64.sh: $port, built and tested under qemu" >&2
    # A port is its configure preset alone, which builds in build-<port>/.
    tree=build-$port
    configure_tree "$port"
    cmake --build "$tree" -j "$(nproc)"
    cpack --config "$tree/CPackConfig.cmake" -B "$tree" >/dev/null
    ctest --test-dir "$tree" -j "$(nproc)" --output-on-failure
    trees+=("$PWD/$tree")
done

echo "arm64.sh: the end-to-end tests of ${ports[*]}, under qemu" >&2
configure_tree arm-e2e -DGLSKETCH_ARM_BUILDS="$(IFS=';' && echo "${trees[*]}")"
cmake --build --preset arm-e2e -j "$(nproc)"
ctest --preset arm-e2e -j "$(nproc)"
