#!/usr/bin/env bash
# Runs the tests in instrumented builds:
#   asan  the whole suite with AddressSanitizer + UndefinedBehaviorSanitizer,
#         built with clang together with the fuzz targets, so that
#         `QUILLMAP_FUZZ_BUILD_DIR=build-asan scripts/fuzz.sh` fuzzes from the
#         same build without compiling the libraries again
#   tsan  the platform (hidraw, hotplug), emulated-keyboard, device, protocol,
#         document, fault-injection and main-window controller tests with
#         ThreadSanitizer (only those programs are built)
# With no argument both run. Build folders: build-asan/, build-tsan/ (or
# $QUILLMAP_ASAN_BUILD_DIR / $QUILLMAP_TSAN_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/install-deps.sh" fuzz

# Every report fails the run, leaks included. Two exceptions for system
# libraries the X11 runs load: libxkbcommon-x11 hands strndup() names that are
# not NUL-terminated, which the strict string checks would read past (the
# bound is what strndup honours), and libdbus keeps a connection cache until
# exit (scripts/lsan.supp).
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_strndup=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
export QT_QPA_PLATFORM=offscreen

run_asan() {
    local build="${QUILLMAP_ASAN_BUILD_DIR:-$root/build-asan}"
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer: whole suite ($build)"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_COMPILER=clang++-14 -DQUILLMAP_SANITIZE=address,undefined \
        -DQUILLMAP_BUILD_FUZZ=ON -DQUILLMAP_BUILD_TESTS=ON -DQUILLMAP_BUILD_GUI=ON \
        -DQUILLMAP_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build" -j "$jobs"
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
}

run_tsan() {
    local build="${QUILLMAP_TSAN_BUILD_DIR:-$root/build-tsan}"
    # The crash-safety tests fork and kill a single-threaded saver: nothing
    # for ThreadSanitizer to see, and slow under it.
    local suites=(platform sim link config editing robustness app)
    local filters=("*" "*" "*" "*" "*" "-CrashSafety.*"
        "MainController*:*OpenBeforeFirstCheck*:PostedKeyboardEvents.*:SerialWork.*")
    echo "== ThreadSanitizer: ${suites[*]} ($build)"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_COMPILER=clang++-14 -DQUILLMAP_SANITIZE=thread \
        -DQUILLMAP_BUILD_GUI=OFF -DQUILLMAP_BUILD_BENCH=OFF >/dev/null
    # The skin generator runs at build time (test_app reads its output); it
    # is no subject of this run, and uninstrumented Qt only gives false reports.
    TSAN_OPTIONS="report_bugs=0" cmake --build "$build" -j "$jobs" --target "${suites[@]/#/test_}"
    local i
    for i in "${!suites[@]}"; do
        local program="$build/tests/test_${suites[$i]}"
        if ! "$program" --gtest_brief=1 --gtest_filter="${filters[$i]}"; then
            echo "test_${suites[$i]} FAILED under ThreadSanitizer" >&2
            return 1
        fi
    done
    echo "ThreadSanitizer: no reports"
}

what=("$@")
if ((${#what[@]} == 0)); then
    what=(asan tsan)
fi
for w in "${what[@]}"; do
    case "$w" in
        asan) run_asan ;;
        tsan) run_tsan ;;
        *) echo "usage: $0 [asan] [tsan]" >&2; exit 2 ;;
    esac
done
