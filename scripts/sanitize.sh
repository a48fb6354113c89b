#!/usr/bin/env bash
# The sanitizer run: every test under AddressSanitizer + UndefinedBehaviorSanitizer
# (build-asan/), then the threaded suites under ThreadSanitizer (build-tsan/).
# Installs what it needs, like ./test.sh. Arguments go to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
configure() { # folder sanitizers
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAMULET_WERROR=ON \
        -DRAMULET_SANITIZE="$2" "${launcher[@]}" >/dev/null
}

# Suites whose code runs on more than one thread.
threaded='^(tst_folderwalk|tst_parallelwalk|tst_listingjob|tst_listingfeed|tst_threadfailure|tst_heapprefaulter|commands_.*)$'
threaded_targets=(tst_folderwalk tst_parallelwalk tst_listingjob tst_listingfeed tst_threadfailure tst_heapprefaulter
                  commands_listingcommand commands_listingstatus commands_savecommand
                  commands_threadfailure_window commands_walkfailure_window)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
configure build-asan address,undefined
cmake --build build-asan --parallel "$(nproc)"
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" "$@"

echo "== ThreadSanitizer: the threaded suites"
configure build-tsan thread
cmake --build build-tsan --parallel "$(nproc)" --target "${threaded_targets[@]}"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure --parallel "$(nproc)" -R "$threaded" "$@"
