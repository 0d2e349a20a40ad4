#!/usr/bin/env bash
# Builds the web export (web/out) unless it was built from exactly what is there now: the web
# files that git tracks or would add by the project's .gitignore files (its tests aside),
# app.config.json and the one variable the build reads. web/out.stamp keeps that fingerprint;
# without git, or with any of them changed, the export is built again.
#
# web/out.sha256 lists every file of the export with its digest. It is written last, once the
# build has finished, so an export without it, or one that no longer matches it (a file missing,
# added or changed), is not taken as complete: it is built again, and the packing refuses it.
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=web/out.stamp
list=web/out.sha256

fingerprint() {
  git rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 1
  {
    # Deleted files are still listed until the deletion is staged: only those there count.
    # Only the project's .gitignore files hide a file: what this clone's info/exclude or a user's
    # ignore file hides is still built from.
    git ls-files -z --cached --others --exclude-per-directory=.gitignore -- web app.config.json ':!web/tests' |
      LC_ALL=C sort -zu |
      while IFS= read -r -d '' f; do if [ -f "$f" ]; then printf '%s\0' "$f"; fi; done |
      xargs -0 -r sha256sum
    echo "VELK_SOURCE_MAPS=${VELK_SOURCE_MAPS:-}"
  } | sha256sum | cut -d' ' -f1
}

# Every file of the export, by its path inside it, with its digest.
list_export() {
  (cd web/out && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

export_complete() {
  [ -f "$list" ] && [ -f web/out/index.html ] && [ "$(list_export)" = "$(cat "$list")" ]
}

# Taken before the build, so that a file changed while it runs makes the next build run too.
sources=$(fingerprint || true)
if [ -n "$sources" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sources" ] && export_complete; then
  echo "web export up to date"
  exit 0
fi
rm -f "$stamp" "$list"
(cd web && NEXT_TELEMETRY_DISABLED=1 npx next build >/dev/null)
test -f web/out/index.html
list_export >"$list.tmp"
mv "$list.tmp" "$list"
if [ -n "$sources" ]; then echo "$sources" >"$stamp"; fi
