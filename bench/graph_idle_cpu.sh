#!/usr/bin/env bash
# The knowledge-graph panel's CPU once its layout sleeps: the app on a copy of the sample folder,
# its CPU time over SECONDS (default 10) with the panel hidden, then again once the panel, opened
# with its key, has had 20 s to come to rest. Under a private X server, the app built:
#   scripts/gui-test bench/graph_idle_cpu.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
binary=${WREN_APP:-build/default/app/wrenfold}
folder=$(mktemp -d)
cp -r app/sample/. "$folder"

"$binary" "$folder/Welcome.md" >/dev/null 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; rm -rf "$folder"' EXIT
window=$(xdotool search --sync --all --onlyvisible --pid "$app" --name '' | head -1)

# CPU seconds of the process (user and system) over `seconds`.
cpu_over() {
  local ticks before after
  ticks=$(getconf CLK_TCK)
  before=$(awk '{ print $14 + $15 }' "/proc/$app/stat")
  sleep "$seconds"
  after=$(awk '{ print $14 + $15 }' "/proc/$app/stat")
  awk "BEGIN { printf \"%.2f%% of one core (%.3f s in %d s)\", 100 * ($after - $before) / $ticks / $seconds, ($after - $before) / $ticks, $seconds }"
}

sleep 10  # the editor page and the first render settle
echo "panel hidden: $(cpu_over)"
xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+shift+k
sleep 20  # the layout wakes at full energy and sleeps within about 8 s
echo "panel shown, layout asleep: $(cpu_over)"
echo "panel shown, again: $(cpu_over)"
