#!/usr/bin/env bash
# Installs the system packages and runs the whole test suite three times: built with
# AddressSanitizer and UndefinedBehaviorSanitizer, built with ThreadSanitizer (the threads
# of the plug-in meet in many tests: audio, renderer, host and message thread), and in a
# plain optimised build, where the allocation and lock probes of the real-time tests work
# (the sanitizers bring their own allocator and skip them), and which also builds the
# benchmark programs (each statically linked program is several times larger under a
# sanitizer). Any failing test or sanitizer report fails the run.
#   SANITIZE=thread scripts/test.sh             runs only the ThreadSanitizer pass.
#   SANITIZE=address,undefined scripts/test.sh  runs that pass and the optimised one.
#   GRS_JOBS=4 scripts/test.sh                  limits the parallel compile and test jobs.
# A full run removes each sanitizer build once its pass has passed (each takes several GB);
# GRS_KEEP_BUILDS=1 keeps them. The single-pass forms above always keep theirs.
# The tests of screen code draw on a virtual X server that this script starts (and stops)
# itself, also where a desktop is running; without one they skip, and under CI they fail.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${GRS_JOBS:-$(nproc)}"
./scripts/install-deps.sh

# A private Xvfb on a free display number, gone when the script ends. It must not reset when
# its last client leaves: a test connecting during such a reset finds no display.
start_virtual_display() {
    local fd_file
    fd_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$fd_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
        [ -s "$fd_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$fd_file" ]; then
        echo "test.sh: Xvfb did not start" >&2
        exit 1
    fi
    export DISPLAY=":$(head -n 1 "$fd_file")"
    rm -f "$fd_file"
}
start_virtual_display

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
export LC_ALL=C

# The tests of screen code share one X server, and each test window takes its keyboard focus:
# run them one at a time after the others, so that no window loses its focus to another's. The
# host tests open the editor view in real windows and read the screen back.
screen_labels='^(ui_core|panels|curve_editor|editor|gui|plugin_host)$'

# One pass: configure, build and run every test. Arguments: sanitizers (empty for none),
# build type, build directory, whether the benchmarks are built too.
run_pass()
{
    cmake -S . -B "$3" -G Ninja -DCMAKE_BUILD_TYPE="$2" \
        -DGRS_SANITIZE="$1" -DGRS_BUILD_TESTS=ON -DGRS_BUILD_BENCH="$4"
    cmake --build "$3" --parallel "$jobs"
    ctest --test-dir "$3" --output-on-failure --parallel "$jobs" --timeout 900 -LE "$screen_labels"
    ctest --test-dir "$3" --output-on-failure --timeout 900 -L "$screen_labels"
}

# Removes a passed sanitizer build unless asked to keep it.
drop_build()
{
    [ "${GRS_KEEP_BUILDS:-0}" = 1 ] || rm -rf "$1"
}

case "${SANITIZE:-}" in
    "")
        run_pass address,undefined RelWithDebInfo build/test-address-undefined OFF
        drop_build build/test-address-undefined
        run_pass thread RelWithDebInfo build/test-thread OFF
        drop_build build/test-thread
        run_pass "" Release "${RELEASE_BUILD_DIR:-build/test-release}" ON
        ;;
    thread)
        run_pass thread RelWithDebInfo "${BUILD_DIR:-build/test-thread}" OFF
        ;;
    *)
        run_pass "$SANITIZE" RelWithDebInfo "${BUILD_DIR:-build/test-${SANITIZE//,/-}}" OFF
        run_pass "" Release "${RELEASE_BUILD_DIR:-build/test-release}" ON
        ;;
esac
