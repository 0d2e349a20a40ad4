#!/usr/bin/env bash
# Builds the web export (web/out) unless it was built from exactly what is there now: the web
# files that git tracks or would add (its tests aside), app.config.json and the one variable the
# build reads. web/out.stamp keeps that fingerprint and the export's index page; without git, or
# with any of them changed, the export is built again.
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=web/out.stamp

fingerprint() {
  git rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 1
  {
    # Deleted files are still listed until the deletion is staged: only those there count.
    git ls-files -z --cached --others --exclude-standard -- web app.config.json ':!web/tests' |
      LC_ALL=C sort -zu |
      while IFS= read -r -d '' f; do if [ -f "$f" ]; then printf '%s\0' "$f"; fi; done |
      xargs -0 -r sha256sum
    echo "VELK_SOURCE_MAPS=${VELK_SOURCE_MAPS:-}"
  } | sha256sum | cut -d' ' -f1
}

export_id() {
  if [ -f web/out/index.html ]; then sha256sum web/out/index.html | cut -d' ' -f1; fi
}

# Taken before the build, so that a file changed while it runs makes the next build run too.
sources=$(fingerprint || true)
if [ -n "$sources" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sources $(export_id)" ]; then
  echo "web export up to date"
  exit 0
fi
rm -f "$stamp"
(cd web && NEXT_TELEMETRY_DISABLED=1 npx next build >/dev/null)
test -f web/out/index.html
if [ -n "$sources" ]; then echo "$sources $(export_id)" >"$stamp"; fi
