#!/usr/bin/env bash
# Usage: check-exports.sh <bundle.vst3>
# Fails unless the module lists every BinaryData symbol among its defined dynamic symbols.
set -euo pipefail
bundle="$1"
module="$bundle/Contents/x86_64-linux/$(basename "$bundle" .vst3).so"
[ -f "$module" ] || { echo "no module at $module"; exit 1; }
symbols=$(nm -D --defined-only -C "$module")
missing=0
for name in InterRegular_ttf InterMedium_ttf InterSemiBold_ttf InterBold_ttf \
            SpaceMonoRegular_ttf SpaceMonoBold_ttf \
            NunitoRegular_ttf NunitoMedium_ttf NunitoSemiBold_ttf NunitoBold_ttf \
            namedResourceList originalFilenames \
            'getNamedResource(char const*, int&)' 'getNamedResourceOriginalFilename(char const*)'; do
    if ! grep -qF " BinaryData::$name" <<<"$symbols"; then
        echo "not exported: BinaryData::$name"
        missing=1
    fi
done
[ "$missing" -eq 0 ] && echo "all BinaryData symbols exported by $(basename "$module")"
exit "$missing"
