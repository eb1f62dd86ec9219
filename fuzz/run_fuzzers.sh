#!/bin/sh
# Runs fuzz targets one after the other, each for KVT_FUZZ_SECONDS (default 240) seconds.
# Usage, from the build folder: ../fuzz/run_fuzzers.sh smtp pop3 antispam antivirus log_text line_reader
# (no target: all of them). Corpus growth goes to runs/<target>, crashes to runs/<target>-artifacts,
# output to runs/<target>.log; the last line of each log is libFuzzer's count of executions.
set -u
here=$(cd "$(dirname "$0")" && pwd)
all="smtp pop3 antispam antivirus log_text line_reader connection_string kvtimp_config reports_xml wizard_config
query_lists sql_parameters groups syn_scanner text_lines language_file"
[ -d corpus ] || "$here/make_corpus.sh" corpus
for t in ${*:-$all}; do
  mkdir -p "runs/$t" "runs/$t-artifacts"
  case $t in
    kvtimp_config | wizard_config | syn_scanner) dict="$here/configuration.dict" ;;
    *) dict="$here/$t.dict" ;;
  esac
  if [ -f "$dict" ]; then dict="-dict=$dict"; else dict=""; fi
  # -close_fd_mask=1: kvtimp's configuration reader prints progress to standard output.
  "./fuzz/${t}_fuzzer" -max_total_time="${KVT_FUZZ_SECONDS:-240}" -rss_limit_mb=2048 -max_len=4096 -timeout=10 \
    -close_fd_mask=1 -print_final_stats=1 $dict -artifact_prefix="runs/$t-artifacts/" "runs/$t" "corpus/$t" \
    > "runs/$t.log" 2>&1
  echo "$t: exit $? ($(grep -c . "runs/$t.log") lines of output in runs/$t.log)"
done
