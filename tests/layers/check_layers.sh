#!/usr/bin/env bash
# The layer rule as a test: includes point down only.
#   engine/ includes nothing of core/, game/, app/, tools/ or editor/
#   core/   includes nothing of game/, app/, tools/ or editor/
#   game/   includes nothing of app/, tools/ or editor/ (the game never needs its editor)
# Prints every include that runs upward (file:line: the include) and fails
# when there is one. Usage: check_layers.sh SOURCE_DIR
set -euo pipefail
root=${1:?usage: check_layers.sh SOURCE_DIR}
cd "$root"
status=0
check() {
  local layer=$1 above=$2
  local found
  found=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.inl' \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($above)/" "$layer" || true)
  if [[ -n $found ]]; then
    echo "$layer/ must not include $above:"
    echo "$found"
    status=1
  fi
}
for layer in engine core game; do
  [[ -d $layer ]] || { echo "no $layer/ under $root"; exit 1; }
done
check engine 'core|game|app|tools|editor'
check core 'game|app|tools|editor'
check game 'app|tools|editor'
exit $status
