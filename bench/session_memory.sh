#!/usr/bin/env bash
# Peak memory of the program over one session: start it in a tmux pane of
# 80x25 in a fresh folder, type a new billing file of two payment lines, view
# it, list it, and read the peak resident size (VmHWM) before quitting.
# Needs tmux. Usage: bench/session_memory.sh [path/to/claimpad]
set -euo pipefail
program="$(realpath "${1:-build/claimpad}")"
folder="$(mktemp -d)"
session="claimpad-memory-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$folder"' EXIT

tmux new-session -d -s "$session" -x 80 -y 25 "cd '$folder' && exec '$program'"
sleep 0.5
pid="$(tmux list-panes -t "$session" -F '#{pane_pid}')"
type_keys() { for key in "$@"; do
  if [ "$key" = "<enter>" ]; then tmux send-keys -t "$session" Enter; else tmux send-keys -t "$session" -l "$key"; fi
  sleep 0.05
done; }
type_keys c n 03/05/93 "<enter>" SMITH "<enter>" CHECKUP "<enter>" "DR JONES" "<enter>" \
  1000 "<enter>" ACC123 "<enter>" 03/20/93 "<enter>" 1001 "<enter>" 200 "<enter>" 50 "<enter>" \
  04/02/93 "<enter>" 1002 "<enter>" 300 "<enter>" 0 "<enter>" "<enter>" \
  v 1 "<enter>" m s "<enter>" m
sleep 0.3
peak_kb="$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")"
echo "peak resident memory of one session: ${peak_kb} kB (target: under 5120 kB)"
tmux send-keys -t "$session" q
