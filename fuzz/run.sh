#!/usr/bin/env bash
# Runs every libFuzzer program of a fuzz build for a while, each on a working
# copy of its seed corpus, and reports findings.
#   fuzz/run.sh BUILD_DIR SECONDS [PARALLEL] [TARGET...]
# Findings go to BUILD_DIR/fuzz-findings/NAME/; a target with findings makes
# the run fail. Keep a finding by moving it to fuzz/regressions/NAME/.
set -uo pipefail
FUZZ_TIMEOUT=${FUZZ_TIMEOUT:-120}
build=${1:?build folder}
seconds=${2:-60}
parallel=${3:-1}
shift 3 2>/dev/null || shift $#
here=$(cd "$(dirname "$0")" && pwd)
# Decoders and loaders read their input from files: keep them off the disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ]; then export TMPDIR=/dev/shm; fi
malloc_limit=$(sed -n 's/^TAVRO_FUZZ_MALLOC_LIMIT_MB:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null)
malloc_limit=${malloc_limit:-256}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for p in "$build"/fuzz/fuzz_*; do [ -x "$p" ] && targets+=("$(basename "$p" | sed 's/^fuzz_//')"); done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets in $build/fuzz" >&2
  exit 1
fi

run_one() {
  local name=$1
  local work="$build/fuzz-corpus/$name" findings="$build/fuzz-findings/$name" log="$build/fuzz-logs/$name.log"
  mkdir -p "$work" "$findings" "$build/fuzz-logs"
  LSAN_OPTIONS="suppressions=$here/lsan.supp" \
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=64:malloc_context_size=10" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=${FUZZ_TIMEOUT:-120} -rss_limit_mb=1536 \
      -malloc_limit_mb="$malloc_limit" -print_final_stats=1 -artifact_prefix="$findings/" \
      "$work" "$here/corpus/$name" >"$log" 2>&1
  local rc=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  local found
  # Slow units are only reported: on a loaded machine they are mostly waits.
  found=$(find "$findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-22s exit %-3s executions %-12s findings %s\n' "$name" "$rc" "${runs:-?}" "$found"
  [ "$rc" -eq 0 ] && [ "$found" -eq 0 ]
}
export -f run_one
export build seconds here malloc_limit FUZZ_TIMEOUT

printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one {}'
