#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application. Without VELK_SERVER_URL a local
# demonstration server with sample data is started beside it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
if [ -z "${VELK_SERVER_URL:-}" ] && [ -f tests/server/main.mjs ]; then
  mkdir -p build
  node tests/server/main.mjs --seed --port 0 --no-control > build/demo-server.out 2>&1 &
  server=$!
  trap 'kill $server 2>/dev/null || true' EXIT
  for _ in $(seq 50); do grep -q '"port"' build/demo-server.out 2>/dev/null && break; sleep 0.1; done
  port=$(grep -o '"port":[0-9]*' build/demo-server.out | head -1 | cut -d: -f2)
  export VELK_SERVER_URL="ws://127.0.0.1:${port}/ws"
  echo "Demonstration server at $VELK_SERVER_URL"
fi
build/velk-web "$@"
