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

# The parsers: small files of each format (CR LF where the programs write it), pieces of
# data/reports.xml, the day's logs for the scanner and the line splitters, plus the kept inputs.
crlf() { sed 's/$/\r/'; }
kept() { if [ -d "$root/tests/fixtures/fuzz/$1" ]; then cp "$root/tests/fixtures/fuzz/$1"/* "$out/$1/"; fi; }
for t in connection_string kvtimp_config reports_xml wizard_config query_lists sql_parameters groups syn_scanner \
    text_lines language_file; do mkdir -p "$out/$t"; done

printf '%s' 'Provider=SQLite;Data Source=/var/lib/kvt/kvt.db' > "$out/connection_string/sqlite"
printf '%s' 'Provider=MSDASQL.1;Persist Security Info=False;Timeout=30;Extended Properties="Driver={MySQL ODBC 3.51 Driver};Server=db;Port=3306;Database=kvt;UID=kvt;PWD={p;w}}d};Option=3"' \
  > "$out/connection_string/mysql"
printf '%s' "Provider=SQLOLEDB.1;Password='it''s';User ID=sa;Initial Catalog=kvt;Data Source=sql,1433" > "$out/connection_string/sqlserver"
printf '%s' 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\kvt.mdb;Jet OLEDB:Database Password=x' > "$out/connection_string/access"
printf 'DSN=kvt;UID=u;PWD=p\000value with } and ";" inside' > "$out/connection_string/dsn-and-value"
kept connection_string

crlf > "$out/kvtimp_config/nightly" <<'CFG'
[GENERAL]
DSN=Provider=MSDASQL.1;Extended Properties="Driver={MySQL ODBC 3.51 Driver};Server=db;Database=kvt;UID=kvt;PWD=secret"
FILENAME=YESTERDAY
LOGBASEDIR=/var/log/orlix/
IMPORTDETAILS=YES
LOGTYPES=SMTP POP3 AS AV
USELOGSPANNAMES=NO
DELETEOLDERTHANDAYS=7
EMPTYTABLES=NO
SQLSYNTAX=MySQL

[STATS]
HOST=127.0.0.1
PORT=25
MAILTO=postmaster@example.com
MAILFROM=kvtimp@mailserver.internal
LOGTYPES=SMTP AS

[SQLBEFOREDELETESMTP]
DELETE FROM smtp_archive WHERE lg_Date < '2007-01-01'
CFG
printf '[GENERAL]\r\nFILENAME=/logs/s20070131.log\r\nSQLSYNTAX=SQLite\r\n; a comment\r\nUNKNOWN=1\r\n' > "$out/kvtimp_config/unknown-key"
kept kvtimp_config
cp "$out"/kvtimp_config/* "$out/wizard_config/"
kept wizard_config

/usr/bin/python3 - "$root/data/reports.xml" "$out/reports_xml" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for section in root:
    for i, report in enumerate(list(section)[:3]):
        piece = ET.Element(root.tag)
        ET.SubElement(piece, section.tag).append(report)
        open(f"{sys.argv[2]}/{section.tag}-{i}.xml", "wb").write(ET.tostring(piece, encoding="UTF-8"))
PY
kept reports_xml

crlf > "$out/query_lists/history.dat" <<'DAT'
[QUERY]
Name=
SQLSyntax=MySQL
SQL=SELECT lg_Date, COUNT(*)
SQL=  FROM smtp -- per day
SQL=GROUP BY lg_Date

[QUERY]
Name=Refused by domain
SQLSyntax=SQLite
SQL=SELECT * FROM smtp WHERE lg_Error <> 'OK' AND lg_To LIKE :[Domain:%example.com]
DAT
kept query_lists

printf "SELECT * FROM smtp WHERE lg_Date >= :[From:2007-01-31:DATE:yyyy-mm-dd] -- first day\nAND lg_Size > :[Size:1000:INTEGER]\nAND lg_Time < :[At::TIME:hh:nn] AND x = ':[unclosed'" \
  > "$out/sql_parameters/parameters"
kept sql_parameters

crlf > "$out/groups/groups.dat" <<'DAT'
; groups of the searches
[GROUP]
NAME=Sales
ITEM=alice@example.com
ITEM=example.org
[GROUP]
NAME=Empty
DAT
kept groups

cp "$out/kvtimp_config/nightly" "$out/syn_scanner/config"
cp "$out/smtp/day-000" "$out/smtp/day-001" "$out/syn_scanner/"
kept syn_scanner

cp "$root/data/kvt.cfg" "$out/text_lines/kvt.cfg"
cp "$out/line_reader/line-ends" "$out/pop3/day-000" "$out/text_lines/"
printf '\357\273\277[GENERAL]\r\n\n\r\rlast' > "$out/text_lines/byte-order-mark"
kept text_lines

cat > "$out/language_file/config.lng" <<'LNG'
<?xml version="1.0" encoding="UTF-8"?>
<lang><FORMS>
  <form ID="Tfrm_Main" CAPTION="Analizzatore"><ctl ID="tlbGlobal" CAPTION="Globale" HINT="Statistiche"/></form>
  <form ID="Tfrm_Import"><STRINGS><s ID="sImportAborted" VALUE="Importazione annullata."/></STRINGS></form>
</FORMS></lang>
LNG
kept language_file
echo "seed corpora in $out"
