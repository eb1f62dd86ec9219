#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/log_types.h"

namespace kvt {

// One query: its SQL lines, a name (empty for history entries) and the SQL syntax it was written
// for (a fresh item holds MySQL).
struct TSQLHistoryItem {
  QStringList Lines;
  QString Name;
  TSQLSyntax SQLSyntax = ssMySQL;

  // The lines joined with CR LF, as the editor receives them.
  QString Text() const { return Lines.join(QStringLiteral("\r\n")); }
};

// An ordered list of queries that owns its items, with a current position (-1: none). The
// console's history and the saved queries are two such lists. User-interface thread only.
class TSQLHistory {
 public:
  static constexpr int kMaxSavedItems = 50;
  static constexpr int kKeepAll = -1;

  // keptItems: how many of the last items the file keeps (kKeepAll: every one).
  explicit TSQLHistory(int keptItems = kMaxSavedItems) : keptItems_(keptItems) {}

  int Count() const { return static_cast<int>(items_.size()); }
  TSQLHistoryItem& Item(int index) { return *items_.at(static_cast<size_t>(index)); }
  const TSQLHistoryItem& Item(int index) const { return *items_.at(static_cast<size_t>(index)); }
  int IndexOf(const TSQLHistoryItem* item) const;

  int Current = -1;

  // Appends a new item holding lines and makes it current.
  TSQLHistoryItem& AddQuery(const QStringList& lines = {});
  void Delete(int index);
  void Clear();
  // Clears, then appends a copy of every item of other in order.
  void CopyFrom(const TSQLHistory& other);
  // The first item of that syntax whose name equals name ignoring case; null when none.
  TSQLHistoryItem* FindQuery(const QString& name, TSQLSyntax syntax);

  bool CanMoveNext() const { return Current < Count() - 1; }
  bool CanMovePrevious() const { return Current >= 1 && Count() > 0; }
  // Steps Current (stopping at either end) and returns its item. Throw TError "Empty history"
  // on an empty list.
  TSQLHistoryItem& MoveNext();
  TSQLHistoryItem& MovePrevious();

  // Reads a query list file (UTF-8, or Latin-1 when it is not valid UTF-8); a missing file leaves
  // the list as it is. Throws TError "Unsupported configuration: <line>" or the syntax word's
  // error, leaving the items read before the faulty line, and TError for a file with content
  // but no item. Current becomes -1.
  void LoadFromFile(const QString& fileName);
  // Replaces the file (UTF-8) with the last kept items. Throws TError when it cannot be
  // written; the file is then left as it was.
  void SaveToFile(const QString& fileName) const;

  // The query list file: parsing and writing without a file.
  void LoadFromLines(const QStringList& lines);
  QString SaveToText() const;

 private:
  std::vector<std::unique_ptr<TSQLHistoryItem>> items_;
  int keptItems_;
};

// The executed statements ("history.dat") and the saved queries ("saved.dat") of this run.
TSQLHistory& SQLHistory();
TSQLHistory& SavedQueries();
QString SQLHistoryFileName();
QString SavedQueriesFileName();

// Start-up reading of one list: a missing file is no error. A malformed file does not stop the
// program: the list is left empty, the file is renamed with ".bad" (so the next save does not
// overwrite it) and the returned text explains both; empty when all went well.
QString LoadQueryListAtStartup(TSQLHistory& list, const QString& fileName);
// Both lists from the data folder; the messages of the files that failed, one per file.
QStringList LoadQueryLists();

}  // namespace kvt
