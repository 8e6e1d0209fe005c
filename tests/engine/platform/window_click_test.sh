#!/usr/bin/env bash
# Opens the game's window under a virtual X display, clicks into it with
# xdotool, and checks that the game logged the press and the release at the
# world point under the pointer. Exit 77 (skipped) where the tools are missing.
set -euo pipefail
tarvix="$1"
for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The window is 1280 x 720 at the top left of the 1280 x 720 display; the
# camera sits at the origin with size 5, so 72 pixels make one world unit.
# The click lands at window pixel (820, 180): screen (820, 540) from the
# bottom left, which is world (2.5, 2.5).
cat >"$out/click.sh" <<'INNER'
#!/usr/bin/env bash
set -eu
"$1" --log-input --frames 2000 --data-dir "$2/data" >"$2/log.txt" 2>&1 &
game=$!
win=$(timeout 20 xdotool search --sync --name '^Tarvix$' | head -n1)
xdotool windowmove --sync "$win" 0 0 || true
sleep 1
xdotool mousemove --sync 820 180
sleep 0.3
xdotool mousedown 1
sleep 0.3
xdotool mouseup 1
sleep 0.5
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
INNER
chmod +x "$out/click.sh"
xvfb-run -a -s "-screen 0 1280x720x24" "$out/click.sh" "$tarvix" "$out"
cat "$out/log.txt"
grep -q "Pointer down at screen (820, 540) world (2.500, 2.500)" "$out/log.txt"
grep -q "Pointer up at screen (820, 540) world (2.500, 2.500)" "$out/log.txt"
echo "press and release reached the game at world (2.5, 2.5)"
