# Helpers for the scripts that build: a step's output goes to a log, shown
# (its end) only when the step fails; the test runner prints one line per
# test program.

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

# run_tests BUILD JOBS: every test of BUILD, one line each, failures in full.
run_tests() {
  (cd "$1" && ctest -j"$2" --output-on-failure --no-tests=error 2>&1 |
     grep -v -E '^ +Start +[0-9]+: ')
}
