#!/usr/bin/env bash
# Installs what is missing, builds Pendrel and runs every test: the suites in a plain
# build, the same suites under AddressSanitizer and UndefinedBehaviorSanitizer, and a
# short run of each fuzz target. Every build folder gets its options set here, so a
# folder configured differently before (by hand, or by run.sh) cannot empty a suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/deps.sh"
pendrel_need_packages "${PENDREL_BUILD_PACKAGES[@]}" "${PENDREL_TEST_PACKAGES[@]}"

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fuzz_seconds=${PENDREL_FUZZ_SECONDS:-60}

# suite NAME FOLDER TIMEOUT [CMAKE OPTIONS...]: configures, builds and runs one ctest
# suite; a suite that finds no tests fails.
suite() {
  local name=$1 folder=$2 timeout=$3 dir=$root/$2
  shift 3
  echo "== $name build ($folder)"
  cmake -S "$root" -B "$dir" -G Ninja -DPENDREL_TESTS=ON -DPENDREL_FUZZ=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  local count
  count=$(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')
  echo "== $name suite: ${count:-0} tests"
  ctest --test-dir "$dir" --no-tests=error --output-on-failure -j "$jobs" --timeout "$timeout" \
    | tee "$dir/ctest.log"
  # A test skips only where the machine cannot do it, and then says why above.
  local skipped
  skipped=$(grep -c '(Skipped)$' "$dir/ctest.log" || true)
  echo "== $name suite: ${count:-0} tests run, $skipped skipped"
}

echo "== format (.clang-format)"
# The tree keeps one style: a file that clang-format would change fails the run.
find "$root/app" "$root/framework" "$root/components" "$root/resources" "$root/tests" "$root/bench" \
  "$root/fuzz" -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run -Werror

suite plain build 300 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDREL_SANITIZE=OFF -DPENDREL_BENCH=ON
suite sanitizer build-asan 600 -DCMAKE_BUILD_TYPE=Debug -DPENDREL_SANITIZE=ON -DPENDREL_BENCH=OFF

echo "== thread sanitizer build (build-tsan: the engine's threaded suites)"
# clang's: GCC 12's ThreadSanitizer reports a false race in pread after unshare. Its
# model of descriptors is one table for the process, so the readers' own tables
# (unshare) look like races on descriptor numbers: the interceptors' accesses are left
# out, the program's own are all checked.
tsan_suites=(test_readahead test_bytebudget test_listrun test_listrun_parallel test_id3v2 test_atomicfile)
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DPENDREL_TSAN=ON -DPENDREL_SANITIZE=OFF -DPENDREL_TESTS=ON \
  -DPENDREL_BENCH=OFF -DPENDREL_FUZZ=OFF >/dev/null
cmake --build "$root/build-tsan" -j "$jobs" --target "${tsan_suites[@]}"
for suite in "${tsan_suites[@]}"; do
  TSAN_OPTIONS="halt_on_error=1:exitcode=66:ignore_interceptors_accesses=1" \
    "$root/build-tsan/tests/$suite" --gtest_brief=1
done

echo "== fuzz build (build-fuzz)"
fuzzdir=$root/build-fuzz
cmake -S "$root" -B "$fuzzdir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DPENDREL_SANITIZE=OFF -DPENDREL_TESTS=OFF -DPENDREL_BENCH=OFF -DPENDREL_FUZZ=ON >/dev/null
cmake --build "$fuzzdir" -j "$jobs"

# Every fuzz_*.cpp of the tree is a target that must have been built and must run;
# the runs share the cores, at most one per core at a time.
targets=()
for source in "$root"/fuzz/fuzz_*.cpp; do
  [ -e "$source" ] || continue
  targets+=("$(basename "$source" .cpp)")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets found in $root/fuzz" >&2; exit 1; }
echo "== fuzz runs: ${#targets[@]} targets, ${fuzz_seconds}s each"

fuzz_one() {
  local name=$1 target=$fuzzdir/fuzz/$1
  local corpus=$fuzzdir/corpus/$name log=$fuzzdir/$name.log
  [ -x "$target" ] || { echo "fuzz target $name was not built" >"$log"; return 1; }
  mkdir -p "$corpus" "$fuzzdir/artifacts"
  local seeds=()
  [ -d "$root/fuzz/seeds/$name" ] && seeds=("$root/fuzz/seeds/$name")
  "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$fuzzdir/artifacts/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1
}

declare -A running=()
failed=()
finish_one() {
  local pid rc=0
  wait -n -p pid || rc=$?
  local name=${running[$pid]} log=$fuzzdir/${running[$pid]}.log
  unset "running[$pid]"
  if [ $rc -eq 0 ]; then
    echo "-- $name: $(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)," \
      "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log") runs"
  else
    echo "-- $name FAILED"; tail -n 60 "$log"; failed+=("$name")
  fi
}
for name in "${targets[@]}"; do
  [ ${#running[@]} -lt "$jobs" ] || finish_one
  fuzz_one "$name" &
  running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do finish_one; done
[ ${#failed[@]} -eq 0 ] || { echo "== fuzz targets failed: ${failed[*]}" >&2; exit 1; }
echo "== all tests passed"
