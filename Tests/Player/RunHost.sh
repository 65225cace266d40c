#!/bin/sh
# RunHost.sh HOST DATA EXPECTED_STATUS LINE...: runs the host over the Data folder with a fresh
# MIREL_HOME, then checks the exit status and that each line appears in its output. With
# RUNHOST_RUNS=N it does so N times and stops at the first run that differs (a fault that shows in
# some runs only, such as an exit torn down under a thread still starting).
host="$1"; data="$2"; expected="$3"; shift 3
runs="${RUNHOST_RUNS:-1}"
run=1
while [ "$run" -le "$runs" ]; do
  home=$(mktemp -d)
  output=$(MIREL_HOME="$home" MIREL_DATA_PATH="$data" "$host" --frames 4 2>&1)
  status=$?
  rm -rf "$home"
  if [ "$run" -eq 1 ] || [ "$status" -ne "$expected" ]; then
    printf '%s\n' "$output"
  fi
  if [ "$status" -ne "$expected" ]; then
    echo "RunHost: run $run of $runs: exit status $status, expected $expected"
    exit 1
  fi
  for line in "$@"; do
    if ! printf '%s\n' "$output" | grep -qF -- "$line"; then
      printf '%s\n' "$output"
      echo "RunHost: run $run of $runs: missing line: $line"
      exit 1
    fi
  done
  run=$((run + 1))
done
exit 0
