/*
 * Checks the SQL texts that the log-table and domains-table builders return for MySQL, MS Access,
 * MS SQL Server and SQLite, and the operations that send those texts through an executor. A single
 * table pairs each label and dialect with a builder and the exact statement list it must produce.
 * One test runs every entry with its own dialect; another runs it with a value outside the four,
 * which must yield no statements. Further tests count the columns in the smtp CREATE TABLE text,
 * parse and print dialect names, and drive the operations through a recording executor that stores
 * each statement and can throw on one. Those tests show that the operations take the dialect from
 * the executor, send the builders' statements in order, stop at the first failure, and refuse an
 * out-of-calendar day count before sending anything.
 */
#include "db/table_statements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/date_time.h"
#include "db/db_error.h"
#include "db/sql_dialect.h"
#include "db/sql_executor.h"

namespace kvt {
namespace {

// Expected texts, one column or clause per line, exactly as the three dialects send them.
const char* const kMySqlSmtp =
    "CREATE TABLE smtp ("
    "lg_AI int(11) unsigned NOT NULL auto_increment,"
    "lg_Server char(4) default 'main',"
    "lg_ThreadID varchar(8) default NULL,"
    "lg_FromIP varchar(25) default NULL,"
    "lg_Date date default NULL,"
    "lg_Time time default NULL,"
    "lg_MessageID VARCHAR(10) default NULL,"
    "lg_Duration int(11) default NULL,"
    "lg_FromAccount varchar(100) default NULL,"
    "lg_FromDomain varchar(100) default NULL,"
    "lg_ToAccount varchar(100) default NULL,"
    "lg_ToDomain varchar(100) default NULL,"
    "lg_Size int(11) NOT NULL default '0',"
    "lg_Helo varchar(255) default NULL,"
    "lg_ETRN varchar(255) default NULL,"
    "lg_ATRN varchar(255) default NULL,"
    "lg_ATRN_res enum('N','S','F') default 'N',"
    "lg_ClientSession enum('N','Y') default 'N',"
    "lg_AUTH enum('N','S','F') default 'N',"
    "lg_TLS enum('N','S','F') default NULL,"
    "lg_AV varchar(255) default NULL,"
    "lg_DNSBL varchar(255) NOT NULL default '',"
    "lg_DeletedByFilter varchar(255) default NULL,"
    "lg_LogRows int(11) NOT NULL default '0',"
    "lg_Log text,"
    "lg_Scan enum('N','PORT','PROT') default 'N',"
    "lg_Incomplete enum('N','Y') default 'N',"
    "lg_DomainSenderMustExist enum('N','Y') default 'N',"
    "lg_Tarpitting enum('N','Y') default 'N',"
    "lg_AccessNotAllowed enum('N','Y') default 'N',"
    "lg_Relay enum('N','S','F') default 'N',"
    "lg_UserUnknown enum('N','Y') default 'N',"
    "lg_Error enum('OK','TARP','ANA','UNK','SDME','SCAN','AV','DNSBL','DBF','WDNR','CA','ERROR',"
    "'AS','CNC') NOT NULL default 'OK',"
    "PRIMARY KEY (lg_AI),"
    "KEY idxSize (lg_Size),"
    "KEY idxServer (lg_Server),"
    "KEY idxDate (lg_Date),"
    "KEY idxFromDomain (lg_FromDomain),"
    "KEY idxToDomain (lg_ToDomain),"
    "KEY idxMessageID (lg_MessageID))";

// MS Access has no defaults or enums in these texts: flags become varchar(1), the counter column
// is COUNTER, and keys are made by separate CREATE INDEX statements that follow this text. Its
// smtp table also carries lg_Error_Msg and lg_Error_Code, which the other dialects lack, giving 35
// columns against 33.
const char* const kMSAccessSmtp =
    "CREATE TABLE smtp ("
    "lg_AI COUNTER,"
    "lg_Server varchar(4),"
    "lg_ThreadID varchar(8),"
    "lg_FromIP varchar(25),"
    "lg_Date date,"
    "lg_Time time,"
    "lg_MessageID VARCHAR(10),"
    "lg_Duration int,"
    "lg_FromAccount varchar(100),"
    "lg_FromDomain varchar(100),"
    "lg_ToAccount varchar(100),"
    "lg_ToDomain varchar(100),"
    "lg_Size int NOT NULL,"
    "lg_Helo varchar(255),"
    "lg_Error_Msg varchar(255),"
    "lg_Error_Code int,"
    "lg_ETRN varchar(255),"
    "lg_ATRN varchar(255),"
    "lg_ATRN_res varchar(1),"
    "lg_ClientSession varchar(1),"
    "lg_AUTH varchar(1),"
    "lg_TLS varchar(1),"
    "lg_AV varchar(255),"
    "lg_DNSBL varchar(255),"
    "lg_DeletedByFilter varchar(255),"
    "lg_LogRows int NOT NULL,"
    "lg_Log MEMO,"
    "lg_Scan varchar(5),"
    "lg_Incomplete varchar(1),"
    "lg_DomainSenderMustExist varchar(1),"
    "lg_Tarpitting varchar(1),"
    "lg_AccessNotAllowed varchar(1),"
    "lg_Relay varchar(1),"
    "lg_UserUnknown varchar(1),"
    "lg_Error varchar(10))";

// MS SQL Server declares the primary key inline with IDENTITY and stores both date and time in
// datetime columns. Enums become varchar columns with defaults, and the secondary indexes come as
// separate statements after this text.
const char* const kMSSQLServerSmtp =
    "CREATE TABLE smtp ("
    "lg_AI integer NOT NULL IDENTITY PRIMARY KEY,"
    "lg_Server char(4) default 'main',"
    "lg_ThreadID varchar(8) default NULL,"
    "lg_FromIP varchar(25) default NULL,"
    "lg_Date datetime default NULL,"
    "lg_Time datetime default NULL,"
    "lg_MessageID VARCHAR(10) default NULL,"
    "lg_Duration integer default NULL,"
    "lg_FromAccount varchar(100) default NULL,"
    "lg_FromDomain varchar(100) default NULL,"
    "lg_ToAccount varchar(100) default NULL,"
    "lg_ToDomain varchar(100) default NULL,"
    "lg_Size integer NOT NULL default '0',"
    "lg_Helo varchar(255) default NULL,"
    "lg_ETRN varchar(255) default NULL,"
    "lg_ATRN varchar(255) default NULL,"
    "lg_ATRN_res varchar(1) default 'S',"
    "lg_ClientSession varchar(1) default 'N',"
    "lg_AUTH varchar(1) default 'N',"
    "lg_TLS varchar(1) default NULL,"
    "lg_AV varchar(255) default NULL,"
    "lg_DNSBL varchar(255) NOT NULL default '',"
    "lg_DeletedByFilter varchar(255) default NULL,"
    "lg_LogRows integer NOT NULL default '0',"
    "lg_Log text,"
    "lg_Scan varchar(5) default 'N',"
    "lg_Incomplete varchar(1) default 'N',"
    "lg_DomainSenderMustExist varchar(1) default 'N',"
    "lg_Tarpitting varchar(1) default 'N',"
    "lg_AccessNotAllowed varchar(1) default 'N',"
    "lg_Relay varchar(1) default 'N',"
    "lg_UserUnknown varchar(1) default 'N',"
    "lg_Error varchar(10) NOT NULL default 'OK')";

// MySQL keeps all key clauses inside the CREATE TABLE text, so its pop3 case expects this one
// statement and nothing else. Date and time here default to zero values rather than NULL.
const char* const kMySqlPop3 =
    "CREATE TABLE pop3 ("
    "pop_AI int(10) unsigned NOT NULL auto_increment,"
    "pop_Server char(4) default 'main',"
    "pop_ThreadID varchar(8) default NULL,"
    "pop_FromIP varchar(25) default NULL,"
    "pop_Date date default '0000-00-00',"
    "pop_Time time default '00:00:00',"
    "pop_Duration int(11) default NULL,"
    "pop_RETR_Count int(11) default '0',"
    "pop_RETR_Size int(11) default '0',"
    "pop_DELE_Count int(11) default '0',"
    "pop_AUTH enum('N','S','F') default 'N',"
    "pop_Account varchar(50) default NULL,"
    "pop_Password enum('N','S','F') default 'N',"
    "pop_LogRows int(11) NOT NULL default '0',"
    "pop_Log text,"
    "pop_MsgSize int(10) unsigned NOT NULL default '0',"
    "pop_MsgCount int(11) NOT NULL default '0',"
    "pop_Error varchar(10) default NULL,"
    "pop_ClientSession varchar(1) default 'N',"
    "PRIMARY KEY (pop_AI),"
    "KEY idxDate (pop_Date))";

// The Access pop3 text ends with a PRIMARY KEY clause written with two spaces, and the Access case
// still adds a unique index on pop_AI after it. The comparison is exact, so the double space must
// stay.
const char* const kMSAccessPop3 =
    "CREATE TABLE pop3 ("
    "pop_AI COUNTER,"
    "pop_Server varchar(4),"
    "pop_ThreadID varchar(8),"
    "pop_FromIP varchar(25),"
    "pop_Date date,"
    "pop_Time time,"
    "pop_Duration int,"
    "pop_RETR_Count int,"
    "pop_RETR_Size int,"
    "pop_DELE_Count int,"
    "pop_AUTH varchar(1),"
    "pop_Account varchar(50),"
    "pop_Password varchar(1),"
    "pop_LogRows int NOT NULL,"
    "pop_Log MEMO,"
    "pop_MsgSize int,"
    "pop_MsgCount int,"
    "pop_Error varchar(10),"
    "pop_ClientSession varchar(1),"
    "PRIMARY KEY  (pop_AI))";

// The SQL Server pop3 text has no key clause beyond the inline IDENTITY key; its date and time
// columns are datetime with no default.
const char* const kMSSQLServerPop3 =
    "CREATE TABLE pop3 ("
    "pop_AI integer NOT NULL IDENTITY PRIMARY KEY,"
    "pop_Server char(4) default 'main',"
    "pop_ThreadID varchar(8) default NULL,"
    "pop_FromIP varchar(25) default NULL,"
    "pop_Date datetime,"
    "pop_Time datetime,"
    "pop_Duration integer default NULL,"
    "pop_RETR_Count integer default '0',"
    "pop_RETR_Size integer default '0',"
    "pop_DELE_Count integer default '0',"
    "pop_AUTH varchar(1) default 'N',"
    "pop_Account varchar(50) default NULL,"
    "pop_Password varchar(1) default 'N',"
    "pop_LogRows integer NOT NULL default '0',"
    "pop_Log text,"
    "pop_MsgSize integer NOT NULL default '0',"
    "pop_MsgCount integer NOT NULL default '0',"
    "pop_Error varchar(10) default NULL,"
    "pop_ClientSession varchar(1) default 'N')";

// The MySQL antispam text keeps the score as text and the Bayes and SpamAssassin results as
// doubles. Its keys on date, server and message id sit inline, as in smtp.
const char* const kMySqlAntiSpam =
    "CREATE TABLE antispam ("
    "as_AI int(11) unsigned NOT NULL auto_increment,"
    "as_Server char(4) default 'main',"
    "as_ThreadID varchar(10) default NULL,"
    "as_FromIP varchar(25) default NULL,"
    "as_Date date NOT NULL default '0000-00-00',"
    "as_Time time default NULL,"
    "as_MessageID varchar(10) default NULL,"
    "as_FromAccount varchar(100) default NULL,"
    "as_FromDomain varchar(100) default NULL,"
    "as_ToAccount varchar(100) default NULL,"
    "as_ToDomain varchar(100) default NULL,"
    "as_Score varchar(10) default NULL,"
    "as_RSBody char(1) default NULL,"
    "as_RSByPass char(1) default NULL,"
    "as_RSCharset char(1) default NULL,"
    "as_RSBayes double default '0',"
    "as_RSSpamAssassin double default '0',"
    "as_RSBW enum('N','Y') default NULL,"
    "as_RSContentFilter enum('N','Y') default NULL,"
    "as_RSStaticFilter enum('N','Y') default NULL,"
    "as_RSChallengeResponse enum('N','Y') default NULL,"
    "as_RSHash enum('N','Y') default NULL,"
    "as_Action varchar(20) default NULL,"
    "as_LogRows int(11) NOT NULL default '0',"
    "as_Log text,"
    "PRIMARY KEY (as_AI),"
    "KEY idxDate (as_Date),"
    "KEY idxServer (as_Server),"
    "KEY idxMessageID (as_MessageID))";

// The Access antispam text has no key clause at all; its primary key comes only from the unique
// index statement that follows. Its log column is text, while the Access smtp and pop3 tables use
// MEMO.
const char* const kMSAccessAntiSpam =
    "CREATE TABLE antispam ("
    "as_AI COUNTER,"
    "as_Server varchar(4),"
    "as_ThreadID varchar(10),"
    "as_FromIP varchar(25),"
    "as_Date date,"
    "as_Time time,"
    "as_MessageID varchar(10),"
    "as_FromAccount varchar(100),"
    "as_FromDomain varchar(100),"
    "as_ToAccount varchar(100),"
    "as_ToDomain varchar(100),"
    "as_Score varchar(10),"
    "as_RSBody varchar(1),"
    "as_RSByPass varchar(1),"
    "as_RSCharset varchar(1),"
    "as_RSBayes double,"
    "as_RSSpamAssassin double,"
    "as_RSBW varchar(1),"
    "as_RSContentFilter varchar(1),"
    "as_RSStaticFilter varchar(1),"
    "as_RSChallengeResponse varchar(1),"
    "as_RSHash varchar(1),"
    "as_Action varchar(20),"
    "as_LogRows int NOT NULL,"
    "as_Log text)";

// In the SQL Server antispam text, the three RSBody/RSByPass/RSCharset columns are integers rather
// than single characters, and the doubles are spelled double precision.
const char* const kMSSQLServerAntiSpam =
    "CREATE TABLE antispam ("
    "as_AI integer NOT NULL IDENTITY PRIMARY KEY,"
    "as_Server char(4) default 'main',"
    "as_ThreadID varchar(10) default NULL,"
    "as_FromIP varchar(25) default NULL,"
    "as_Date datetime,"
    "as_Time datetime,"
    "as_MessageID varchar(10) default NULL,"
    "as_FromAccount varchar(100) default NULL,"
    "as_FromDomain varchar(100) default NULL,"
    "as_ToAccount varchar(100) default NULL,"
    "as_ToDomain varchar(100) default NULL,"
    "as_Score varchar(10) default NULL,"
    "as_RSBody integer default '0',"
    "as_RSByPass integer default NULL,"
    "as_RSCharset integer default NULL,"
    "as_RSBayes double precision default '0',"
    "as_RSSpamAssassin double precision default '0',"
    "as_RSBW varchar(1) default NULL,"
    "as_RSContentFilter varchar(1) default NULL,"
    "as_RSStaticFilter varchar(1) default NULL,"
    "as_RSChallengeResponse varchar(1) default NULL,"
    "as_RSHash varchar(1) default NULL,"
    "as_Action varchar(20) default NULL,"
    "as_LogRows integer NOT NULL default '0',"
    "as_Log text)";

// The MySQL antivirus text shares its head columns with antispam and adds the virus name and file
// name, with the same three inline keys.
const char* const kMySqlAntiVirus =
    "CREATE TABLE antivirus ("
    "av_AI int(11) unsigned NOT NULL auto_increment,"
    "av_Server char(4) default 'main',"
    "av_ThreadID varchar(10) default NULL,"
    "av_FromIP varchar(25) default NULL,"
    "av_Date date NOT NULL default '0000-00-00',"
    "av_Time time default NULL,"
    "av_MessageID varchar(10) default NULL,"
    "av_FromAccount varchar(100) default NULL,"
    "av_FromDomain varchar(100) default NULL,"
    "av_ToAccount varchar(100) default NULL,"
    "av_ToDomain varchar(100) default NULL,"
    "av_VirusName varchar(50) default NULL,"
    "av_Filename varchar(50) default NULL,"
    "av_LogRows int(11) NOT NULL default '0',"
    "av_Log text,"
    "PRIMARY KEY (av_AI),"
    "KEY idxDate (av_Date),"
    "KEY idxServer (av_Server),"
    "KEY idxMessageID (av_MessageID))";

// The Access antivirus text has no key clause; the unique index on av_AI and the three secondary
// indexes follow as separate statements.
const char* const kMSAccessAntiVirus =
    "CREATE TABLE antivirus ("
    "av_AI COUNTER,"
    "av_Server varchar(4),"
    "av_ThreadID varchar(10),"
    "av_FromIP varchar(25),"
    "av_Date date,"
    "av_Time time,"
    "av_MessageID varchar(10),"
    "av_FromAccount varchar(100),"
    "av_FromDomain varchar(100),"
    "av_ToAccount varchar(100),"
    "av_ToDomain varchar(100),"
    "av_VirusName varchar(50),"
    "av_Filename varchar(50),"
    "av_LogRows int NOT NULL,"
    "av_Log text)";

// The SQL Server antivirus text has the key inline and its three secondary indexes as separate
// statements.
const char* const kMSSQLServerAntiVirus =
    "CREATE TABLE antivirus ("
    "av_AI integer NOT NULL IDENTITY PRIMARY KEY,"
    "av_Server char(4) default 'main',"
    "av_ThreadID varchar(10) default NULL,"
    "av_FromIP varchar(25) default NULL,"
    "av_Date datetime,"
    "av_Time datetime,"
    "av_MessageID varchar(10) default NULL,"
    "av_FromAccount varchar(100) default NULL,"
    "av_FromDomain varchar(100) default NULL,"
    "av_ToAccount varchar(100) default NULL,"
    "av_ToDomain varchar(100) default NULL,"
    "av_VirusName varchar(50) default NULL,"
    "av_Filename varchar(50) default NULL,"
    "av_LogRows integer NOT NULL default '0',"
    "av_Log text)";

// SQLite keeps MySQL's columns and defaults with its own storage classes.
const char* const kSQLitePop3 =
    "CREATE TABLE pop3 ("
    "pop_AI INTEGER PRIMARY KEY,"
    "pop_Server TEXT default 'main',"
    "pop_ThreadID TEXT default NULL,"
    "pop_FromIP TEXT default NULL,"
    "pop_Date TEXT default '0000-00-00',"
    "pop_Time TEXT default '00:00:00',"
    "pop_Duration INTEGER default NULL,"
    "pop_RETR_Count INTEGER default '0',"
    "pop_RETR_Size INTEGER default '0',"
    "pop_DELE_Count INTEGER default '0',"
    "pop_AUTH TEXT default 'N',"
    "pop_Account TEXT default NULL,"
    "pop_Password TEXT default 'N',"
    "pop_LogRows INTEGER NOT NULL default '0',"
    "pop_Log TEXT,"
    "pop_MsgSize INTEGER NOT NULL default '0',"
    "pop_MsgCount INTEGER NOT NULL default '0',"
    "pop_Error TEXT default NULL,"
    "pop_ClientSession TEXT default 'N')";

// A TSQLSyntax value outside the four dialects used here. Every builder answers it with an empty
// list and SQLSyntaxToStr throws for it, so the tests that use it trace only the case label.
const TSQLSyntax kNoSyntax = static_cast<TSQLSyntax>(4);

// Builds the dates of the cases. The expected texts show each dialect's literal for 31 January
// 2007: '2007-01-31' in MySQL and SQLite, #01-31-2007# in Access, and '31/01/2007' in SQL Server.
// A year delete spans 1 January to 31 December inclusive in the same forms.
TDay Day(int year, int month, int day) { return EncodeDate(year, month, day); }

// One expected result: a label, the dialect, a builder that takes only the dialect, and the exact
// statement list it must return, where an empty list means that the dialect sends nothing for the
// operation.
struct TStatementCase {
  const char* what;
  TSQLSyntax syntax;
  // A plain function pointer. Captureless lambdas convert to it and fix the table, mask or date,
  // while builders whose only parameter is the dialect are stored directly.
  QStringList (*build)(TSQLSyntax syntax);
  QStringList expected;
};

// In the day and year deletes the mask picks tables by bit, as the expected lists show: 1 is smtp,
// 2 pop3, 4 antispam and 8 antivirus, so 15 gives all four in that order and 0 gives none. A
// server name adds an AND on the server column. MySQL doubles both quotes and backslashes in that
// name, while the other dialects double quotes only. SQL Server cuts the name to the column's four
// characters, so 'default' becomes 'defa'. An empty name still adds the condition, with ''.
const TStatementCase kStatementCases[] = {
    // CREATE TABLE and indexes.
    {"create smtp", ssMySQL, [](TSQLSyntax s) { return CreateLogTableStatements(s, ltSMTP); }, {kMySqlSmtp}},
    {"create smtp",
     ssMSAccess,
     [](TSQLSyntax s) { return CreateLogTableStatements(s, ltSMTP); },
     {kMSAccessSmtp, "CREATE UNIQUE INDEX PRIMARYKEY ON smtp(lg_AI ASC)",
      "CREATE INDEX idxSmtpSize ON smtp(lg_Size ASC)", "CREATE INDEX idxSmtpDate ON smtp(lg_Date ASC)",
      "CREATE INDEX idxSmtpServer ON smtp(lg_Server ASC)",
      "CREATE INDEX idxSmtpMessageID ON smtp(lg_MessageID ASC)"}},
    {"create smtp",
     ssMSSQLServer,
     [](TSQLSyntax s) { return CreateLogTableStatements(s, ltSMTP); },
     {kMSSQLServerSmtp, "CREATE INDEX idxSmtpSize ON smtp(lg_Size ASC)",
      "CREATE INDEX idxSmtpDate ON smtp(lg_Date ASC)", "CREATE INDEX idxSmtpServer ON smtp(lg_Server ASC)",
      "CREATE INDEX idxSmtpMessageID ON smtp(lg_MessageID ASC)"}},
    {"create pop3", ssMySQL, [](TSQLSyntax s) { return CreateLogTableStatements(s, ltPOP3); }, {kMySqlPop3}},
    {"create pop3",
     ssMSAccess,
     [](TSQLSyntax s) { return CreateLogTableStatements(s, ltPOP3); },
     {kMSAccessPop3, "CREATE UNIQUE INDEX PRIMARYKEY ON pop3(pop_AI ASC)",
      "CREATE INDEX idxPop3Date ON pop3(pop_Date ASC)",
      "CREATE INDEX idxPop3Server ON pop3(pop_Server ASC)"}},
    {"create pop3",
     ssMSSQLServer,
     [](TSQLSyntax s) { return CreateLogTableStatements(s, ltPOP3); },
     {kMSSQLServerPop3, "CREATE INDEX idxPop3Date ON pop3(pop_Date ASC)",
      "CREATE INDEX idxPop3Server ON pop3(pop_Server ASC)"}},
    {"create pop3",
     ssSQLite,
     [](TSQLSyntax s) { return CreateLogTableStatements(s, ltPOP3); },
     {kSQLitePop3, "CREATE INDEX idxPop3Date ON pop3(pop_Date ASC)",
      "CREATE INDEX idxPop3Server ON pop3(pop_Server ASC)"}},
    {"create antispam",
     ssMySQL,
     [](TSQLSyntax s) { return CreateLogTableStatements(s, ltAntiSpam); },
     {kMySqlAntiSpam}},
    {"create antispam",
     ssMSAccess,
     [](TSQLSyntax s) { return CreateLogTableStatements(s, ltAntiSpam); },
     {kMSAccessAntiSpam, "CREATE UNIQUE INDEX PRIMARYKEY ON antispam(as_AI ASC)",
      "CREATE INDEX idxAntispamDate ON antispam(as_Date ASC)",
      "CREATE INDEX idxAntispamServer ON antispam(as_Server ASC)",
      "CREATE INDEX idxAntispamMessageID ON antispam(as_MessageID ASC)"}},
    {"create antispam",
     ssMSSQLServer,
     [](TSQLSyntax s) { return CreateLogTableStatements(s, ltAntiSpam); },
     {kMSSQLServerAntiSpam, "CREATE INDEX idxAntispamDate ON antispam(as_Date ASC)",
      "CREATE INDEX idxAntispamServer ON antispam(as_Server ASC)",
      "CREATE INDEX idxAntispamMessageID ON antispam(as_MessageID ASC)"}},
    {"create antivirus",
     ssMySQL,
     [](TSQLSyntax s) { return CreateLogTableStatements(s, ltAntiVirus); },
     {kMySqlAntiVirus}},
    {"create antivirus",
     ssMSAccess,
     [](TSQLSyntax s) { return CreateLogTableStatements(s, ltAntiVirus); },
     {kMSAccessAntiVirus, "CREATE UNIQUE INDEX PRIMARYKEY ON antivirus(av_AI ASC)",
      "CREATE INDEX idxAntivirusDate ON antivirus(av_Date ASC)",
      "CREATE INDEX idxAntivirusServer ON antivirus(av_Server ASC)",
      "CREATE INDEX idxAntivirusMessageID ON antivirus(av_MessageID ASC)"}},
    {"create antivirus",
     ssMSSQLServer,
     [](TSQLSyntax s) { return CreateLogTableStatements(s, ltAntiVirus); },
     {kMSSQLServerAntiVirus, "CREATE INDEX idxAntivirusDate ON antivirus(av_Date ASC)",
      "CREATE INDEX idxAntivirusServer ON antivirus(av_Server ASC)",
      "CREATE INDEX idxAntivirusMessageID ON antivirus(av_MessageID ASC)"}},
    {"create all four in order",
     ssMySQL,
     CreateLogTablesStatements,
     {kMySqlSmtp, kMySqlPop3, kMySqlAntiSpam, kMySqlAntiVirus}},

    // Drop, empty, lock, unlock.
    {"drop", ssMySQL, [](TSQLSyntax s) { return DropLogTableStatement(s, ltSMTP); }, {"DROP TABLE smtp"}},
    {"drop", ssMSAccess, [](TSQLSyntax s) { return DropLogTableStatement(s, ltPOP3); }, {"DROP TABLE pop3"}},
    {"drop",
     ssMSSQLServer,
     [](TSQLSyntax s) { return DropLogTableStatement(s, ltAntiSpam); },
     {"DROP TABLE antispam"}},
    {"drop",
     ssSQLite,
     [](TSQLSyntax s) { return DropLogTableStatement(s, ltAntiVirus); },
     {"DROP TABLE antivirus"}},
    {"empty",
     ssMySQL,
     [](TSQLSyntax s) { return EmptyLogTableStatement(s, ltPOP3); },
     {"TRUNCATE TABLE pop3"}},
    {"empty",
     ssMSAccess,
     [](TSQLSyntax s) { return EmptyLogTableStatement(s, ltSMTP); },
     {"DELETE * FROM smtp"}},
    {"empty",
     ssMSSQLServer,
     [](TSQLSyntax s) { return EmptyLogTableStatement(s, ltAntiVirus); },
     {"DELETE FROM antivirus"}},
    {"empty",
     ssSQLite,
     [](TSQLSyntax s) { return EmptyLogTableStatement(s, ltAntiSpam); },
     {"DELETE FROM antispam"}},
    {"lock",
     ssMySQL,
     [](TSQLSyntax s) { return LockLogTableStatement(s, ltAntiSpam); },
     {"LOCK TABLES antispam WRITE"}},
    {"lock", ssMSAccess, [](TSQLSyntax s) { return LockLogTableStatement(s, ltSMTP); }, {}},
    {"lock", ssMSSQLServer, [](TSQLSyntax s) { return LockLogTableStatement(s, ltSMTP); }, {}},
    {"lock", ssSQLite, [](TSQLSyntax s) { return LockLogTableStatement(s, ltPOP3); }, {"BEGIN IMMEDIATE"}},
    {"unlock", ssMySQL, UnlockLogTablesStatement, {"UNLOCK TABLES"}},
    {"unlock", ssMSAccess, UnlockLogTablesStatement, {}},
    {"unlock", ssMSSQLServer, UnlockLogTablesStatement, {}},
    {"unlock", ssSQLite, UnlockLogTablesStatement, {"COMMIT"}},

    // Date conditions.
    {"delete day, all tables",
     ssMySQL,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 15, Day(2007, 1, 31)); },
     {"DELETE FROM smtp WHERE lg_Date='2007-01-31'", "DELETE FROM pop3 WHERE pop_Date='2007-01-31'",
      "DELETE FROM antispam WHERE as_Date='2007-01-31'", "DELETE FROM antivirus WHERE av_Date='2007-01-31'"}},
    {"delete day, all tables",
     ssMSAccess,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 15, Day(2007, 1, 31)); },
     {"DELETE * FROM smtp WHERE lg_Date=#01-31-2007#", "DELETE * FROM pop3 WHERE pop_Date=#01-31-2007#",
      "DELETE * FROM antispam WHERE as_Date=#01-31-2007#",
      "DELETE * FROM antivirus WHERE av_Date=#01-31-2007#"}},
    {"delete day, all tables",
     ssMSSQLServer,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 15, Day(2007, 1, 31)); },
     {"DELETE FROM smtp WHERE lg_Date='31/01/2007'", "DELETE FROM pop3 WHERE pop_Date='31/01/2007'",
      "DELETE FROM antispam WHERE as_Date='31/01/2007'", "DELETE FROM antivirus WHERE av_Date='31/01/2007'"}},
    {"delete day, all tables",
     ssSQLite,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 15, Day(2007, 1, 31)); },
     {"DELETE FROM smtp WHERE lg_Date='2007-01-31'", "DELETE FROM pop3 WHERE pop_Date='2007-01-31'",
      "DELETE FROM antispam WHERE as_Date='2007-01-31'", "DELETE FROM antivirus WHERE av_Date='2007-01-31'"}},
    {"delete day, mask 0",
     ssMySQL,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 0, Day(2007, 1, 31)); },
     {}},
    {"delete day, smtp and antispam",
     ssMSAccess,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 1 | 4, Day(2007, 12, 5)); },
     {"DELETE * FROM smtp WHERE lg_Date=#12-05-2007#", "DELETE * FROM antispam WHERE as_Date=#12-05-2007#"}},
    {"delete day, antivirus",
     ssMSSQLServer,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 8, Day(2007, 12, 5)); },
     {"DELETE FROM antivirus WHERE av_Date='05/12/2007'"}},
    {"delete year",
     ssMySQL,
     [](TSQLSyntax s) { return DeleteLogYearStatements(s, 2007); },
     {"DELETE FROM smtp WHERE lg_Date>='2007-01-01' AND lg_Date<='2007-12-31'",
      "DELETE FROM pop3 WHERE pop_Date>='2007-01-01' AND pop_Date<='2007-12-31'",
      "DELETE FROM antispam WHERE as_Date>='2007-01-01' AND as_Date<='2007-12-31'",
      "DELETE FROM antivirus WHERE av_Date>='2007-01-01' AND av_Date<='2007-12-31'"}},
    {"delete year",
     ssMSAccess,
     [](TSQLSyntax s) { return DeleteLogYearStatements(s, 2007); },
     {"DELETE * FROM smtp WHERE lg_Date>=#01-01-2007# AND lg_Date<=#12-31-2007#",
      "DELETE * FROM pop3 WHERE pop_Date>=#01-01-2007# AND pop_Date<=#12-31-2007#",
      "DELETE * FROM antispam WHERE as_Date>=#01-01-2007# AND as_Date<=#12-31-2007#",
      "DELETE * FROM antivirus WHERE av_Date>=#01-01-2007# AND av_Date<=#12-31-2007#"}},
    {"delete year",
     ssMSSQLServer,
     [](TSQLSyntax s) { return DeleteLogYearStatements(s, 2007); },
     {"DELETE FROM smtp WHERE lg_Date>='01/01/2007' AND lg_Date<='31/12/2007'",
      "DELETE FROM pop3 WHERE pop_Date>='01/01/2007' AND pop_Date<='31/12/2007'",
      "DELETE FROM antispam WHERE as_Date>='01/01/2007' AND as_Date<='31/12/2007'",
      "DELETE FROM antivirus WHERE av_Date>='01/01/2007' AND av_Date<='31/12/2007'"}},
    {"delete day of one server",
     ssMySQL,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 1 | 8, Day(2007, 1, 31), QString("mx2")); },
     {"DELETE FROM smtp WHERE lg_Date='2007-01-31' AND lg_Server='mx2'",
      "DELETE FROM antivirus WHERE av_Date='2007-01-31' AND av_Server='mx2'"}},
    {"delete day of one server",
     ssMSAccess,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 2 | 4, Day(2007, 1, 31), QString("main")); },
     {"DELETE * FROM pop3 WHERE pop_Date=#01-31-2007# AND pop_Server='main'",
      "DELETE * FROM antispam WHERE as_Date=#01-31-2007# AND as_Server='main'"}},
    {"delete day of a server named with quotes and backslashes, escaped",
     ssMySQL,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 1, Day(2007, 1, 31), QString("a'\\")); },
     {"DELETE FROM smtp WHERE lg_Date='2007-01-31' AND lg_Server='a''\\\\'"}},
    {"delete day of a server named with quotes, escaped",
     ssSQLite,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 2, Day(2007, 1, 31), QString("'or'")); },
     {"DELETE FROM pop3 WHERE pop_Date='2007-01-31' AND pop_Server='''or'''"}},
    {"delete day of a server longer than the column: its stored form",
     ssMSSQLServer,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 1, Day(2007, 1, 31), QString("default")); },
     {"DELETE FROM smtp WHERE lg_Date='31/01/2007' AND lg_Server='defa'"}},
    {"delete day of the server named empty",
     ssSQLite,
     [](TSQLSyntax s) { return DeleteLogDayStatements(s, 8, Day(2007, 1, 31), QString()); },
     {"DELETE FROM antivirus WHERE av_Date='2007-01-31' AND av_Server=''"}},
    {"delete year of one server",
     ssSQLite,
     [](TSQLSyntax s) { return DeleteLogYearStatements(s, 2007, QString("main")); },
     {"DELETE FROM smtp WHERE lg_Date>='2007-01-01' AND lg_Date<='2007-12-31' AND lg_Server='main'",
      "DELETE FROM pop3 WHERE pop_Date>='2007-01-01' AND pop_Date<='2007-12-31' AND pop_Server='main'",
      "DELETE FROM antispam WHERE as_Date>='2007-01-01' AND as_Date<='2007-12-31' AND as_Server='main'",
      "DELETE FROM antivirus WHERE av_Date>='2007-01-01' AND av_Date<='2007-12-31' AND av_Server='main'"}},
    {"delete older than, across a month",
     ssMySQL,
     [](TSQLSyntax s) { return DeleteLogsOlderThanStatement(s, ltSMTP, 1, Day(2007, 3, 1)); },
     {"DELETE FROM smtp WHERE lg_Date<'2007-02-28'"}},
    {"delete older than, leap day",
     ssMSAccess,
     [](TSQLSyntax s) { return DeleteLogsOlderThanStatement(s, ltPOP3, 1, Day(2008, 3, 1)); },
     {"DELETE FROM pop3 WHERE pop_Date<#02-29-2008#"}},
    {"delete older than 0 days keeps today",
     ssMSSQLServer,
     [](TSQLSyntax s) { return DeleteLogsOlderThanStatement(s, ltAntiSpam, 0, Day(2007, 3, 1)); },
     {"DELETE FROM antispam WHERE as_Date<'01/03/2007'"}},
    {"delete older than, across a year",
     ssSQLite,
     [](TSQLSyntax s) { return DeleteLogsOlderThanStatement(s, ltAntiVirus, 30, Day(2007, 1, 10)); },
     {"DELETE FROM antivirus WHERE av_Date<'2006-12-11'"}},

    // The domains table.
    {"create domains",
     ssMySQL,
     CreateDomainsTableStatements,
     {"CREATE TABLE domains(domainname VARCHAR(50) NOT NULL,PRIMARY KEY(domainname))"}},
    {"create domains",
     ssMSAccess,
     CreateDomainsTableStatements,
     {"CREATE TABLE domains(domainname VARCHAR(50) NOT NULL)",
      "CREATE UNIQUE INDEX PRIMARYKEY ON domains(domainname ASC)"}},
    {"create domains",
     ssMSSQLServer,
     CreateDomainsTableStatements,
     {"CREATE TABLE domains(domainname VARCHAR(50) NOT NULL PRIMARY KEY )"}},
    {"create domains",
     ssSQLite,
     CreateDomainsTableStatements,
     {"CREATE TABLE domains(domainname VARCHAR(50) NOT NULL,PRIMARY KEY(domainname))"}},
    {"insert domain",
     ssMSSQLServer,
     [](TSQLSyntax s) { return InsertDomainStatement(s, "example.com"); },
     {"INSERT INTO domains(domainname)VALUES('example.com')"}},
    // A quote must not end the literal; MySQL also treats the backslash as an escape.
    {"insert domain with quote and backslash",
     ssMySQL,
     [](TSQLSyntax s) { return InsertDomainStatement(s, "a'b\\');DROP TABLE smtp;--"); },
     {"INSERT INTO domains(domainname)VALUES('a''b\\\\'');DROP TABLE smtp;--')"}},
    {"insert domain with quote and backslash",
     ssMSAccess,
     [](TSQLSyntax s) { return InsertDomainStatement(s, "a'b\\"); },
     {"INSERT INTO domains(domainname)VALUES('a''b\\')"}},
    {"insert domain with quote and backslash",
     ssSQLite,
     [](TSQLSyntax s) { return InsertDomainStatement(s, "a'b\\"); },
     {"INSERT INTO domains(domainname)VALUES('a''b\\')"}},
};

