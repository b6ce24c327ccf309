# For the test scripts: claimpad_skip REASON... says that the test did not
# run and why, on standard output and in the file CLAIMPAD_SKIP_LOG names
# (the test command counts and lists it), and exits with 77, which ctest
# shows as a skip.
claimpad_skip() {
  echo "SKIPPED: $*"
  if [ -n "${CLAIMPAD_SKIP_LOG:-}" ]; then echo "$*" >>"$CLAIMPAD_SKIP_LOG"; fi
  exit 77
}
