#!/usr/bin/env bash
# Runs every test: native (GoogleTest through CTest), web (Vitest, Playwright in Chromium), the
# test server's own checks and the real program end to end (WebKitWebDriver under Xvfb).
# The suites share no display and no fixed port (each browser, display, driver and test server
# takes a free one), so they run side by side in waves; each one's output goes to its own
# file, printed whole at the end in a fixed order, then each suite's time and the counts of all
# tests.
set -uo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh || exit 1
BUILD_TYPE=Release scripts/build.sh || exit 1

# The cores this run may use: all of the machine's, or those it was started on with taskset.
cpus=()
IFS=, read -ra spans < <(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status)
for span in "${spans[@]}"; do
  for (( c = ${span%-*}; c <= ${span#*-}; c++ )); do cpus+=("$c"); done
done
cores=${#cpus[@]}

logs=$(mktemp -d "${TMPDIR:-/tmp}/velk-tests.XXXXXX")
trap 'rm -rf "$logs"' EXIT
export NO_COLOR=1 FORCE_COLOR=0
# Page tests in Chromium share the machine with every other suite here; one that fails gets one
# more run (listed as retried in its suite's output).
export VELK_TEST_RETRY=${VELK_TEST_RETRY:-1}

names=()
pids=()
# suite NAME COMMAND...: starts a suite in the background, its output and time going to files.
# With `pin` set, the suite runs under that command (taskset, keeping it to some cores).
pin=()
suite() {
  local name=$1 n=${#names[@]}
  shift
  names+=("$name")
  (
    start=$(date +%s)
    "${pin[@]}" "$@" >"$logs/$n.out" 2>&1
    rc=$?
    echo "$rc $(( $(date +%s) - start ))" >"$logs/$n.status"
  ) &
  pids+=($!)
}

# wave: waits for the suites started since the last wave.
wave() {
  wait "${pids[@]}"
  pids=()
}

begin=$(date +%s)
# The suites that time retries and page loads run beside no browser of another suite: a machine
# busy with browsers would stretch their timings. The page tests in Chromium run side by side.
suite "native (ctest)" ctest --test-dir build --output-on-failure -j"$cores"
suite "test server" node --test tests/server/
suite "build scripts" node --test tests/scripts/
wave
# The page tests run in lanes of two cores, one suite at a time in each, pinned to its lane, with
# one worker and one page at a time. They are bound by the processor, and a busy page's waits
# (Playwright's polling, the test's own) cost it more processor time the longer they take: two
# suites sharing two cores took more than twice as long as each alone (a whole run of 92 minutes
# against 55 one after the other), and two workers in one lane were slower still.
lanes=()
for (( i = 0; i + 1 < cores; i += 2 )); do lanes+=("${cpus[$i]},${cpus[$((i + 1))]}"); done
# One core over joins the last lane; a single core is a lane of its own.
(( cores % 2 )) && { [ ${#lanes[@]} -gt 0 ] && lanes[-1]+=",${cpus[-1]}" || lanes=("${cpus[0]}"); }
export VELK_PAGES_AT_ONCE=${VELK_PAGES_AT_ONCE:-1}
lane_pids=()
# in_lane NAME COMMAND...: starts a suite in the first free lane, once one is.
in_lane() {
  local i
  for (( ; ; )); do
    for i in "${!lanes[@]}"; do
      if [ -z "${lane_pids[$i]:-}" ] || ! kill -0 "${lane_pids[$i]}" 2>/dev/null; then
        pin=(taskset -c "${lanes[$i]}")
        suite "$@"
        pin=()
        lane_pids[$i]=${pids[-1]}
        return
      fi
    done
    wait -n
  done
}
# Longest first, so that no long suite is left running alone at the end: by each suite's time in
# the last run on this machine (tests/suite-times.local, ignored by git, written at the end of
# every whole run so that a run leaves the checkout as it was), or before the first one by the
# tracked tests/suite-times; a suite not timed yet goes first.
times_file=tests/suite-times.local
times_read=$times_file
[ -f "$times_read" ] || times_read=tests/suite-times
last_time() {
  local t
  t=$(awk -F'\t' -v n="$1" '$2 == n { print $1 }' "$times_read" 2>/dev/null | head -1)
  echo "${t:-100000}"
}
# The real program's suite takes a lane of its own like the page tests, instead of running alone
# after them on an otherwise idle machine.
DESKTOP="desktop end to end"
queued=()
while read -r _ name; do queued+=("$name"); done < <(
  {
    for cfg in web/vitest.config.* web/tests/*/vitest.config.*; do
      [ -f "$cfg" ] && echo "$(last_time "web ${cfg#web/}") web ${cfg#web/}"
    done
    echo "$(last_time "$DESKTOP") $DESKTOP"
  } | sort -k1,1nr -k2
)
for name in "${queued[@]}"; do
  if [ "$name" = "$DESKTOP" ]; then
    in_lane "$name" node --test --test-concurrency=1 tests/e2e/
  else
    in_lane "$name" bash -c 'cd web && exec npx vitest run --maxWorkers=1 --config "$1"' _ "${name#web }"
  fi
done
wave
wall=$(( $(date +%s) - begin ))

# Counts of tests from each runner's closing lines: vitest "Tests  2 failed | 40 passed (42)",
# node "ℹ pass 40" / "ℹ fail 2" (or "# pass" in TAP), ctest "... 2 tests failed out of 42".
count() {
  local file=$1.plain pass=0 fail=0 line
  sed 's/\x1b\[[0-9;]*m//g' "$1" >"$file"
  if line=$(grep -E '^\s*Tests\s+.*\([0-9]+\)' "$file" | tail -1) && [ -n "$line" ]; then
    pass=$(grep -oE '[0-9]+ passed' <<<"$line" | grep -oE '[0-9]+' || echo 0)
    fail=$(grep -oE '[0-9]+ failed' <<<"$line" | grep -oE '[0-9]+' || echo 0)
  elif line=$(grep -E 'tests failed out of [0-9]+' "$file" | tail -1) && [ -n "$line" ]; then
    local total
    fail=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* tests failed out of ([0-9]+).*/\1/' <<<"$line")
    pass=$(( total - fail ))
  else
    pass=$(grep -E '^(ℹ|#) pass [0-9]+' "$file" | tail -1 | grep -oE '[0-9]+$' || echo 0)
    fail=$(grep -E '^(ℹ|#) fail [0-9]+' "$file" | tail -1 | grep -oE '[0-9]+$' || echo 0)
  fi
  echo "${pass:-0} ${fail:-0}"
}

status=0
passed=0
failed=0
summary=()
for i in "${!names[@]}"; do
  echo
  echo "=== ${names[$i]}"
  cat "$logs/$i.out"
  read -r rc secs <"$logs/$i.status" || { rc=1; secs=0; }
  read -r p f < <(count "$logs/$i.out")
  # A suite that failed without saying how many tests failed (it crashed) counts as one failure.
  if [ "$rc" -ne 0 ]; then status=1; [ "$f" -eq 0 ] && f=1; fi
  passed=$(( passed + p ))
  failed=$(( failed + f ))
  summary+=("$(printf '%-40s %4dm%02ds  %s' "${names[$i]}" $(( secs / 60 )) $(( secs % 60 )) \
    "$([ "$rc" -eq 0 ] && echo "ok, $p passed" || echo "FAILED, $f failed, $p passed")")")
done

# The failures again, briefly, so that the end of the output says which tests failed.
if [ "$status" -ne 0 ]; then
  echo
  echo "=== failures"
  for i in "${!names[@]}"; do
    read -r rc _ <"$logs/$i.status" || rc=1
    [ "$rc" -eq 0 ] && continue
    echo "--- ${names[$i]}"
    # Each with its first lines of error and where it was thrown, since CI shows only the end.
    # A message written over several lines (node's "error: |-") comes with its first lines.
    awk '/^[[:space:]]*(FAIL |not ok |[0-9]+\/[0-9]+ Test +#[0-9]+: .*\*\*\*Failed|[0-9]+ - .*\(Failed\))/ { print; on = 1; n = 0; body = 0; next }
      body > 0 && match($0, /^ */) && RLENGTH > indent { print "      " substr($0, 1, 400); body--; next }
      { body = 0 }
      on && n < 4 && (/^[[:space:]]*(error|code|expected|actual|location):/ || /^[[:space:]]*[A-Za-z]*Error[:[ ]/ || /^ *❯ .*:[0-9]+:[0-9]+$/) { print "    " $0; n++; if (/error: [|>]-?$/) { match($0, /^ */); indent = RLENGTH; body = 12 } }' \
      "$logs/$i.out.plain" | head -60
  done
fi

# Tests that passed only on a retry, with their first error: a retry must never hide a fault.
retried=$(for i in "${!names[@]}"; do
  awk '/^RETRIED /{ on = 1; print "--- " name; print; next } on && /^    /{ print; next } { on = 0 }' \
    name="${names[$i]}" "$logs/$i.out.plain"
done)
if [ -n "$retried" ]; then
  echo
  echo "=== retried tests"
  echo "$retried"
fi

# Each suite's time, for the order of the next run.
for i in "${!names[@]}"; do
  read -r _ secs <"$logs/$i.status" || continue
  printf '%s\t%s\n' "$secs" "${names[$i]}"
done | sort -t$'\t' -k2 >"$times_file.new" && mv "$times_file.new" "$times_file"

echo
echo "=== times (side by side on $cores cores)"
printf '%s\n' "${summary[@]}"
printf '%-40s %4dm%02ds\n' "whole run" $(( wall / 60 )) $(( wall % 60 ))
ctest_line=$(grep -hE 'tests passed, [0-9]+ tests failed out of [0-9]+' "$logs"/*.out | tail -1)
[ -n "$ctest_line" ] && echo "$ctest_line"
echo "$passed passed, $failed failed, $(grep -c '^RETRIED ' <<<"$retried") retried"
exit $status
