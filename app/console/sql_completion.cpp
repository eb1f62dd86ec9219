// The console editor's completion list: keywords, tables and columns of the log tables.
#include <QHash>

#include "app/console/sql_window.h"

namespace kvt {

namespace {

// The smtp entries show a description after the column name; the rest show what they insert.
const char* const kSMTPEntries[][2] = {
    {"lg_AI - recordID", "lg_AI"},
    {"lg_ATRN", "lg_ATRN"},
    {"lg_ATRN_res", "lg_ATRN_res"},
    {"lg_AUTH - authentication(None,Failed,Succeeded)", "lg_AUTH"},
    {"lg_AV - antivirus (Yes,No)", "lg_AV"},
    {"lg_AccessNotAllowed - (Y,N)", "lg_AccessNotAllowed"},
    {"lg_ClientSession - (Y,N)", "lg_ClientSession"},
    {"lg_DNSBL - if present means the server that refuse", "lg_DNSBL"},
    {"lg_DT ", "lg_DT "},
    {"lg_Date - date of the session", "lg_Date"},
    {"lg_DeletedByFilter - the message is delete because of a filter rule", "lg_DeletedByFilter"},
    {"lg_DomainSenderMustExist  -the domain sender doesn't exists", "lg_DomainSenderMustExist"},
    {"lg_Duration - duration of the session ", "lg_Duration"},
    {"lg_ETRN", "lg_ETRN"},
    {"lg_Error - if present is the error occurred", "lg_Error"},
    {"lg_FromAccount - the account of the sender", "lg_FromAccount"},
    {"lg_FromDomain", "lg_FromDomain"},
    {"lg_FromIP - the IP from which connection arrived", "lg_FromIP"},
    {"lg_Helo - helo name", "lg_Helo"},
    {"lg_Incomplete - means the session was not closed", "lg_Incomplete"},
    {"lg_Log - is the compleate session log", "lg_Log"},
    {"lg_LogRows - is the number of the row of the log session", "lg_LogRows"},
    {"lg_MessageID", "lg_MessageID"},
    {"lg_Relay", "lg_Relay"},
    {"lg_Scan - means the session do nothing (typical scan behavior)", "lg_Scan"},
    {"lg_Server - is the server form which log arrived", "lg_Server"},
    {"lg_Size - is the size of the message", "lg_Size"},
    {"lg_TLS - ", "lg_TLS"},
    {"lg_TS - is the timestamp of the import", "lg_TS"},
    {"lg_Tarpitting - means that the connection was refused by Tarpitting (Yes,No)", "lg_Tarpitting"},
    {"lg_ThreadID - is the thread of the connection session", "lg_ThreadID"},
    {"lg_Time - is the time of the connection ", "lg_Time"},
    {"lg_ToAccount - is the account of the addressee", "lg_ToAccount"},
    {"lg_ToDomain - is the domain of the addressee", "lg_ToDomain"},
    {"lg_UserUnknown - user was not known by the server (Yes,No)", "lg_UserUnknown"},
};

// Shared data: shown holds every entry in display order, and inserted maps only the smtp display
// texts to the column name to insert.
struct TCompletion {
  QStringList shown;
  QHash<QString, QString> inserted;  // shown -> inserted, smtp entries only
};

const TCompletion& Completion() {
  // Built once, on the first call; C++ initializes this local static a single time even with
  // concurrent callers, and both accessors share it.
  static const TCompletion completion = [] {
    TCompletion c;
    // Entries keep this fixed order, with keywords among table and column names; nothing here
    // sorts them.
    c.shown << "AND" << "antispam" << "antivirus";
    // Each group is split on single spaces, so every gap in these strings must be exactly one
    // space or an empty entry appears.
    c.shown << QString("as_AI as_Server as_ThreadID as_FromIP as_Date as_Time as_MessageID as_FromAccount "
                       "as_FromDomain as_ToAccount as_ToDomain as_Score as_Reason as_RSBody as_RSByPass "
                       "as_RSCharset as_RSBayes as_RSSpamAssassin as_RSBW as_RSContentFilter as_RSStaticFilter "
                       "as_RSChallengeResponse as_Action as_Log as_LogRows")
                   .split(' ');
    c.shown << QString("av_AI av_Server av_ThreadID av_FromIP av_Date av_Time av_MessageID av_FromAccount "
                       "av_FromDomain av_ToAccount av_ToDomain av_Log av_LogRows av_VirusName av_Filename")
                   .split(' ');
    // "GROUP BY" is one entry, and "WHERE " keeps its trailing space, which is inserted along with
    // it.
    c.shown << "COUNT" << "FROM" << "GROUP BY" << "HAVING" << "LIMIT" << "OR" << "ORDER BY" << "SELECT" << "TOP"
            << "WHERE ";
    // Example: "lg_AV - antivirus (Yes,No)" is shown, and choosing it inserts "lg_AV".
    for (const auto& entry : kSMTPEntries) {
      c.shown << QString::fromLatin1(entry[0]);
      c.inserted.insert(QString::fromLatin1(entry[0]), QString::fromLatin1(entry[1]));
    }
    c.shown << "pop3";
    c.shown << QString("pop_AI pop_AUTH pop_Account pop_ClientSession pop_DELE_Count pop_Date pop_Duration "
                       "pop_Error pop_FromIP pop_Log pop_LogRows pop_MsgCount pop_MsgSize pop_Password "
                       "pop_RETR_Count pop_RETR_Size pop_Server pop_ThreadID pop_Time")
                   .split(' ');
    c.shown << "smtp";
    return c;
  }();
  return completion;
}

}  // namespace

// The reference stays valid for the whole run.
const QStringList& Tfrm_SQL::CompletionItems() { return Completion().shown; }

// Entries without a mapping insert their shown text: "SELECT" gives "SELECT", while "lg_Helo -
// helo name" gives "lg_Helo".
QString Tfrm_SQL::CompletionInsertWord(const QString& shown) { return Completion().inserted.value(shown, shown); }

}  // namespace kvt
