#!/bin/sh
# RunHost.sh HOST DATA EXPECTED_STATUS LINE...: runs the host over the Data folder with a fresh
# MIREL_HOME, then checks the exit status and that each line appears in its output.
host="$1"; data="$2"; expected="$3"; shift 3
home=$(mktemp -d)
output=$(MIREL_HOME="$home" MIREL_DATA_PATH="$data" "$host" --frames 4 2>&1)
status=$?
rm -rf "$home"
printf '%s\n' "$output"
if [ "$status" -ne "$expected" ]; then
  echo "RunHost: exit status $status, expected $expected"
  exit 1
fi
for line in "$@"; do
  if ! printf '%s\n' "$output" | grep -qF -- "$line"; then
    echo "RunHost: missing line: $line"
    exit 1
  fi
done
exit 0
