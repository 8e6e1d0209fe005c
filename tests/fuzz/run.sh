#!/usr/bin/env bash
# Fuzzes every target for SECONDS (default 30), all at once, from the
# committed seeds in tests/fuzz/corpus/<target>. Needs the fuzz build:
#   cmake --preset fuzz && cmake --build --preset fuzz
# New inputs the fuzzer finds go to build/fuzz/corpus/<target> (not to the
# repository); a crashing input goes to build/fuzz/artifacts/<target>/ and
# fails the run. Each target's log is build/fuzz/logs/<target>.log and ends
# with its execution count.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-30}"
build="build/fuzz"
targets=(save_reader nrbf template input_script)
declare -A max_len=([save_reader]=1024 [nrbf]=1024 [template]=4096 [input_script]=2048)

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t" "$build/logs"
  SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy \
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/tests/fuzz/fuzz_$t" "$build/corpus/$t" "tests/fuzz/corpus/$t" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$t]}" \
      -artifact_prefix="$build/artifacts/$t/" -print_final_stats=1 >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$' || echo "?")
  echo "fuzz_$t: $status, $runs executions in ${seconds} s (log: $build/logs/$t.log)"
  [ "$status" = ok ] || tail -n 40 "$build/logs/$t.log"
done
exit "$failed"
