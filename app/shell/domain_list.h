#pragma once

#include <QString>
#include <QStringList>

#include "core/log_types.h"

namespace kvt {

// How the mail server's local domains are obtained (settings value DomainGetMethod).
enum TDomainGetMethod : int { dgmNone = 0, dgmAPI = 1, dgmURL = 2, dgmFile = 3 };

// The mail server's local domains, loaded lazily with the current method and sorted without
// regard to letter case. Loading never reports an error: a failed load leaves the list not
// loaded, so the next use tries again. GUI thread only (the URL download runs a local event loop).
class TDomainList {
 public:
  // Loads the list when it is not loaded, then gives the number of entries. Every other read
  // goes through it.
  int Count();
  QString At(int index);
  const QStringList& Items();
  // Case-insensitive, as the sorted list compares.
  bool Contains(const QString& domain);

  bool Loaded() const { return loaded_; }
  int Method() const { return method_; }
  // A different method marks the list not loaded; the old entries stay until the next load.
  void SetMethod(int method);
  QString URL() const { return url_; }
  void SetURL(const QString& url) { url_ = url; }
  QString FileName() const { return fileName_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }
  // Where the API method finds the mail server's settings (orlixapi.cfg); empty: the data folder.
  void SetApiFolder(const QString& folder) { apiFolder_ = folder; }
  // How long the URL method waits for the whole answer.
  void SetUrlTimeoutMs(int timeoutMs) { urlTimeoutMs_ = timeoutMs; }

  // The statements that fill the domains table after it was dropped, in syntax's dialect: CREATE,
  // then one INSERT per entry (the list is loaded first).
  QStringList DomainsTableStatements(TSQLSyntax syntax);

 private:
  void LoadDomains();
  QStringList LoadFromApi() const;
  QStringList LoadFromUrl() const;
  QStringList LoadFromFile() const;

  QStringList items_;
  bool loaded_ = false;
  int method_ = dgmNone;
  QString url_;
  QString fileName_;
  QString apiFolder_;
  int urlTimeoutMs_ = 30000;
};

// The parts of the API's "a.com;b.com;" answer: ";" and blanks separate entries, a final empty
// entry (the answer ended with ";") is dropped.
QStringList SplitApiDomainList(const QString& text);
// The lines of a downloaded list (ANSI text, as the list file) without the first "<PRE>" and the
// first "</PRE>" line (any case).
QStringList DomainLinesFromPage(const QByteArray& page);

}  // namespace kvt
