#!/usr/bin/env bash
# A test that skips is told and counted: the test programs' main names the
# skipped test and why, and the test command's runner adds the count to the
# program's line and lists every skip after its summary line.
#   skip_report_check.sh SKIP-PROBE SOURCE-FOLDER
set -euo pipefail
probe="$1"
source "$2/scripts/quietly.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "skip report: $*" >&2; exit 1; }

mkdir "$scratch/skipped"
echo "stale line from an earlier run" >"$scratch/skipped/skip_probe"
output="$(CLAIMPAD_SKIP_LOG="$scratch/skipped/skip_probe" "$probe" --gtest_brief=1)" ||
  fail "the probe failed: $output"
expected="SkipProbe.Skips: the probe skips on purpose over two lines"
grep -qxF "SKIPPED $expected" <<<"$output" || fail "its output does not name the skip: $output"
[ "$(cat "$scratch/skipped/skip_probe")" = "$expected" ] ||
  fail "its skip file holds: $(cat "$scratch/skipped/skip_probe")"

# A script's skip, as skip.sh writes it.
(CLAIMPAD_SKIP_LOG="$scratch/skipped/manual_pages" bash -c \
  "source '$2/tests/skip.sh'; claimpad_skip groff is not installed" >/dev/null) && status=0 || status=$?
[ "$status" -eq 77 ] || fail "a skipped script exits with $status, not 77"

runner_lines='1/3 Test #1: skip_probe .......................   Passed    0.01 sec
2/3 Test #2: manual_pages .....................***Skipped   0.01 sec
3/3 Test #3: layering .........................   Passed    0.02 sec

100% tests passed, 0 tests failed out of 3'
told="$(tell_skips "$scratch/skipped" <<<"$runner_lines")"
want='1/3 Test #1: skip_probe .......................   Passed    0.01 sec  (1 skipped)
2/3 Test #2: manual_pages .....................***Skipped   0.01 sec  (1 skipped)
3/3 Test #3: layering .........................   Passed    0.02 sec

100% tests passed, 0 tests failed out of 3; 2 SKIPPED (did not run):
  skipped in manual_pages: groff is not installed
  skipped in skip_probe: SkipProbe.Skips: the probe skips on purpose over two lines'
[ "$told" = "$want" ] || fail "the runner told:
$told
instead of:
$want"

rm "$scratch/skipped/"*
told="$(tell_skips "$scratch/skipped" <<<"$runner_lines")"
[ "$(tail -n 1 <<<"$told")" = "100% tests passed, 0 tests failed out of 3; none skipped" ] ||
  fail "with nothing skipped the summary reads: $(tail -n 1 <<<"$told")"
echo "skip report: told and counted"
