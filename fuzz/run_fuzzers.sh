#!/bin/sh
# Runs fuzz targets one after the other, each for KVT_FUZZ_SECONDS (default 240) seconds.
# Usage, from the build folder: ../fuzz/run_fuzzers.sh smtp pop3 antispam antivirus log_text line_reader
# Corpus growth goes to runs/<target>, crashes to runs/<target>-artifacts, output to runs/<target>.log.
set -u
here=$(cd "$(dirname "$0")" && pwd)
[ -d corpus ] || "$here/make_corpus.sh" corpus
for t in "$@"; do
  mkdir -p "runs/$t" "runs/$t-artifacts"
  dict=""
  [ -f "$here/$t.dict" ] && dict="-dict=$here/$t.dict"
  "./fuzz/${t}_fuzzer" -max_total_time="${KVT_FUZZ_SECONDS:-240}" -rss_limit_mb=2048 -max_len=4096 -timeout=10 \
    -print_final_stats=1 $dict -artifact_prefix="runs/$t-artifacts/" "runs/$t" "corpus/$t" > "runs/$t.log" 2>&1
  echo "$t: exit $? ($(grep -c . "runs/$t.log") lines of output in runs/$t.log)"
done
