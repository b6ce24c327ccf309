# Helpers for the scripts that build: a step's output goes to a log, shown
# (its end) only when the step fails; the test runner prints one line per
# test program, and says which tests skipped and why.

# quietly LOG COMMAND...: runs COMMAND with its output in LOG.
quietly() {
  local log="$1"
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "failed: $* (the whole output is in $log)" >&2
    exit 1
  fi
}

# run_tests BUILD JOBS: every test of BUILD, one line each, failures in full,
# and the tests that skipped counted and listed.
run_tests() {
  rm -rf "$1/skipped"
  mkdir -p "$1/skipped"
  (cd "$1" && ctest -j"$2" --output-on-failure --no-tests=error 2>&1 |
     grep -v -E '^ +Start +[0-9]+: ' | tell_skips "$1/skipped")
}

# tell_skips FOLDER: passes the test runner's lines through. Each test
# program's line gets the count of its tests that skipped, from the file of
# its name in FOLDER (one line per skipped test: what and why); the summary
# line gets the total, and every skipped test follows it, so a test that did
# not run is never taken for one that passed.
tell_skips() {
  local folder="$1" line count total=0 file
  while IFS= read -r line; do
    if [[ $line =~ Test\ +#[0-9]+:\ ([^ ]+)\  ]] && [ -s "$folder/${BASH_REMATCH[1]}" ]; then
      count=$(wc -l <"$folder/${BASH_REMATCH[1]}")
      line="$line  ($count skipped)"
    fi
    if [[ $line =~ tests\ passed,\ [0-9]+\ tests?\ failed\ out\ of ]]; then
      total=0
      for file in "$folder"/*; do
        if [ -s "$file" ]; then total=$((total + $(wc -l <"$file"))); fi
      done
      if [ "$total" -eq 0 ]; then
        line="$line; none skipped"
      else
        line="$line; $total SKIPPED (did not run):"
      fi
      echo "$line"
      for file in "$folder"/*; do
        if [ ! -s "$file" ]; then continue; fi
        while IFS= read -r skipped; do
          echo "  skipped in $(basename "$file"): $skipped"
        done <"$file"
      done
      continue
    fi
    echo "$line"
  done
}
