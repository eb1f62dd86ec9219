# The desktop application never waits for the database on its windows' thread: every statement
# goes through an asynchronous call (QueryAsync, ExecuteAsync, QueryInBackground, the result
# models) or runs on a worker thread. This scan finds the calls that wait and fails on any that
# the allow-list does not name with its reason.
#
#   cmake -DKVT_SCAN_ROOT=<folder> -DKVT_ALLOW_LIST=<file> [-DKVT_EXPECT=<file>] -P check-waiting-calls.cmake
#
# Allow-list lines: "<path below the root> <call or *> <why it may wait>"; "#" starts a comment.
# An entry that no longer matches anything fails too, so the list stays exact. With KVT_EXPECT the
# findings not allowed ("<path>:<line>: <call>", one a line) must equal that file's lines: the
# fixture's proof that the scan finds what it should and nothing else.
#
# What counts as waiting (comments are left out; the receivers are the connection's usual names,
# as Query, Execute and Run are common names of other classes as well):
#   <cnn|...connection...|executor|probe>.Query( .Execute( .Run( and .Open( .Connect(
#   .RunAfterConnectStatements( (connecting waits too, up to the connection's Timeout)
#   any .EnsureConnected( .SetConnectionString( (they connect) .OpenQuery( .ExecuteSQL( .GetServerList(
#   any .Tables( .WaitUntilIdle( .InsertRows(, and ExecuteAsync(...).get() or .wait() on one line
#   a TImportLedger made (every ledger call waits), QSqlQuery / QSqlDatabase used directly
#   the executor helpers CreateLogTables( DropLogTable( EmptyLogTable( LockLogTable(
#   UnlockLogTables( DeleteLogDay( DeleteLogYear( DeleteLogsOlderThan(

cmake_minimum_required(VERSION 3.20)

