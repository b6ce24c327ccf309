#!/usr/bin/env bash
# Takes out, one at a time, a sync that the store needs against a power
# loss, builds the power-loss test on that copy of the tree, and checks that
# it fails: a check that still passes without the sync could not see its
# loss. Prints what failed for each. Not run by the test command (it builds
# the store once and then once per mutation); run it by hand:
#   tests/power_loss_mutations.sh [JOBS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${1:-4}"
work="$(mktemp -d "${TMPDIR:-/tmp}/claimpad-mutations-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# NAME, FILE, the exact text, and what it becomes.
mutations=(
  "the sync of the repair's backup folder"
  src/store/store_check.cpp
  '    raise_on_failure(files.sync_folder(unfinished), 21, site);'
  ''

  "the folder sync after a new part is made"
  src/store/file_system.cpp
  'if (const int error = folder_sync_error(folder_of(path)); error != 0) {'
  'if (const int error = 0; error != 0) {'

  "the fsync of DRIVE.DAT"
  src/store/data_drive.cpp
  'const FileStatus synced = put.ok() ? files.sync(handle) : put.status;'
  'const FileStatus synced = put.status;'

  "the fsync of the export before its rename"
  apps/report/report_export.cpp
  '    const FileStatus synced = files_.sync(handle_);'
  '    const FileStatus synced;'

  "the folder sync after the export's rename"
  apps/report/report_export.cpp
  '    check(files_.sync_folder("."), ".");'
  ''

  "the fsync of the wrapped program before its rename"
  tools/claimpad_wrap.cpp
  '  if (status.ok()) status = files.sync(handle);'
  ''

  "the folder sync after the wrapped program's rename"
  tools/claimpad_wrap.cpp
  '  return files.sync_folder(folder);'
  '  return claimpad::FileStatus{};'
)

tar -C "$root" --exclude='./build' --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$work" -xf -
mkdir "$work/build"
cmake -S "$work" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCLAIMPAD_TESTS=ON \
  >"$work/configure.log" 2>&1 || { tail -n 30 "$work/configure.log"; exit 1; }
tests=(power_loss_test power_loss_flow_test power_loss_export_test power_loss_wrap_test)
build() {
  cmake --build "$work/build" -j"$jobs" --target "${tests[@]}" >"$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log"; exit 1; }
}
build
# Every test program, whichever fails; fails when any did.
run_all() {
  local failed=0
  for test in "${tests[@]}"; do
    "$work/build/tests/$test" --gtest_brief=1 || failed=1
  done
  return "$failed"
}
run_all >/dev/null ||
  { echo "the power-loss test fails on the tree as it is"; exit 1; }

missed=0
for ((i = 0; i < ${#mutations[@]}; i += 4)); do
  name="${mutations[i]}" file="$work/${mutations[i + 1]}"
  old="${mutations[i + 2]}" new="${mutations[i + 3]}"
  content="$(<"$file")"
  if [[ "$content" != *"$old"* ]]; then
    echo "$name: the text to take out is no longer in ${mutations[i + 1]}"
    missed=1
    continue
  fi
  cp "$file" "$file.kept"
  printf '%s\n' "${content/"$old"/"$new"}" >"$file"
  build
  if output="$(run_all 2>&1)"; then
    echo "$name: NOT caught, the power-loss test still passes"
    missed=1
  else
    echo "$name: caught"
    # Each failing check with its first state.
    awk '/^  power lost/ && !shown { print "      " $0; shown = 1 }
         /^\[  FAILED  \] PowerLoss.*ms\)$/ { print "    " $0; shown = 0 }' <<<"$output"
  fi
  mv "$file.kept" "$file"
  touch "$file"  # newer than what the mutation built
done
exit "$missed"
