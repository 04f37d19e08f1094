#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, ASan + UBSan) and fuzzes each for a
# while, starting from a working copy of its seed corpus in fuzz/corpus/.
#
#   scripts/fuzz.sh [SECONDS-PER-TARGET] [TARGET...]
#
# SECONDS defaults to 20; without targets every fuzz_* target runs. The build
# goes to $QUILLMAP_FUZZ_BUILD_DIR (default build-fuzz); working corpora and
# crash artifacts stay under it. Exits 1 when any target found a crash, leak,
# time-out or out-of-memory, naming the input and the command to rerun it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
if [ "$#" -gt 0 ]; then shift; fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "fuzz.sh: SECONDS must be a positive whole number, not '$seconds'" >&2
  exit 2
fi

"$root/scripts/install-deps.sh" fuzz

build="${QUILLMAP_FUZZ_BUILD_DIR:-$root/build-fuzz}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DQUILLMAP_BUILD_FUZZ=ON -DQUILLMAP_BUILD_GUI=OFF \
  -DQUILLMAP_BUILD_TESTS=OFF -DQUILLMAP_BUILD_BENCH=OFF >/dev/null

if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in "$root"/fuzz/*Fuzz.cpp; do
    # ProfileFileFuzz.cpp -> fuzz_profile_file, as fuzz/CMakeLists.txt names it.
    stem="$(basename "$source" Fuzz.cpp | sed -E 's/([a-z0-9])([A-Z])/\1_\2/g' | tr 'A-Z' 'a-z')"
    targets+=("fuzz_$stem")
  done
fi
ninja -C "$build" "${targets[@]}"

failed=0
summary=()
for target in "${targets[@]}"; do
  binary="$build/fuzz/$target"
  work="$build/fuzz-work/$target"
  corpus="$work/corpus"
  artifacts="$work/artifacts"
  log="$work/last-run.log"
  mkdir -p "$corpus" "$artifacts"
  # A working copy: the runs add to it, the repository's seeds stay as they are.
  if [ -d "$root/fuzz/corpus/$target" ]; then
    cp -n "$root/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
  fi
  echo "== $target: ${seconds} s"
  status=0
  # The CPU time too: libFuzzer's rate counts wall time, which a busy machine
  # stretches; inputs per second of CPU time show the target's own pace.
  TIMEFORMAT='%U %S'
  { time "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?; } \
    2>"$work/cpu-seconds"

  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  runs="$(stat number_of_executed_units)"
  speed="$(stat average_exec_per_sec)"
  added="$(stat new_units_added)"
  rss="$(stat peak_rss_mb)"
  cov="$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2 || true)"
  cpu_speed="$(awk -v runs="${runs:-0}" '{ cpu = $1 + $2 } END { if (cpu > 0 && runs > 0) printf "%.0f", runs / cpu; else print "?" }' "$work/cpu-seconds")"
  if [ "$status" -eq 0 ]; then
    line="$target: ok, ${runs:-?} runs (${speed:-?}/s; ${cpu_speed}/s of CPU time), coverage ${cov:-?}, ${added:-?} new inputs, peak ${rss:-?} MB"
  else
    failed=1
    # The target's own invariant message, else the sanitizer's or libFuzzer's summary.
    kind="$(grep -m1 -oE 'invariant broken: .*' "$log" || true)"
    kind="${kind:-$(grep -m1 -oE 'SUMMARY: .*' "$log" || echo "exit status $status")}"
    input="$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)"
    line="$target: FAILED ($kind)"
    echo "$line"
    echo "   log:     $log"
    if [ -n "$input" ]; then
      echo "   input:   $input"
      echo "   rerun:   $binary $input"
    fi
    tail -n 40 "$log" | sed 's/^/   | /'
  fi
  summary+=("$line")
done

echo
echo "Fuzzing summary (${seconds} s per target):"
printf '  %s\n' "${summary[@]}"
exit "$failed"
