#!/usr/bin/env bash
# Key-echo latency and start-up to the whole first frame of claimpad, nano and
# vim, side by side with a C floor program that does the least a full-screen
# program can (bench/floor.c), all timed from the far side of a pty by
# bench/pty_timer.c. Prints medians and p90, what each program adds over the
# floor, claimpad's added time against nano's, and claimpad's system calls per
# echoed key. A measurement, not a test: it exits 0 whatever the figures.
#
# Usage: bench/side_by_side.sh [path/to/claimpad]   (default: build/claimpad)
# KEYS, STARTS and STRACE_KEYS change how many of each are measured; with
# the defaults a run takes about three minutes.
# shellcheck disable=SC2034  # the tables of figures are read through namerefs
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
claimpad="$(realpath "${1:-$here/../build/claimpad}")"
# Fewer keys leave the echo ratio to noise: at 300 its two halves could lie
# 0.3x apart, at 1000 they agree to a few hundredths.
keys="${KEYS:-1000}"
starts="${STARTS:-100}"
# Typed without Backspace, so all of them must fit on the prompt's line.
strace_keys="${STRACE_KEYS:-50}"

"$here/../scripts/ensure-packages.sh" gcc libc6-dev nano vim strace
if [ ! -x "$claimpad" ]; then
  echo "No claimpad at $claimpad. Build it with:" >&2
  echo "  cmake -S . -B build -DCLAIMPAD_TESTS=OFF -DCLAIMPAD_BENCH=OFF && cmake --build build --target claimpad" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cc -O2 -o "$work/bin/floor" "$here/floor.c"
cc -O2 -o "$work/bin/pty_timer" "$here/pty_timer.c" -lutil
timer="$work/bin/pty_timer"

programs=(floor claimpad nano vim)
# The same printable key for all; Backspace after each keeps the line short.
key=1
backspace=$'\x7f'
# What puts each program where a typed key is echoed: claimpad's V opens the
# "WHICH FILE :" prompt, vim's i starts inserting; the others echo at once.
declare -A prep=([floor]="" [claimpad]=v [nano]="" [vim]=i)

# Each program gets its own scratch folders, which are also its HOME.
# claimpad finds drive C in DRIVE.DAT and goes straight to the main menu.
for name in "${programs[@]}"; do
  for use in start echo strace; do
    mkdir -p "$work/$name/$use"
    if [ "$name" = claimpad ]; then printf C >"$work/$name/$use/DRIVE.DAT"; fi
  done
done

# Sets `command` to the command line of a program. vim gets no swap file (-n)
# and no viminfo (-i NONE), so an ended run leaves nothing behind that would
# change the next start. (vim's first frame holds questions to the terminal
# that nobody answers here; it draws the same frame without the answers.)
command_of() {
  case "$1" in
    floor) command=("$work/bin/floor" "$work/claimpad.frame") ;;
    claimpad) command=("$claimpad") ;;
    nano) command=(nano --ignorercfiles scratch.txt) ;;
    vim) command=(vim -u NONE -N -n -i NONE scratch.txt) ;;
  esac
}

# The floor's start-up writes as many bytes as claimpad's first frame: these.
"$timer" frame "$work/claimpad.frame" -- "$work/claimpad/start" "$claimpad" >/dev/null

# All programs in one run of the timer, which gives them turns key by key
# and start by start; the columns of its output follow `programs`.
start_runs=() echo_runs=()
for name in "${programs[@]}"; do
  command_of "$name"
  start_runs+=("$work/$name/start" "${command[@]}" ::)
  echo_runs+=("$work/$name/echo" "${prep[$name]}" "${command[@]}" ::)
done
echo "Measuring $starts starts and $keys echoed keys of each program..."
"$timer" start "$starts" -- "${start_runs[@]}" >"$work/start"
"$timer" echo "$keys" "$key" "$backspace" -- "${echo_runs[@]}" >"$work/echo"

