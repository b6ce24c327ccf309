#!/usr/bin/env bash
# The program as a user gets it: installed with cmake --install into a scratch
# prefix (every file in place and in the install manifest), and packaged with
# cpack as a Debian package that lintian finds no error in and that runs from
# a scratch root. Usage: scripts/check-package.sh BUILD-FOLDER
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/quietly.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

prefix="$scratch/prefix"
quietly "$build/install.log" cmake --install "$build" --prefix "$prefix"
for file in bin/claimpad bin/claimpad-wrap libexec/claimpad/TALLYRUN.CHN share/man/man1/claimpad.1 \
            share/doc/claimpad/README.md share/doc/claimpad/architecture.md; do
  [ -f "$prefix/$file" ] || { echo "install: $file is missing" >&2; exit 1; }
  grep -qx "$prefix/$file" "$build/install_manifest.txt" ||
    { echo "install: $file is not in the install manifest" >&2; exit 1; }
done

rm -f "$build"/claimpad_*.deb
quietly "$build/package.log" bash -c "cd '$build' && cpack -G DEB"
package="$(ls "$build"/claimpad_*.deb)"
dpkg-deb -x "$package" "$scratch/root"
version="$("$scratch/root/usr/bin/claimpad" --version | head -n 1)"
[ "$version" = "claimpad 3.21" ] || { echo "package: --version says '$version'" >&2; exit 1; }
# The packaged program checks a store: an empty one, six parts of no records.
drive="$scratch/drive"
mkdir -m 0700 "$drive"
for part in 11 22 33 44 55 66; do install -m 0600 /dev/null "$drive/PART$part.CLM"; done
(cd "$scratch" && env -i HOME="$scratch" CLAIMPAD_DRIVE_C="$drive" \
   "$scratch/root/usr/bin/claimpad" --check C >"$build/package-check.log" 2>&1) ||
  { cat "$build/package-check.log" >&2; echo "package: --check failed" >&2; exit 1; }
# And prints a report through the report program it installed, with no
# terminal at all.
(cd "$scratch" && env -i HOME="$scratch" CLAIMPAD_DRIVE_C="$drive" \
   "$scratch/root/usr/bin/claimpad" report summary C --format csv </dev/null \
   >"$build/package-report.log" 2>&1) && grep -q '^billing_files,' "$build/package-report.log" ||
  { cat "$build/package-report.log" >&2; echo "package: claimpad report failed" >&2; exit 1; }
quietly "$build/lintian.log" lintian --fail-on error "$package"
echo "package: $(basename "$package") installs, runs --version, --check and report, passes lintian"
