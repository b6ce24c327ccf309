#!/usr/bin/env bash
# Every library uses only what lies below it: core nothing, store and the
# console core only, and no library a program. A header included across
# that line fails here, with the line that did it.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
status=0

# check FOLDER ALLOWED-PREFIX...: the quoted includes of FOLDER's files must
# start with one of the prefixes.
check() {
  local folder="$1"
  shift
  [ -d "$root/$folder" ] || return 0
  local pattern
  pattern=":[0-9]+:#include \"($(IFS='|'; echo "$*"))/"
  while IFS= read -r hit; do
    echo "$folder may use only $*: $hit" >&2
    status=1
  done < <(grep -rn '^#include "' "$root/$folder" --include='*.h' --include='*.cpp' |
           grep -Ev "$pattern" || true)
}

check src/core core
check src/store core store
check src/console core console
check apps/claimpad core store console claimpad
check apps/report core store console report
exit $status