// The older-than cases fix today's date. One day before 2007-03-01 is 2007-02-28, and before
// 2008-03-01 it is 2008-02-29. Thirty days before 2007-01-10 is 2006-12-11. Zero days gives a
// strict less-than on today itself, so today's rows stay.
TEST(TableStatementsTest, TextsPerDialect) {
  for (const TStatementCase& c : kStatementCases) {
    // Several cases share a label, so the trace also names the dialect to show which entry failed.
    SCOPED_TRACE(std::string(c.what) + ", " + SQLSyntaxToStr(c.syntax).toStdString());
    // QStringList equality compares count, order and text, so an extra, missing or reordered index
    // statement fails the case just as a changed column does.
    EXPECT_EQ(c.build(c.syntax), c.expected);
  }
}

// No dialect: every statement list is empty, so the operations do nothing.
TEST(TableStatementsTest, SyntaxFourOrMoreSelectsNoStatement) {
  // Every builder, including the lock, unlock and domain builders, returns an empty list for this
  // value instead of throwing; the operations rely on this to send nothing.
  for (const TStatementCase& c : kStatementCases) {
    // Only the label is traced here, since SQLSyntaxToStr throws for kNoSyntax.
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.build(kNoSyntax).isEmpty());
  }
}

// Column definitions of a CREATE TABLE text: its top-level comma-separated parts, without the
// key clauses.
int ColumnCount(const QString& createTable) {
  // Keeps what follows the first '(' and drops the last character, the table's closing ')'. For
  // 'CREATE TABLE t(a int(11),b text)' this leaves 'a int(11),b text'.
  const QString body = createTable.mid(createTable.indexOf('(') + 1).chopped(1);
  int count = 0;
  // Parenthesis depth, so that commas inside int(11) or enum('N','S','F') do not split a column.
  int depth = 0;
  QString part;
  // Counts the finished part unless it is a key clause, and clears it either way. SQL Server's
  // 'lg_AI integer NOT NULL IDENTITY PRIMARY KEY' starts with the column name and is counted,
  // while MySQL's 'PRIMARY KEY (lg_AI)' and 'KEY idxSize (lg_Size)' are not.
  auto finish = [&] {
    if (!part.startsWith("PRIMARY KEY") && !part.startsWith("KEY ")) ++count;
    part.clear();
  };
  for (QChar ch : body) {
    if (ch == '(') ++depth;
    if (ch == ')') --depth;
    // Only a top-level comma ends a part. The comma is not added, so the next part starts directly
    // with its column name or key word, as the prefix test in finish needs.
    if (ch == ',' && depth == 0) {
      finish();
    } else {
      part += ch;
    }
  }
  // The last part has no comma after it and is counted here.
  finish();
  return count;
}

