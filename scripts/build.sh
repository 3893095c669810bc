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
# The build must have made the bundle, and the copy must hold its library: a run that
# installed nothing fails and says so.
product="Grisan Vazododavi"
library="Contents/x86_64-linux/$product.so"
bundle=""
if [ -d "$build_dir/plugin" ]; then
    bundle=$(find "$build_dir/plugin" -type d -name "$product.vst3" -path '*VST3*' | head -n 1)
fi
if [ -z "$bundle" ] || [ ! -f "$bundle/$library" ]; then
    echo "build.sh: error: the build made no VST3 bundle with \"$library\" under $build_dir/plugin; nothing was installed" >&2
    exit 1
fi
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/$product.vst3"
cp -R "$bundle" "$HOME/.vst3/"
if [ ! -f "$HOME/.vst3/$product.vst3/$library" ]; then
    echo "build.sh: error: the bundle could not be installed into $HOME/.vst3" >&2
    exit 1
fi
echo "Installed: $HOME/.vst3/$product.vst3"
