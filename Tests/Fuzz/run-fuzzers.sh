#!/usr/bin/env bash
# Fuzzes every target of a libFuzzer build for a bounded time, starting from its seed corpus
# (copied, so that the committed corpus stays small). Usage: run-fuzzers.sh <build dir>
set -euo pipefail
# Absolute paths throughout: the managed targets enter their assemblies' folder when the runtime
# starts, and a relative corpus or artifact path would then name nothing.
build=$(cd "$1" && pwd)
seconds=${FUZZ_SECONDS:-60}
work="$build/fuzz-work"
mkdir -p "$work"
status=0
while IFS='|' read -r exe corpus dict; do
  [ -z "$exe" ] && continue
  mkdir -p "$work/$exe"
  cp -r "$corpus"/. "$work/$exe"/ 2>/dev/null || true
  options=()
  [ -n "$dict" ] && options+=(-dict="$dict")
  echo "fuzz: $exe for ${seconds}s"
  if ! "$build/Tests/Fuzz/$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        "${options[@]}" -artifact_prefix="$work/$exe-" "$work/$exe" < /dev/null; then
    echo "fuzz: $exe found a failure (see $work)"
    status=1
  fi
done < "$build/fuzz-targets.txt"
exit $status