// Access has two more smtp columns, lg_Error_Msg and lg_Error_Code. Counting columns rather than
// comparing texts also covers SQLite, whose smtp text has no expected constant in this file.
TEST(TableStatementsTest, SmtpHas35ColumnsInMSAccessAnd33Elsewhere) {
  const struct {
    TSQLSyntax syntax;
    int columns;
  } cases[] = {{ssMySQL, 33}, {ssMSAccess, 35}, {ssMSSQLServer, 33}, {ssSQLite, 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(SQLSyntaxToStr(c.syntax).toStdString());
    // value(0) is the CREATE TABLE text, which comes first in every creation list.
    EXPECT_EQ(ColumnCount(CreateLogTableStatements(c.syntax, ltSMTP).value(0)), c.columns);
  }
}

// Names are accepted regardless of case and of surrounding spaces or tabs. Any other text raises
// TError with a fixed message; that includes the empty string, a digit, a shortened name, or a
// name with inner spaces.
TEST(SqlDialectTest, SQLSyntaxFromName) {
  const struct {
    const char* name;
    TSQLSyntax syntax;
  } accepted[] = {
      {" msaccess ", ssMSAccess}, {"MySQL", ssMySQL}, {"\tmssqlserver", ssMSSQLServer}, {"sqlite", ssSQLite}};
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SQLSyntaxFromName(c.name), c.syntax);
  }
  for (const char* rejected : {"ACCESS", "", "MS SQL Server", "0"}) {
    SCOPED_TRACE(rejected);
    // A name that returns normally fails the test through ADD_FAILURE. A TError with another
    // message fails the string check, and any other exception type escapes the test and fails it.
    try {
      SQLSyntaxFromName(rejected);
      ADD_FAILURE() << "accepted";
    } catch (const TError& e) {
      EXPECT_STREQ(e.what(), "SQLSyntax: Invalid value.");
    }
  }
}

