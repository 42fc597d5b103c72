#!/usr/bin/env bash
# Which lines and branches of the client, the server, the lobby stand-in and
# the plug-in the tests run: builds the coverage preset (clang source-based
# coverage), runs the unit and end-to-end suites and replays the kept fuzz
# corpora, then writes
#   build-coverage/coverage/folders.txt   lines, branches, functions by folder
#   build-coverage/coverage/files.txt     the same by file (llvm-cov report)
#   build-coverage/coverage/html/index.html  every file, line by line
# The report is for reading; nothing here fails on a figure. A failing test
# is reported and the report is still written.
#
#   scripts/coverage.sh [CTEST-ARGS...]   e.g. -R '^Props' to run some tests only
#   scripts/coverage.sh --report-only     merge the profiles already written
#                                         (after running more tests by hand with
#                                         LLVM_PROFILE_FILE set as below) and
#                                         write the report again
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# The coverage mapping records the folder the compiler ran in; an object
# taken from another clone's cache entry would point the report at that
# clone's sources, so the working directory stays part of the hash here.
unset CCACHE_NOHASHDIR
jobs="$(nproc)"

# The llvm tools of the clang that compiles (their profile formats must match).
clang_major="$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)"
profdata="$(command -v "llvm-profdata-$clang_major" || command -v llvm-profdata)"
llvmcov="$(command -v "llvm-cov-$clang_major" || command -v llvm-cov)"

build=build-coverage
out="$build/coverage"
profiles="$out/profiles"

report_only=0
if [ "${1:-}" = "--report-only" ]; then report_only=1; shift; fi

# One raw profile per process (%p) and per instrumented module (%m: the
# plug-in is a shared object loaded by the client): the end-to-end tests
# start servers, lobbies and clients of their own.
export LLVM_PROFILE_FILE="$PWD/$profiles/%p-%m.profraw"
status=0

if [ $report_only -eq 0 ]; then
echo "=== coverage: configure and build"
cmake --preset coverage >/dev/null
cmake --build --preset coverage -j "$jobs"

rm -rf "$out"
mkdir -p "$profiles"

echo "=== coverage: unit and end-to-end tests"
# The fuzz replay tests also feed pseudo-random inputs; the corpora are
# replayed alone below, so the report says what the kept inputs reach.
if ! ctest --preset coverage -E '^fuzz_replay\.' "$@" 2>&1 | tee "$out/ctest.log"; then status=1; fi

echo "=== coverage: the kept fuzz corpora"
# As the fuzz_replay tests do: the target named after the corpus folder
# (tests/fuzz/AREA/corpus/TARGET) is given the folder, with no random inputs.
for corpus in tests/fuzz/*/corpus/*/; do
  target="$(basename "$corpus")"
  bin="$build/fuzz/$target"
  if [ ! -x "$bin" ]; then echo "no fuzz target $target for $corpus" >&2; status=1; continue; fi
  if ! env TARNEL_SHARED="$PWD/../shared" TARNEL_BIN="$PWD/$build/bin" \
      SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bin" --iterations 0 "$corpus"; then
    echo "replay of $corpus failed" >&2; status=1
  fi
done
fi

echo "=== coverage: merge and report"
# A process killed while it wrote its profile (a test ending a hung table
# with SIGKILL) leaves a broken file: it is named and left out, the rest
# are merged.
"$profdata" merge -sparse -failure-mode=all -o "$out/merged.profdata" "$profiles"/*.profraw

# Every instrumented program, test and shared object.
objects=()
while IFS= read -r f; do objects+=("-object=$f"); done < <(
  find "$build/bin" "$build/tests" "$build/fuzz" "$build/lib" "$build/bin/plugin/tools" -maxdepth 1 \
    -type f \( -perm -u+x -o -name '*.so' \) 2>/dev/null | sort)
first="${objects[0]#-object=}"
objects=("${objects[@]:1}")
# Only the project's own code: not the tests, not system headers, not the
# sources the build generates (the project's own are named through the build
# folder as build-coverage/../src/...).
ignore="(^|/)tests/|^/usr/|$build/[^.]"
common=(-instr-profile="$out/merged.profdata" -ignore-filename-regex="$ignore")

"$llvmcov" report "$first" "${objects[@]}" "${common[@]}" > "$out/files.txt"
"$llvmcov" export "$first" "${objects[@]}" "${common[@]}" -summary-only > "$out/summary.json"
"$llvmcov" show "$first" "${objects[@]}" "${common[@]}" -format=html -show-branches=count \
  -output-dir="$out/html" >/dev/null
python3 tools/coverage_folders.py "$out/summary.json" "$PWD" > "$out/folders.txt"

cat "$out/folders.txt"
echo "by file: $out/files.txt; line by line: $out/html/index.html"
[ $status -eq 0 ] || echo "coverage: some tests or replays failed (see above); the report counts what ran" >&2
exit $status