# Column n of the timer's output: one program's figures, and its sizes.
figures_of() { grep -v '^#' "$1" | cut -d' ' -f"$2"; }
size_of() { sed -n 's/^# bytes: //p' "$1" | cut -d' ' -f"$2"; }
declare -A echo_bytes start_bytes
for ((i = 0; i < ${#programs[@]}; ++i)); do
  name="${programs[i]}"
  figures_of "$work/start" $((i + 1)) >"$work/$name.start"
  figures_of "$work/echo" $((i + 1)) >"$work/$name.echo"
  start_bytes[$name]="$(size_of "$work/start" $((i + 1)))"
  echo_bytes[$name]="$(size_of "$work/echo" $((i + 1)))"
done

# Nearest-rank median and 90th percentile of a file of numbers.
percentiles() {
  sort -n "$1" | awk '
    function rank(q) { r = q * NR; return r == int(r) ? r : int(r) + 1 }
    { v[NR] = $1 }
    END { print v[rank(0.5)], v[rank(0.9)] }'
}

declare -A echo_median echo_p90 start_median start_p90
for name in "${programs[@]}"; do
  read -r "echo_median[$name]" "echo_p90[$name]" < <(percentiles "$work/$name.echo")
  read -r "start_median[$name]" "start_p90[$name]" < <(percentiles "$work/$name.start")
done

# One row of the table: a label, then awk's expression of v (the program's
# figure) and f (the floor's) for each program.
row() {
  local label="$1" format="$2" expression="$3"
  local -n figures="$4"
  printf '%-20s' "$label"
  for name in "${programs[@]}"; do
    awk -v v="${figures[$name]}" -v f="${figures[floor]}" "BEGIN { printf \"$format\", $expression }"
  done
  echo
}

echo
printf '%-20s' ""
for name in "${programs[@]}"; do printf '%10s' "$name"; done
echo
row "echo median (us)" '%10.0f' v echo_median
row "echo p90 (us)" '%10.0f' v echo_p90
row "echo added (us)" '%10.0f' 'v - f' echo_median
row "echo bytes" '%10d' v echo_bytes
row "start median (ms)" '%10.2f' 'v / 1000' start_median
row "start p90 (ms)" '%10.2f' 'v / 1000' start_p90
row "start added (ms)" '%10.2f' '(v - f) / 1000' start_median
row "first frame bytes" '%10d' v start_bytes
echo "($(wc -l <"$work/floor.echo") echoed keys and $(wc -l <"$work/floor.start") starts each)"

# claimpad's added time over nano's in runs FIRST to LAST of a measure, from
# the medians of those runs.
ratio() {
  local measure="$1" first="$2" last="$3" name
  local -A median
  for name in floor claimpad nano; do
    median[$name]="$(sed -n "${first},${last}p" "$work/$name.$measure" | percentiles /dev/stdin)"
  done
  awk -v c="${median[claimpad]% *}" -v n="${median[nano]% *}" -v f="${median[floor]% *}" 'BEGIN {
    if (n - f <= 0) printf "n/a"; else printf "%.2fx", (c - f) / (n - f) }'
}
# The goal: claimpad adds at most half of what nano adds.
verdict() {
  if [ "$1" = n/a ]; then echo "n/a, nano adds nothing"; return; fi
  awk -v r="${1%x}" 'BEGIN { print r <= 0.5 ? "PASS" : "MISS" }'
}
echo_ratio="$(ratio echo 1 "$keys")" start_ratio="$(ratio start 1 "$starts")"
echo
echo "claimpad added / nano added: echo $echo_ratio (goal <= 0.5x: $(verdict "$echo_ratio"))," \
  "start-up $start_ratio (goal <= 0.5x: $(verdict "$start_ratio"))"
# The same over each half of the runs: how far apart they are shows how much
# of a verdict near the goal is noise.
half_keys=$((keys / 2)) half_starts=$((starts / 2))
echo_halves="$(ratio echo 1 "$half_keys"), $(ratio echo $((half_keys + 1)) "$keys")"
start_halves="$(ratio start 1 "$half_starts"), $(ratio start $((half_starts + 1)) "$starts")"
echo "  first half, second half: echo $echo_halves; start-up $start_halves"

# System calls per echoed key: a run of strace_keys keys less a run of none,
# so that what starting and ending cost is not spread over the keys.
system_calls() {
  local name="$1" count="$2" report="$work/$1.strace.$2"
  command_of "$name"
  "$timer" echo "$count" "$key" "" -- \
    "$work/$name/strace" "${prep[$name]}" strace -f -c -o "$report" "${command[@]}" >/dev/null
  echo "$report"
}
# The count per key, then each call that comes at least once in ten keys,
# the most frequent first. A first run goes before, so that neither counted
# run is the one that makes claimpad's data files.
per_key() {
  local none every
  system_calls "$1" 0 >/dev/null
  none="$(system_calls "$1" 0)"
  every="$(system_calls "$1" "$strace_keys")"
  awk -v keys="$strace_keys" '
    $4 ~ /^[0-9]+$/ { calls[$NF] += (FILENAME == ARGV[1] ? -$4 : $4) }
    END {
      for (name in calls) {
        n = calls[name] / keys
        if (n >= 0.1 || n <= -0.1) printf "%.1f %s\n", n, name
      } }' \
    "$none" "$every" | sort -rn | awk '
      $2 == "total" { total = $1; next }
      { list = list (list == "" ? "" : ", ") $2 " " $1 }
      END { printf "%s (%s)", total, list }'
}
claimpad_calls="$(per_key claimpad)"
echo "claimpad system calls per echoed key: $claimpad_calls," \
  "goal <= 4: $(awk -v n="${claimpad_calls%% *}" 'BEGIN { print n <= 4 ? "PASS" : "MISS" }')"
echo "floor system calls per echoed key: $(per_key floor)"
exit 0