// SQLSyntaxToStr spells MySQL in capitals, unlike the other dialects. Both conversions throw
// TError for an unknown value, each with its own function name in the message.
TEST(SqlDialectTest, SyntaxWordsOfQueryListsReadBack) {
  EXPECT_EQ(SQLSyntaxToStr(ssMySQL), "MYSQL");
  EXPECT_EQ(SQLSyntaxToStr(ssMSAccess), "MSAccess");
  EXPECT_EQ(SQLSyntaxToStr(ssMSSQLServer), "MSSQLServer");
  EXPECT_EQ(SQLSyntaxToStr(ssSQLite), "SQLite");
  for (TSQLSyntax syntax : {ssMySQL, ssMSAccess, ssMSSQLServer, ssSQLite}) {
    // Lowercasing shows that the read-back ignores case: 'mysql' maps back to ssMySQL.
    EXPECT_EQ(strToSQLSyntax(SQLSyntaxToStr(syntax).toLower()), syntax);
  }
  try {
    SQLSyntaxToStr(kNoSyntax);
    ADD_FAILURE() << "no word for syntax 4";
  } catch (const TError& e) {
    EXPECT_STREQ(e.what(), "SQLSyntaxToStr:SQLSyntax value is non a valid value.");
  }
  try {
    strToSQLSyntax("Oracle");
    ADD_FAILURE() << "Oracle accepted";
  } catch (const TError& e) {
    EXPECT_STREQ(e.what(), "strToSQLSyntax:SQLSyntax value is non a valid value.");
  }
}

