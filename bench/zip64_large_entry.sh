#!/usr/bin/env bash
# An entry of 4 GiB + 1 byte (a sparse file of zeros) packed by VL_Zip through vlhost beside
# `zip -9`, then read by unzip, Python's zipfile, 7-Zip (when installed) and VL_Unzip itself.
# It takes about a minute and writes 4 GiB while extracting, so it is no test of the suite.
# Usage: bench/zip64_large_entry.sh [build folder, default build/ of this checkout]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
vlhost="${1:-$root/build}/bin/vlhost"
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-zip64-XXXXXX")"
trap 'rm -rf "$work"' EXIT

free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if ((free_kb < 10 * 1024 * 1024)); then
  echo "zip64: needs 10 GiB free in $work" >&2
  exit 1
fi

mkdir "$work/in"
truncate -s $((4 * 1024 * 1024 * 1024 + 1)) "$work/in/big.bin"
echo "after the large entry" >"$work/in/small.txt"

seconds() { local start=$EPOCHREALTIME; "$@" >/dev/null; echo "$EPOCHREALTIME - $start" | bc; }
own=$(seconds "$vlhost" "VL_Zip ( \"$work/in/big.bin¶$work/in/small.txt\" ; \"$work/own.zip\" )")
ref=$(seconds sh -c "cd '$work/in' && zip -q -9 '$work/ref.zip' big.bin small.txt")
printf 'ZipLargeEntry  velmora %.1f s  zip -9 %.1f s  ratio %.2f\n' "$own" "$ref" "$(echo "$own / $ref" | bc -l)"

status=0
check() {
  local name=$1
  shift
  if "$@" >/dev/null 2>&1; then echo "  $name reads it"; else echo "  $name FAILS"; status=1; fi
}
check unzip unzip -tqq "$work/own.zip"
check python /usr/bin/python3 -c 'import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' "$work/own.zip"
if command -v 7z >/dev/null; then check 7z 7z t "$work/own.zip"; fi
check VL_Unzip "$vlhost" "VL_Unzip ( \"$work/own.zip\" ; \"$work/out\" )"
if [ "$(stat -c %s "$work/out/big.bin" 2>/dev/null)" != $((4 * 1024 * 1024 * 1024 + 1)) ]; then
  echo "  VL_Unzip wrote the wrong size"
  status=1
fi
exit $status
