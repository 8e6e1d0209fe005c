#!/usr/bin/env bash
# The long soak: 10,000 random shots across every shipped level, headless,
# under AddressSanitizer + UndefinedBehaviorSanitizer (the asan preset).
# Not part of CI (it takes a quarter of an hour or more); CTest keeps a
# 200-shot run of the same program (soak_short).
#
#   bash tests/reliability/soak.sh [extra tarvix-soak options, e.g. --shots 2000 --seed 7]
#
# SOAK_BUILD_DIR picks another build folder configured like the asan preset
# (default build/asan, made with `cmake --preset asan` when missing).
# Exit status: tarvix-soak's (0 pass, 1 fail), or the sanitizer's on a report.
set -euo pipefail
cd "$(dirname "$0")/../.."

build="${SOAK_BUILD_DIR:-build/asan}"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  if [[ "$build" == build/asan ]]; then
    cmake --preset asan
  else
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVIX_SANITIZE=ON -DTARVIX_BUILD_BENCH=OFF
  fi
fi
cmake --build "$build" --target tarvix-soak

# A small quarantine: freed memory that AddressSanitizer holds back to catch
# use after free would otherwise read as growth of the resident set until
# its default 256 MiB fill up. Leaks are reported at exit.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:quarantine_size_mb=16:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy

exec "$build/tools/soak/tarvix-soak" --shots 10000 --seed 1 --warmup 1000 --verbose "$@"