// Records what is sent and fails on the statement that starts with failOn.
class TRecordingExecutor : public TSqlExecutor {
 public:
  // failOn defaults to empty, which is never matched, so the executor then only records.
  explicit TRecordingExecutor(TSQLSyntax syntax, QString failOn = {})
      : syntax_(syntax), failOn_(std::move(failOn)) {}
  // The operations read the dialect from here, which is how each test chooses one.
  TSQLSyntax Syntax() const override { return syntax_; }
  // The statement is recorded before the check, so a failing statement still appears in sent, as
  // the creation test expects. Every statement starting with failOn throws, not only the first
  // one.
  void Execute(const QString& sql) override {
    sent << sql;
    if (!failOn_.isEmpty() && sql.startsWith(failOn_)) throw TDbError("table exists");
  }
  // Runs synchronously and returns a future that is already ready, so callers waiting on it never
  // block. A TDbError thrown by Execute leaves this function directly rather than through the
  // future.
  std::shared_future<void> ExecuteAsync(const QString& sql) override {
    Execute(sql);
    std::promise<void> done;
    done.set_value();
    return done.get_future().share();
  }
  // Nothing is ever pending, so IsExecuting is false and WaitUntilIdle returns at once.
  bool IsExecuting() const override { return false; }
  void WaitUntilIdle() override {}

