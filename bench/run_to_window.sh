#!/usr/bin/env bash
# How long `./scripts/run` takes, already built and set up, from the command to the editor's window
# on screen: ROUNDS runs (default 5) after one that brings the build up to date. Under a private X
# server with throwaway XDG folders:
#   scripts/gui-test bench/run_to_window.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}

# The window of process $1 is mapped (the private server runs no window manager, so mapped is shown).
wait_for_window() {
  xdotool search --sync --all --onlyvisible --pid "$1" --name '' >/dev/null
}

stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

./scripts/run >/dev/null 2>&1 &
app=$!
wait_for_window "$app"
stop "$app"

for ((round = 1; round <= rounds; round++)); do
  started=$(date +%s%N)
  ./scripts/run >/dev/null 2>&1 &
  app=$!
  wait_for_window "$app"
  shown=$(date +%s%N)
  stop "$app"
  printf 'round %d: command to window %.2f s\n' "$round" "$(awk "BEGIN { print ($shown - $started) / 1e9 }")"
  sleep 1
done
