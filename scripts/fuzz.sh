#!/usr/bin/env bash
# Builds the fuzzing configuration (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; -DGRS_FUZZ=ON in build/fuzz) and runs every fuzz target of
# tests/fuzz for the given time, printing per target the inputs run, the coverage reached and
# any crash, hang, leak or failed property, whose input is saved under build/fuzz/artifacts/.
#   scripts/fuzz.sh [SECONDS]          every target for SECONDS (default 60) each
#   FUZZ_RUNS=1000000 scripts/fuzz.sh 3600   each target until that many inputs ran (or the
#                                      time ran out, whichever comes first)
#   FUZZ_TARGETS="equation host_state" scripts/fuzz.sh 30   only those targets
#   FUZZ_PARALLEL=5 scripts/fuzz.sh    that many targets at once (default 1)
#   FUZZ_WORKERS=4 scripts/fuzz.sh     that many processes per target, sharing its corpus
#                                      (FUZZ_RUNS is then their sum; default 1)
#   Keep FUZZ_PARALLEL x FUZZ_WORKERS below the number of cores: the 2 s time-out per input is
#   wall-clock time, so on an overloaded machine a slow input is reported as a hang.
#   scripts/fuzz.sh --minimise         merges each seed corpus (tests/fuzz/corpus/<target>)
#                                      into its smallest equivalent, in place
# The seed corpus is only read: what a run finds goes into build/fuzz/corpus/<target>, which
# later runs start from too. scripts/test.sh runs every target once over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

minimise=0
seconds=60
if [ "${1:-}" = "--minimise" ]; then
    minimise=1
elif [ -n "${1:-}" ]; then
    seconds="$1"
fi
build=build/fuzz
jobs="${GRS_JOBS:-4}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DGRS_FUZZ=ON -DGRS_BUILD_TESTS=OFF -DGRS_BUILD_BENCH=OFF -DGRS_BUILD_PLUGIN=OFF >/dev/null
targets="${FUZZ_TARGETS:-$(cat "$build/fuzz-targets.txt")}"
bin="$build/tests/fuzz"
mkdir -p "$build/logs"
echo "fuzz: building $(echo $targets | wc -w) targets in $build"
if ! cmake --build "$build" --parallel "$jobs" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done) \
    >"$build/logs/build.log" 2>&1; then
    tail -n 40 "$build/logs/build.log"
    exit 1
fi

# The longest input each target is given: the file formats take their seeds' size.
max_len_of() {
    case "$1" in
        equation|download_name) echo 4096 ;;
        update_answer|community_reply|community_transfer|user_settings|catalog_store) echo 65536 ;;
        *) echo 0 ;;
    esac
}

# The dictionary of each target's format (tests/fuzz/corpus/<format>.dict).
dict_of() {
    case "$1" in
        equation) echo equation ;;
        community_reply|community_transfer|update_answer) echo json ;;
        catalog_store|user_settings) echo xml ;;
        download_name) echo download-name ;;
        *) echo value-tree ;;
    esac
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/fuzz/ubsan.supp"
export LC_ALL=C
# The processor's targets must not reach the desktop's secret service.
export DBUS_SESSION_BUS_ADDRESS=disabled:

seeds=tests/fuzz/corpus

if [ "$minimise" = 1 ]; then
    # The inputs that found a fault (regression-*) stay as they are, under their names.
    for t in $targets; do
        merged=$(mktemp -d) others=$(mktemp -d)
        find "$seeds/$t" -maxdepth 1 -type f ! -name 'regression-*' -exec mv {} "$others"/ \;
        "$bin/fuzz_$t" -merge=1 -timeout=2 -rss_limit_mb=2048 "$merged" "$others" >/dev/null 2>&1
        cp "$merged"/* "$seeds/$t"/ 2>/dev/null || true
        rm -rf "$merged" "$others"
        echo "$t: $(ls "$seeds/$t" | wc -l) inputs kept"
    done
    exit 0
fi

run_target() {
    local t="$1" work="$build/corpus/$1" artifacts="$build/artifacts/$1/" log="$build/logs/$1.log"
    local workers="${FUZZ_WORKERS:-1}"
    mkdir -p "$work" "$artifacts" "$(dirname "$log")"
    local limit=(-max_total_time="$seconds")
    [ -n "${FUZZ_RUNS:-}" ] && limit+=(-runs="$(((FUZZ_RUNS + workers - 1) / workers))")
    local options=(-timeout=2 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts")
    local max_len
    max_len=$(max_len_of "$t")
    [ "$max_len" != 0 ] && options+=(-max_len="$max_len")
    options+=(-dict="$seeds/$(dict_of "$t").dict")
    local start=$SECONDS status=0 w pids=()
    # Each worker writes what it finds into the shared corpus and picks up the others' finds
    # (libFuzzer reloads its first corpus folder every second).
    for ((w = 1; w <= workers; ++w)); do
        local wlog="$log"
        [ "$workers" -gt 1 ] && wlog="$build/logs/$t.$w.log"
        "$bin/fuzz_$t" "${options[@]}" "${limit[@]}" "$work" "$seeds/$t" >"$wlog" 2>&1 &
        pids+=($!)
    done
    for w in "${pids[@]}"; do
        wait "$w" || status=$?
    done
    local runs=0 cov="" wlog
    for wlog in "$log" "$build/logs/$t".[0-9]*.log; do
        [ -f "$wlog" ] && [ "$wlog" -nt "$build/logs/build.log" ] || continue
        local n
        n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$wlog" | tail -n 1)
        runs=$((runs + ${n:-0}))
        cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$wlog" | tail -n 1)
    done
    local found
    found=$(ls "$artifacts" 2>/dev/null | tr '\n' ' ')
    printf '%-18s inputs %-10s %-24s %5ss  %s\n' "$t" "$runs" "${cov:-cov: ?}" "$((SECONDS - start))" \
        "$([ "$status" = 0 ] && [ -z "$found" ] && echo ok || echo "FAILED (exit $status): ${found:-see $log}")"
    [ "$status" = 0 ] && [ -z "$found" ]
}

failed=0
if [ "${FUZZ_PARALLEL:-1}" -le 1 ]; then
    for t in $targets; do
        run_target "$t" || failed=1
    done
else
    # At most FUZZ_PARALLEL targets at a time.
    running=0
    for t in $targets; do
        run_target "$t" &
        running=$((running + 1))
        if [ "$running" -ge "$FUZZ_PARALLEL" ]; then
            wait -n || failed=1
            running=$((running - 1))
        fi
    done
    while [ "$running" -gt 0 ]; do
        wait -n || failed=1
        running=$((running - 1))
    done
fi
[ "$failed" = 0 ] && echo "fuzz: no crash, hang, leak or failed property" || echo "fuzz: see build/fuzz/artifacts and build/fuzz/logs"
exit "$failed"