  // Every statement passed to Execute or ExecuteAsync, in call order; the tests compare it whole.
  QStringList sent;

 private:
  TSQLSyntax syntax_;
  QString failOn_;
};

// Access creates smtp as its table text plus five index statements, then fails on the pop3 table.
// The expected list is those six statements plus the pop3 text. This shows that the pop3 indexes
// and the antispam and antivirus tables are never sent, and that the TDbError reaches the caller.
TEST(TableOperationsTest, CreateStopsAtTheFailingStatement) {
  TRecordingExecutor executor(ssMSAccess, "CREATE TABLE pop3");
  EXPECT_THROW(CreateLogTables(executor), TDbError);
  QStringList expected = CreateLogTableStatements(ssMSAccess, ltSMTP);
  expected << kMSAccessPop3;
  EXPECT_EQ(executor.sent, expected);
}

// The executor is set to SQL Server. Emptying therefore sends DELETE FROM rather than TRUNCATE,
// lock and unlock send nothing because that dialect's lists are empty, and mask 2 deletes only
// from pop3 with the day/month/year literal. The dialect comes from the executor's Syntax.
TEST(TableOperationsTest, OperationsUseTheExecutorsDialect) {
  TRecordingExecutor executor(ssMSSQLServer);
  EmptyLogTable(executor, ltPOP3);
  LockLogTable(executor, ltPOP3);
  DeleteLogDay(executor, 2, Day(2007, 1, 31));
  UnlockLogTables(executor);
  EXPECT_EQ(executor.sent, QStringList({"DELETE FROM pop3", "DELETE FROM pop3 WHERE pop_Date='31/01/2007'"}));
}

