#!/usr/bin/env bash
# Builds the web export when its sources changed, packs it and links build/velk-web.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE="${BUILD_TYPE:-Release}"
scripts/build-web.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DVELK_WEB_OUT="$PWD/web/out" >/dev/null
ninja -C build --quiet
