#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for a
# bounded time on a scratch copy of its seed corpus (fuzz/corpus/<target>),
# a few at a time. Fails when any target finds a crash, a leak, a hang or a
# broken invariant; the input that did it is kept under build/fuzz/findings/.
#
#   FUZZ_SECONDS   time per target (default 30)
#   FUZZ_JOBS      targets run at the same time (default 4)
#   FUZZ_TARGETS   names to run (default: every fuzz/corpus/<target>)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
jobs=${FUZZ_JOBS:-4}
dir=build/fuzz

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DORVESSA_FUZZ=ON -DORVESSA_BUILD_GTK=OFF >/dev/null
cmake --build "$dir" --target orvessa_fuzz -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))"

if [[ -n "${FUZZ_TARGETS:-}" ]]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

runs="$dir/runs"
findings="$dir/findings"
rm -rf "$runs"
mkdir -p "$runs" "$findings"
# The targets' private homes (memory-backed when possible), gone afterwards
# even when a target crashed before it could clean up.
scratch_base=/tmp
[[ -w /dev/shm ]] && scratch_base=/dev/shm
scratch=$(mktemp -d "$scratch_base/orvessa-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export ORVESSA_FUZZ_TMPDIR="$scratch"

# One target: its seeds copied, so that what the run adds stays out of the
# repository; its findings moved where they outlive the next run.
run_one() {
  local name=$1 work="$runs/$1"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -r "fuzz/corpus/$name/." "$work/corpus/"
  # The document readers get the XML tokens and their own names (libFuzzer
  # takes one dictionary).
  local dict=()
  case "$name" in
    config_reader|config_load) cat fuzz/dict/xml.dict fuzz/dict/config.dict >"$work/dict" ;;
    skin_reader) cat fuzz/dict/xml.dict fuzz/dict/skin.dict >"$work/dict" ;;
    version_file) cat fuzz/dict/xml.dict >"$work/dict" ;;
  esac
  [[ -f "$work/dict" ]] && dict=(-dict="$work/dict")
  local status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$dir/fuzz/fuzz_$name" "${dict[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1 || status=$?
  local execs speed
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -1)
  if [[ $status -ne 0 ]] || compgen -G "$work/artifacts/*" >/dev/null; then
    rm -rf "${findings:?}/$name"
    mkdir -p "$findings/$name"
    cp "$work"/artifacts/* "$findings/$name/" 2>/dev/null || true
    cp "$work/log" "$findings/$name/log"
    echo "FAIL  $name (exit $status): see $findings/$name/log"
    grep -E "ERROR:|invariant broken|runtime error|SUMMARY" "$work/log" | head -5 | sed 's/^/      /'
    return 1
  fi
  printf 'ok    %-20s %10s runs %8s/s\n' "$name" "${execs:-?}" "${speed:-?}"
}

failed=0
for name in "${targets[@]}"; do
  if [[ ! -x "$dir/fuzz/fuzz_$name" ]]; then
    echo "FAIL  $name: no such fuzz target"
    failed=1
    continue
  fi
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
  run_one "$name" >"$runs/$name.result" 2>&1 &
done
wait || true
for name in "${targets[@]}"; do
  [[ -f "$runs/$name.result" ]] || continue
  cat "$runs/$name.result"
  grep -q '^FAIL' "$runs/$name.result" && failed=1
done
exit "$failed"
