#!/usr/bin/env bash
# Runs every test: native (GoogleTest through CTest), web (Vitest, Playwright in Chromium) and
# the real program end to end (WebKitWebDriver under Xvfb).
set -uo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh || exit 1
BUILD_TYPE=Release scripts/build.sh || exit 1

status=0
step() { echo; echo "=== $1"; }

step "web tests"
for cfg in web/vitest.config.* web/tests/*/vitest.config.*; do
  [ -f "$cfg" ] || continue
  (cd web && npx vitest run --config "${cfg#web/}") || status=1
done

step "desktop end to end"
node --test --test-concurrency=1 tests/e2e/ || status=1

step "native tests"
ctest --test-dir build --output-on-failure -j"$(nproc)" || status=1

exit $status