// The operation reads today's local date itself. The test rebuilds the limit from LocalToday minus
// 30 days through FormatDay, whose output must match the quoted MySQL date in the statement.
TEST(TableOperationsTest, DeleteOlderThanCountsFromToday) {
  TRecordingExecutor executor(ssMySQL);
  DeleteLogsOlderThan(executor, ltSMTP, 30);
  const std::string limit = FormatDay(LocalToday() - 30);
  EXPECT_EQ(executor.sent,
            QStringList{QString::fromStdString("DELETE FROM smtp WHERE lg_Date<'" + limit + "'")});
}

// A "keep forever" count of days must not wrap round to a day that deletes everything.
TEST(TableOperationsTest, DeleteOlderThanRefusesADayOutsideTheCalendar) {
  // 1 January of year 1 is the lowest date accepted. Going back exactly today minus firstDay days
  // lands on it and still yields a statement.
  const TDay today = Day(2007, 1, 31);
  const TDay firstDay = Day(1, 1, 1);
  EXPECT_EQ(DeleteLogsOlderThanStatement(ssSQLite, ltSMTP, today - firstDay, today),
            QStringList{"DELETE FROM smtp WHERE lg_Date<'0001-01-01'"});
  // One day more goes before year 1. The huge counts, and the negative one that moves forward past
  // the year 9999, must all be refused in every dialect rather than wrap round to some other day.
  const struct {
    const char* name;
    int days;
    TDay today;
  } cases[] = {
      {"one day before the year 1", today - firstDay + 1, today},
      {"999999999", 999999999, today},
      {"the largest int", 2147483647, today},
      {"a negative count past the year 9999", -3000000, today},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (TSQLSyntax syntax : {ssMySQL, ssMSAccess, ssMSSQLServer, ssSQLite}) {
      try {
        DeleteLogsOlderThanStatement(syntax, ltAntiVirus, c.days, c.today);
        ADD_FAILURE() << "a statement for " << c.days << " days";
      } catch (const TError& e) {
        // The message embeds the count exactly as given, for example 'Log data older than
        // 999999999 days cannot be deleted: that day lies outside the years 1-9999.'
        EXPECT_EQ(std::string(e.what()),
                  "Log data older than " + std::to_string(c.days) +
                      " days cannot be deleted: that day lies outside the years 1-9999.");
      }
    }
  }
  // The operation throws the same TError before anything reaches the executor, so sent stays
  // empty.
  TRecordingExecutor executor(ssSQLite);
  EXPECT_THROW(DeleteLogsOlderThan(executor, ltSMTP, 2147483647), TError);
  EXPECT_TRUE(executor.sent.isEmpty());
}

// With kNoSyntax every operation returns without throwing and sends nothing. That includes the
// older-than delete with 0 days, which for a real dialect would send one statement.
TEST(TableOperationsTest, NothingIsSentWithoutADialect) {
  TRecordingExecutor executor(kNoSyntax);
  CreateLogTables(executor);
  DropLogTable(executor, ltSMTP);
  DeleteLogYear(executor, 2007);
  DeleteLogsOlderThan(executor, ltSMTP, 0);
  EXPECT_TRUE(executor.sent.isEmpty());
}

}  // namespace
}  // namespace kvt
