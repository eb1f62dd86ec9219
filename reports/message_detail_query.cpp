/*
 * Builds the SQL text for one message's detail from the smtp, antispam and antivirus tables. The
 * constructor quotes the message ID once for the dialect, and every statement splices that literal
 * in as is. Nothing runs a query here, and the statements can be asked for in any order.
 */
#include "reports/message_detail_query.h"

#include "db/sql_dialect.h"

namespace kvt {

namespace {

// The column list shared by the server and client session statements, so both return the same
// fields in the same order.
const char* const kSessionColumns =
    "lg_Date,lg_Time,lg_Size,lg_Helo,lg_ETRN,lg_ATRN,lg_ATRN_res,lg_ClientSession,lg_AUTH,lg_TLS,lg_AV,"
    "lg_DNSBL,lg_DeletedByFilter,lg_Log,lg_Scan,lg_Incomplete,lg_DomainSenderMustExist,lg_Tarpitting,"
    "lg_AccessNotAllowed,lg_Relay,lg_UserUnknown,lg_Error,lg_LogRows";

}  // namespace

TMessageDetailQuery::TMessageDetailQuery(TSQLSyntax syntax, QString messageID)
    : syntax_(syntax), id_(QuotedSQLString(messageID, syntax)) {}

QString TMessageDetailQuery::ServerSessionStatement() const {
  // The server session is the row flagged 'N'. There is no limit, so every such row for the ID
  // comes back.
  return QStringLiteral("SELECT %1 FROM smtp WHERE lg_MessageID=%2  AND lg_ClientSession='N'")
      .arg(QLatin1String(kSessionColumns), id_);
}

QString TMessageDetailQuery::ClientSessionStatement() const {
  const QString tail = QStringLiteral(" AND lg_ClientSession='Y' ORDER BY lg_Date DESC, lg_Time DESC ");
  // MySQL and SQLite cap the result with a trailing LIMIT 1, and the other dialects with SELECT
  // TOP 1. Either way the ORDER BY tail must follow the WHERE, so the newest date and time wins.
  if (syntax_ == ssMySQL || syntax_ == ssSQLite)
    return QStringLiteral("SELECT %1 FROM smtp WHERE lg_MessageID=%2").arg(QLatin1String(kSessionColumns), id_) +
           tail + QStringLiteral("LIMIT 1");
  return QStringLiteral("SELECT TOP 1 %1 FROM smtp WHERE lg_MessageID=%2").arg(QLatin1String(kSessionColumns), id_) +
         tail;
}

QString TMessageDetailQuery::AntiSpamStatement() const {
  return QStringLiteral(
             "SELECT as_Score,as_RSBody,as_RSByPass,as_RSCharset,as_RSBayes,as_RSSpamAssassin,as_RSBW,"
             "as_RSContentFilter,as_RSStaticFilter,as_RSChallengeResponse,as_RSHash,as_Action,as_Log,"
             "as_LogRows FROM antispam WHERE as_MessageID=") +
         id_;
}

QString TMessageDetailQuery::AntiVirusStatement() const {
  return QStringLiteral("SELECT av_Virusname,av_Filename,av_Log,av_LogRows FROM antivirus WHERE av_MessageID=") +
         id_;
}

}  // namespace kvt
