#!/usr/bin/env bash
# Installs the system packages, builds the plug-in in Release and installs the
# VST3 bundle into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${GRS_JOBS:-$(nproc)}"
./scripts/install-deps.sh
build_dir="${BUILD_DIR:-build/release}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DGRS_BUILD_TESTS=OFF -DGRS_BUILD_BENCH=ON
cmake --build "$build_dir" --parallel "$jobs"
if [ -d "$build_dir/plugin" ]; then
    bundle=$(find "$build_dir" -type d -name 'Grisan Vazododavi.vst3' -path '*VST3*' | head -n 1)
    if [ -n "$bundle" ]; then
        mkdir -p "$HOME/.vst3"
        rm -rf "$HOME/.vst3/Grisan Vazododavi.vst3"
        cp -R "$bundle" "$HOME/.vst3/"
        echo "Installed: $HOME/.vst3/Grisan Vazododavi.vst3"
    fi
fi
