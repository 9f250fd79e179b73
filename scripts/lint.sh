#!/usr/bin/env bash
# Static checks: formatting (.clang-format), clang-tidy (.clang-tidy) and
# cppcheck, over the program and its tests. Fails on any finding.
#
# A finding that is wrong is suppressed where it occurs, with its reason:
#   // NOLINT(check-name): reason                        for clang-tidy
#   // cppcheck-suppress id ; reason                     for cppcheck
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $TEST_PACKAGES $LINT_PACKAGES  # the tests are analysed too, so their libraries must be there

# Every C++ file in git, generated ones and build trees excluded by git itself.
mapfile -t sources < <(git ls-files '*.cpp' '*.h')

echo "clang-format: ${#sources[@]} files" >&2
clang-format --dry-run --Werror "${sources[@]}"

# Both analysers read the compile commands of the ordinary build tree.
configure_tree test  # in build/; configures, or refreshes compile_commands.json for new files

echo "clang-tidy" >&2
run-clang-tidy -quiet -p build -j "$(nproc)" "$PWD/(app|model|render|commands|tests)/" \
    >build/clang-tidy.log 2>&1 || {
    grep -E 'warning:|error:' build/clang-tidy.log | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2
    echo "clang-tidy found the above (full log: build/clang-tidy.log)" >&2
    exit 1
}

echo "cppcheck" >&2
# warning, style, performance and portability findings; the libraries tell it
# what GoogleTest's macros and the GL functions are.
cppcheck --project=build/compile_commands.json --std=c++17 -j "$(nproc)" -q \
    --enable=warning,style,performance,portability,information \
    --library=googletest --library=opengl --library=posix \
    --inline-suppr --error-exitcode=1 \
    --template='{file}:{line}: {severity} [{id}] {message}'
echo "static checks: no findings" >&2
