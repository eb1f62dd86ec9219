#!/bin/sh
# Builds the seed corpora of the fuzz targets in <out> (default: corpus/ in the current folder):
# the generated day of tests/fixtures/day cut into pieces of 20 lines (each well below
# -max_len=4096), plus the inputs already kept in tests/fixtures/fuzz.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
day="$root/tests/fixtures/day"
out=${1:-corpus}

seed() {  # seed <target> <log file>
  mkdir -p "$out/$1"
  split -l 20 -d -a 3 "$2" "$out/$1/day-"
  if [ -d "$root/tests/fixtures/fuzz/$1" ]; then cp "$root/tests/fixtures/fuzz/$1"/* "$out/$1/" 2>/dev/null || true; fi
}

seed smtp "$day/s20070131.log"
seed pop3 "$day/p20070131.log"
seed antispam "$day/antispam/20070131.log"
seed antivirus "$day/antivirus/20070131.log"

# The stored log text: a few encoded pieces of the SMTP log (zlib level 9, Base64 without "=").
mkdir -p "$out/log_text" "$out/line_reader"
for f in "$out"/smtp/day-00[0-4]; do
  /usr/bin/python3 -c 'import sys, zlib, base64
data = open(sys.argv[1], "rb").read().replace(b"\n", b"\r\n")
sys.stdout.write(base64.b64encode(zlib.compress(data, 9)).decode().rstrip("="))' "$f" > "$out/log_text/$(basename "$f")"
done
# The line reader: block size byte, then text with every kind of line end.
printf '\003a\r\nb\rc\n\rd\000e\tf' > "$out/line_reader/line-ends"
cp "$out/smtp/day-000" "$out/line_reader/day-000"
echo "seed corpora in $out"
