#!/usr/bin/env bash
# Runs scripts/build.sh with a stand-in of cmake that makes no bundle, a bundle without its
# library, or a whole bundle, in a home and build folder of its own: only the last may
# succeed, and it installs the bundle.
set -uo pipefail
source_dir="${1:?source folder}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home"
cat > "$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
# Configures nothing; a build makes what FAKE_BUNDLE says.
if [ "${1:-}" = "--build" ]; then
    bundle="$2/plugin/grs_plugin_artefacts/Release/VST3/Grisan Vazododavi.vst3"
    case "$FAKE_BUNDLE" in
        none) ;;
        empty) mkdir -p "$bundle/Contents" ;;
        whole) mkdir -p "$bundle/Contents/x86_64-linux" && echo so > "$bundle/Contents/x86_64-linux/Grisan Vazododavi.so" ;;
    esac
fi
exit 0
STUB
chmod +x "$work/bin/cmake"

passed=0
failed=0
run() {
    local kind=$1 expected=$2
    rm -rf "$work/build" "$work/home/.vst3"
    local output status
    output=$(cd "$source_dir" && FAKE_BUNDLE=$kind PATH="$work/bin:$PATH" HOME="$work/home" \
        BUILD_DIR="$work/build" GRS_JOBS=1 bash scripts/build.sh 2>&1)
    status=$?
    local ok=1
    if [ "$expected" = fail ]; then
        [ $status -ne 0 ] || ok=0
        grep -q "error:" <<<"$output" || ok=0
        [ ! -e "$work/home/.vst3/Grisan Vazododavi.vst3" ] || ok=0
    else
        [ $status -eq 0 ] || ok=0
        [ -f "$work/home/.vst3/Grisan Vazododavi.vst3/Contents/x86_64-linux/Grisan Vazododavi.so" ] || ok=0
    fi
    if [ $ok -eq 1 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: bundle '$kind' (exit $status):"
        echo "$output"
    fi
}

run none fail
run empty fail
run whole succeed
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
