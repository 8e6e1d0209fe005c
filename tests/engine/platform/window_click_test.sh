#!/usr/bin/env bash
# Opens the game's window on a virtual X display of its own, clicks into it
# with xdotool, and checks that the game logged the press and the release at
# the world point under the pointer. Every step waits on what the game logs
# (its first scene, the window shown, the press seen), never on a fixed
# sleep, so a loaded machine only makes it slower. Exit 77 (skipped) where the
# tools are missing.
set -euo pipefail
tarvix="$1"
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
out=$(mktemp -d)
xvfb=""
game=""
# The game and the display are ended here whatever their exit status: a game
# killed mid-frame (or a sanitizer build's report at exit) is not this test's
# verdict, and a failing wait in an exit trap would become the script's status.
cleanup() {
  if [ -n "$game" ]; then kill "$game" 2>/dev/null || true; wait "$game" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$out"
}
trap cleanup EXIT

# Waits up to 60 s for a line matching $2 in file $1; fails naming $3.
await() {
  for _ in $(seq 1200); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    if [ -n "$game" ] && ! kill -0 "$game" 2>/dev/null; then break; fi
    sleep 0.05
  done
  echo "FAIL: no sign of $3 in $1" >&2
  cat "$out/log.txt" >&2
  exit 1
}

# A display of its own: the server picks a free number and writes it to the
# descriptor, so tests side by side never race for one (xvfb-run -a does).
exec 3>"$out/display"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 1200); do [ -s "$out/display" ] && break; sleep 0.05; done
num=$(head -c 16 "$out/display" | tr -dc 0-9)
[ -n "$num" ] || { echo "FAIL: Xvfb did not start" >&2; cat "$out/xvfb.log" >&2; exit 1; }
export DISPLAY=":$num"

# The window is 1280 x 720 at the top left of the 1280 x 720 display; the
# camera sits at the origin with size 5, so 72 pixels make one world unit.
# The click lands at window pixel (820, 180): screen (820, 540) from the
# bottom left, which is world (2.5, 2.5).
# --frames is only a backstop (about two minutes at 60 a second) for a game
# that a killed test could leave behind.
"$tarvix" --log-input --events --frames 7200 --data-dir "$out/data" >"$out/events.txt" 2>"$out/log.txt" &
game=$!
await "$out/events.txt" '"event":"scene_loaded"' "the first scene"
await "$out/log.txt" "Window shown" "the window on the display"
win=$(xdotool search --name '^Tarvix$' | head -n1)
xdotool windowmove --sync "$win" 0 0 || true
xdotool mousemove --sync 820 180 mousedown 1
await "$out/log.txt" "Pointer down at" "the press"
xdotool mouseup 1
await "$out/log.txt" "Pointer up at" "the release"
cat "$out/log.txt"
grep -q "Pointer down at screen (820, 540) world (2.500, 2.500)" "$out/log.txt"
grep -q "Pointer up at screen (820, 540) world (2.500, 2.500)" "$out/log.txt"
echo "press and release reached the game at world (2.5, 2.5)"
