#!/usr/bin/env bash
# Builds KVT, generates a day of sample mail server logs for yesterday, imports them with kvtimp
# into a SQLite database and writes the statistics report. Everything lands in out/.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"

# Only what this job needs: the three programs and the log generator, none of the tests.
scripts/install-deps --run --if-missing
cmake -S . -B build -G Ninja -DKVT_BUILD_TESTS=OFF
cmake --build build --target KVT kvtimp kvtreport kvt-generate-logs

out="$root/out"
yesterday="$(date -d yesterday +%F)"
mkdir -p "$out"
# A fresh sample each time: the same day imported twice would count its mail twice.
rm -rf "$out/logs" "$out/kvt.db" "$out/kvt.db-wal" "$out/kvt.db-shm"
build/bench/kvt-generate-logs --out "$out/logs" --day "$yesterday" --seed 7 \
  --smtp 20000 --pop3 5000 --antispam 2000 --antivirus 500

# kvtimp reads reports.xml from its data folder ($KVT_HOME). The sample's copy leaves out the
# REVERSE_HOSTNAME option of the shipped definitions: the generated addresses are made up, and
# looking them up would send DNS queries off this machine.
sed -E 's/(OPTIONS="[^"]*)REVERSE_HOSTNAME/\1/g' data/reports.xml >"$out/reports.xml"
if grep -Eq 'OPTIONS="[^"]*REVERSE_HOSTNAME' "$out/reports.xml"; then
  echo "run.sh: $out/reports.xml still asks for host name look-ups" >&2
  exit 1
fi

config="$out/kvtimp.cfg"
cat >"$config" <<CFG
[GENERAL]
DSN=Provider=SQLite;Data Source=$out/kvt.db
SQLSYNTAX=SQLITE
FILENAME=YESTERDAY
LOGBASEDIR=$out/logs
LOGTYPES=SMTP POP3 AS AV
IMPORTDETAILS=YES

[STATS]
LOGTYPES=SMTP POP3 AS AV
CFG

KVT_HOME="$out" build/importer/kvtimp "-c$config"

echo
echo "Database:      $out/kvt.db"
echo "Report:        $out/stat$(date +%F).html"
echo "Activity log:  $out/kvtimp$(date +%Y%m%d).log"
