/*
 * Loads the mail server's local domains lazily from the API, a downloaded page or a file, per the
 * current method, and keeps them sorted without regard to letter case. Every reader goes through
 * Count, which calls LoadDomains while the list is not loaded; an exception clears the flag so the
 * next reader tries again.
 */
#include "app/shell/domain_list.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include "app/shell/ansi_text_lines.h"
#include "core/log_file.h"
#include "core/orlix_api.h"
#include "db/table_statements.h"

namespace kvt {

namespace {

// Removes only the first line equal to text in any case; later duplicates stay.
void removeFirstLine(QStringList& lines, const QString& text) {
  const auto it = std::find_if(lines.begin(), lines.end(), [&text](const QString& line) {
    return line.compare(text, Qt::CaseInsensitive) == 0;
  });
  if (it != lines.end()) lines.erase(it);
}

}  // namespace

QStringList SplitApiDomainList(const QString& text) {
  // Example: "a.com; b.com;" splits into "a.com", "b.com" and "", and the final empty entry is
  // dropped; an empty text gives one empty entry, which is dropped too, so the list ends up empty.
  static const QRegularExpression separators(QStringLiteral("\\s*;\\s*|\\s+"));
  QStringList entries = text.trimmed().split(separators);
  if (!entries.isEmpty() && entries.last().isEmpty()) entries.removeLast();
  return entries;
}

QStringList DomainLinesFromPage(const QByteArray& page) {
  QStringList lines = AnsiTextLines(page);
  removeFirstLine(lines, QStringLiteral("<PRE>"));
  removeFirstLine(lines, QStringLiteral("</PRE>"));
  return lines;
}

int TDomainList::Count() {
  if (!loaded_) LoadDomains();
  return static_cast<int>(items_.size());
}

QString TDomainList::At(int index) {
  // Called only to load the list first; index must lie in 0..Count()-1.
  Count();
  return items_.at(index);
}

const QStringList& TDomainList::Items() {
  Count();
  return items_;
}

bool TDomainList::Contains(const QString& domain) {
  Count();
  return items_.contains(domain, Qt::CaseInsensitive);
}

void TDomainList::SetMethod(int method) {
  if (method == method_) return;
  method_ = method;
  loaded_ = false;
}

void TDomainList::LoadDomains() {
  loaded_ = true;  // a use of the list while it loads (the URL method runs events) must not load again
  try {
    QStringList entries;
    switch (method_) {
      case dgmAPI:
        entries = LoadFromApi();
        break;
      case dgmURL:
        entries = LoadFromUrl();
        break;
      case dgmFile:
        entries = LoadFromFile();
        break;
      default:
        return;  // none: the list keeps what an earlier method loaded
    }
    // stable_sort keeps entries that differ only in letter case in the order the source gave them.
    std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
      return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    items_ = entries;
  } catch (const std::exception&) {
    loaded_ = false;  // never shown: the next use tries again
  }
}

QStringList TDomainList::LoadFromApi() const {
  const OrlixApi api(apiFolder_.isEmpty() ? DataFolder() : apiFolder_.toStdString());
  return SplitApiDomainList(QString::fromStdString(api.GetDomainList()));
}

QStringList TDomainList::LoadFromUrl() const {
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(url_)};
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  // The timer aborts the reply, which then finishes with an error, so the loop still quits and the
  // method returns an empty list.
  QObject::connect(&timeout, &QTimer::timeout, reply, &QNetworkReply::abort);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timeout.start(urlTimeoutMs_);
  // Skips the loop when the reply has already finished, as its finished signal would not come
  // again.
  if (!reply->isFinished()) loop.exec();
  const bool ok = reply->error() == QNetworkReply::NoError;
  const QByteArray page = ok ? reply->readAll() : QByteArray();
  delete reply;
  // A resource that cannot be read gives an empty list, not an error.
  return ok ? DomainLinesFromPage(page) : QStringList();
}

QStringList TDomainList::LoadFromFile() const { return ReadAnsiTextFile(fileName_); }

QStringList TDomainList::DomainsTableStatements(TSQLSyntax syntax) {
  QStringList statements = CreateDomainsTableStatements(syntax);
  // Items() loads the list first; an empty list yields only the CREATE statements.
  for (const QString& domain : Items()) statements += InsertDomainStatement(syntax, domain);
  return statements;
}

}  // namespace kvt
