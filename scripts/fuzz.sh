#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
# Inputs that crash, hang or leak are left in build-fuzz/artifacts/; the
# corpus grows in build-fuzz/corpus-<target>/ between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZUMT_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(workbook_fuzz ooxml_fuzz ods_fuzz sql_fuzz formula_tokens_fuzz formula_text_fuzz evaluator_fuzz xml_fuzz)
cmake --build build-fuzz --target "${targets[@]}" -j "$(nproc)"
mkdir -p build-fuzz/artifacts
for t in "${targets[@]}"; do mkdir -p "build-fuzz/corpus-$t"; done
# The Office Open XML target takes the parts of a package as text: its seeds
# are the fixtures' and the reference corpus's modern workbooks, so converted.
corpus=../shared/corpus
ooxml_seeds=build-fuzz/seeds-ooxml
/usr/bin/python3 tests/fuzz/ooxml_seeds.py "$ooxml_seeds" tests/fixtures $( [ -d "$corpus/calamine" ] && echo "$corpus/calamine" ) >/dev/null
# The formula token target takes one formula's tokens behind a 4-byte site:
# its seeds are every formula of the legacy fixtures and corpus, as xlrd finds them.
formula_seeds=build-fuzz/seeds-formula_tokens
find tests/fixtures $( [ -d "$corpus" ] && echo "$corpus" ) -iname '*.xl[st]' -print0 |
  xargs -0 /usr/bin/python3 tests/fixtures/formula_xlrd_dump.py --seeds "$formula_seeds" 2>/dev/null || true

run() {
  local target=$1; shift
  echo "== $target for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
    "build-fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ \
    "build-fuzz/corpus-$target" "$@" 2>&1 | grep -E '^(#[0-9]+.*(DONE|INITED)|==|stat::number_of_executed_units|SUMMARY|ERROR|artifact)' || true
  # libFuzzer's exit status is lost in the pipe: an artifact means a fault.
}
run workbook_fuzz tests/fixtures tests/fuzz/regressions
run ooxml_fuzz "$ooxml_seeds" tests/fuzz/seeds/ooxml tests/fuzz/regressions
run ods_fuzz tests/fuzz/seeds/ods
run sql_fuzz tests/fuzz/seeds/sql
run formula_tokens_fuzz "$formula_seeds"
run evaluator_fuzz tests/fuzz/seeds/evaluator
run formula_text_fuzz tests/fuzz/seeds/formula -dict=tests/fuzz/formula.dict
run xml_fuzz tests/fuzz/seeds/xml -dict=tests/fuzz/xml.dict
if compgen -G "build-fuzz/artifacts/*" >/dev/null; then
  echo "fuzzing found faults:"; ls -l build-fuzz/artifacts/
  exit 1
fi
echo "fuzzing: no faults"
