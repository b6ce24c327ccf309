#!/usr/bin/env bash
# The manual page renders without a single warning, through groff with every
# warning on and through man as a reader would open it, and has each section
# named after it. Usage: man_page_check.sh PAGE [SECTION...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/skip.sh"
page="$1"
shift
for tool in groff man; do
  command -v "$tool" >/dev/null || claimpad_skip "$tool is not installed: $page is not checked"
done
warnings="$(groff -man -ww -z -Tutf8 "$page" 2>&1 >/dev/null || true)"
if [ -n "$warnings" ]; then
  echo "groff warns about $page:" >&2
  echo "$warnings" >&2
  exit 1
fi
warnings="$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)"
if [ -n "$warnings" ]; then
  echo "man warns about $page:" >&2
  echo "$warnings" >&2
  exit 1
fi
for section in "$@"; do
  grep -q "^\.SH \"\?$section\"\?$" "$page" || { echo "$page has no $section section" >&2; exit 1; }
done
