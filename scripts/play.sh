#!/usr/bin/env bash
# Installs what is missing, builds the game in release and starts it.
# Extra arguments go to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tarvix
exec ./build/release/app/tarvix "$@"
