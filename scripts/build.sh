#!/usr/bin/env bash
# Builds the web export, packs it and links build/velk-web.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE="${BUILD_TYPE:-Release}"
(cd web && NEXT_TELEMETRY_DISABLED=1 npx next build >/dev/null)
test -f web/out/index.html
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DVELK_WEB_OUT="$PWD/web/out" >/dev/null
ninja -C build --quiet
