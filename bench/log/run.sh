#!/bin/sh
# Builds the log bench optimised and runs it: ours and spdlog's asynchronous logger, side by side.
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" log_bench >/dev/null
"$build/log_bench" "${1:-3}"
