#pragma once

#include <QString>

#include "core/log_types.h"

namespace kvt {

// The four statements of the message detail: everything the log tables hold about one message
// ID. The ID reaches the SQL as a literal escaped for the dialect.
class TMessageDetailQuery {
 public:
  TMessageDetailQuery(TSQLSyntax syntax, QString messageID);

  // The server session that received the message.
  QString ServerSessionStatement() const;
  // The latest client session that sent it on (one row at most).
  QString ClientSessionStatement() const;
  QString AntiSpamStatement() const;
  QString AntiVirusStatement() const;

 private:
  TSQLSyntax syntax_;
  QString id_;  // quoted
};

}  // namespace kvt
