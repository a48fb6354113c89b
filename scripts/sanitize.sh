#!/usr/bin/env bash
# The sanitizer run: every test under AddressSanitizer + UndefinedBehaviorSanitizer
# (build-asan/), then the suites labelled "threads" under
# ThreadSanitizer (build-tsan/). Tests labelled "unsanitized" (manual pages,
# screenshots, the page in chromium: nothing a sanitizer sees) run only in
# ./test.sh. tools/slowfs is built without sanitizers in both trees.
# Installs what it needs, like ./test.sh. Arguments go to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# -O1 -g1: what the sanitizers are made for (line numbers in every report),
# and a good deal less compile time than -O2 -g across four dozen suites.
# No benchmark drivers: nothing runs them here.
configure() { # folder sanitizers
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DRAMULET_BENCHMARKS=OFF -DRAMULET_WERROR=ON \
        -DRAMULET_SANITIZE="$2" "${launcher[@]}" >/dev/null
}

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
configure build-asan address,undefined
cmake --build build-asan --parallel "$(nproc)"
# LeakSanitizer on: scripts/lsan.supp holds only what system libraries
# leave, never our own code.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1" \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" -LE '^unsanitized$' "$@"

# The suites whose code runs on more than one thread carry the CTest label
# "threads" where they are declared (tests/*/CMakeLists.txt); the target
# tests-threads builds exactly those.
# die_after_fork=0: QProcess starts its children with a vfork-like clone
# that shares the parent's memory, which ThreadSanitizer takes for a fork of
# the whole multi-threaded test process, refusing every thread it starts
# afterwards; the children exec at once, and no test forks without exec.
echo "== ThreadSanitizer: the suites labelled threads"
configure build-tsan thread
cmake --build build-tsan --parallel "$(nproc)" --target tests-threads
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$PWD/scripts/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure --parallel "$(nproc)" -L '^threads$' --no-tests=error "$@"