if(NOT KVT_SCAN_ROOT OR NOT KVT_ALLOW_LIST)
  message(FATAL_ERROR "usage: cmake -DKVT_SCAN_ROOT=<folder> -DKVT_ALLOW_LIST=<file> [-DKVT_EXPECT=<file>] -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(id "[A-Za-z0-9_]")
string(ASCII 1 semicolon)
string(ASCII 2 openBracket)
string(ASCII 3 closeBracket)
set(receiver "(cnn|[A-Za-z_]*[cC]onnection_?|executor|probe)(\\(\\))?")
# name | pattern; the name is what the findings and the allow-list call it.
set(rules
  "Query|${receiver}[ \t]*(\\.|->)[ \t]*Query[ \t]*\\("
  "Execute|${receiver}[ \t]*(\\.|->)[ \t]*Execute[ \t]*\\("
  "Run|${receiver}[ \t]*(\\.|->)[ \t]*Run[ \t]*\\("
  "Connect|${receiver}[ \t]*(\\.|->)[ \t]*(Open|Connect|RunAfterConnectStatements)[ \t]*\\("
  "EnsureConnected|(\\.|->)[ \t]*(EnsureConnected|SetConnectionString)[ \t]*\\("
  "DataModule|(\\.|->)[ \t]*(OpenQuery|ExecuteSQL|GetServerList)[ \t]*\\("
  "Tables|(\\.|->)[ \t]*Tables[ \t]*\\("
  "WaitUntilIdle|(\\.|->)[ \t]*WaitUntilIdle[ \t]*\\("
  "InsertRows|(\\.|->)[ \t]*InsertRows[ \t]*\\("
  "ExecuteAsync.get|ExecuteAsync[ \t]*\\(.*\\)[ \t]*\\.[ \t]*(get|wait)[ \t]*\\("
  "TImportLedger|TImportLedger([ \t]*[({]|[ \t]+${id}+[ \t]*[({;])"
  "QSqlQuery|QSqlQuery([ \t]*[({]|[ \t]+${id}+[ \t]*[({;])"
  "QSqlDatabase|QSqlDatabase[ \t]*::"
  "CreateLogTables|(^|[^A-Za-z0-9_])CreateLogTables[ \t]*\\("
  "DropLogTable|(^|[^A-Za-z0-9_])DropLogTable[ \t]*\\("
  "EmptyLogTable|(^|[^A-Za-z0-9_])EmptyLogTable[ \t]*\\("
  "LockLogTable|(^|[^A-Za-z0-9_])LockLogTable[ \t]*\\("
  "UnlockLogTables|(^|[^A-Za-z0-9_])UnlockLogTables[ \t]*\\("
  "DeleteLogDay|(^|[^A-Za-z0-9_])DeleteLogDay[ \t]*\\("
  "DeleteLogYear|(^|[^A-Za-z0-9_])DeleteLogYear[ \t]*\\("
  "DeleteLogsOlderThan|(^|[^A-Za-z0-9_])DeleteLogsOlderThan[ \t]*\\(")
# One pattern for a first look at a whole file: most files have none of these words.
set(anyWord "Query|Execute|Run|Open|Connect|GetServerList|Tables|WaitUntilIdle|InsertRows|TImportLedger|QSql|LogTable|DeleteLog")

# The allow-list: path, call, reason.
set(allowed)
file(READ "${KVT_ALLOW_LIST}" allowText)
string(REPLACE ";" "," allowText "${allowText}")
string(REPLACE "\n" ";" allowLines "${allowText}")
set(problems)
foreach(line IN LISTS allowLines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([^ \t]+)[ \t]+([^ \t]+)[ \t]+(.*[^ \t].*)$")
    list(APPEND problems "allow-list line without a file, a call and a reason: ${line}")
    continue()
  endif()
  list(APPEND allowed "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
endforeach()
set(used)

file(GLOB_RECURSE sources RELATIVE "${KVT_SCAN_ROOT}" "${KVT_SCAN_ROOT}/*.cpp" "${KVT_SCAN_ROOT}/*.h")
list(SORT sources)
set(findings)
foreach(source IN LISTS sources)
  file(READ "${KVT_SCAN_ROOT}/${source}" text)
  if(NOT text MATCHES "${anyWord}")
    continue()
  endif()
  # Lines as a list: the list separator and brackets (which group list items) are masked first.
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${openBracket}" text "${text}")
  string(REPLACE "]" "${closeBracket}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "//.*$" "" code "${line}")
    if(NOT code MATCHES "${anyWord}")
      continue()
    endif()
    foreach(rule IN LISTS rules)
      string(FIND "${rule}" "|" bar)
      string(SUBSTRING "${rule}" 0 ${bar} name)
      math(EXPR patternStart "${bar} + 1")
      string(SUBSTRING "${rule}" ${patternStart} -1 pattern)
      if(NOT code MATCHES "${pattern}")
        continue()
      endif()
      set(entry "")
      if("${source}|${name}" IN_LIST allowed)
        set(entry "${source}|${name}")
      elseif("${source}|*" IN_LIST allowed)
        set(entry "${source}|*")
      endif()
      if(entry)
        list(APPEND used "${entry}")
      else()
        string(STRIP "${line}" shown)
        string(REPLACE "${semicolon}" ";" shown "${shown}")
        string(REPLACE "${openBracket}" "[" shown "${shown}")
        string(REPLACE "${closeBracket}" "]" shown "${shown}")
        list(APPEND findings "${source}:${number}: ${name}")
        message(STATUS "waits: ${source}:${number}: ${name}: ${shown}")
      endif()
    endforeach()
  endforeach()
endforeach()

foreach(entry IN LISTS allowed)
  if(NOT entry IN_LIST used)
    list(APPEND problems "allow-list entry that matches nothing (remove it): ${entry}")
  endif()
endforeach()

if(KVT_EXPECT)
  file(STRINGS "${KVT_EXPECT}" expected)
  if(NOT findings STREQUAL expected)
    string(REPLACE ";" "\n  " got "${findings}")
    string(REPLACE ";" "\n  " want "${expected}")
    list(APPEND problems "findings differ from ${KVT_EXPECT}:\n got\n  ${got}\n expected\n  ${want}")
  endif()
else()
  list(LENGTH findings count)
  if(count GREATER 0)
    list(APPEND problems "${count} call(s) wait for the database on a window's thread (see above): run the statement through QueryAsync / QueryInBackground / a result model, or the work on a worker thread (TBackgroundJobs, RunBusyWork)")
  endif()
endif()

if(problems)
  string(REPLACE ";" "\n" text "${problems}")
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "no waiting call outside the allow-list")
