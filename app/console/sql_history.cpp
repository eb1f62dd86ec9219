/*
 * Keeps ordered lists of queries and moves a current position through them. Each item is held by
 * its own unique_ptr, so an item's address survives adding and deleting others. A list is read
 * from and written to a line format: a "[QUERY]" line opens each item, followed by Name=,
 * SQLSyntax= and one SQL= line per SQL line. Two process-wide lists, history and saved queries,
 * live in function-local statics with their files in the data folder. Start-up loading leaves a
 * list empty when its file is malformed.
 */
#include "app/console/sql_history.h"

#include <QDir>
#include <QFile>

#include "core/kvt_error.h"
#include "core/log_file.h"
#include "db/sql_dialect.h"
#include "reports/list_file_text.h"

namespace kvt {

namespace {

// Spaces and control characters, as the key of a line is trimmed.
QString TrimmedKey(const QString& text) {
  int begin = 0;
  int end = text.size();
  while (begin < end && text.at(begin).unicode() <= 32) ++begin;
  while (end > begin && text.at(end - 1).unicode() <= 32) --end;
  return text.mid(begin, end - begin);
}

}  // namespace

// Compares addresses, so a copy made by CopyFrom or a null pointer gives -1.
int TSQLHistory::IndexOf(const TSQLHistoryItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].get() == item) return i;
  return -1;
}

TSQLHistoryItem& TSQLHistory::AddQuery(const QStringList& lines) {
  items_.push_back(std::make_unique<TSQLHistoryItem>());
  items_.back()->Lines = lines;
  Current = Count() - 1;
  return *items_.back();
}

// index must be in range; Current is then clamped, e.g. Count 3 and Current 2 become Current 1
// after a delete, and -1 once the list is empty.
void TSQLHistory::Delete(int index) {
  items_.erase(items_.begin() + index);
  if (Current >= Count()) Current = Count() - 1;
}

void TSQLHistory::Clear() {
  items_.clear();
  Current = -1;
}

void TSQLHistory::CopyFrom(const TSQLHistory& other) {
  // Self-copy is skipped because clearing first would destroy the source; Current is not copied.
  if (&other == this) return;
  items_.clear();
  for (const auto& item : other.items_) items_.push_back(std::make_unique<TSQLHistoryItem>(*item));
}

TSQLHistoryItem* TSQLHistory::FindQuery(const QString& name, TSQLSyntax syntax) {
  for (const auto& item : items_)
    if (item->SQLSyntax == syntax && item->Name.compare(name, Qt::CaseInsensitive) == 0) return item.get();
  return nullptr;
}

TSQLHistoryItem& TSQLHistory::MoveNext() {
  if (items_.empty()) throw TError("Empty history");
  if (Current < Count() - 1) ++Current;
  return Item(Current);
}

TSQLHistoryItem& TSQLHistory::MovePrevious() {
  if (items_.empty()) throw TError("Empty history");
  if (Current > 0) --Current;
  // With Current at -1 the first item is returned, but Current stays -1.
  return Item(Current < 0 ? 0 : Current);
}

// Items are appended to those already held; keys are matched in upper case after trimming, e.g. "
// name = Daily" sets Name to "Daily".
void TSQLHistory::LoadFromLines(const QStringList& lines) {
  Current = -1;
  TSQLHistoryItem* item = nullptr;
  for (const QString& line : lines) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const QString key = TrimmedKey(equals < 0 ? line : line.left(equals)).toUpper();
    // SQL lines keep their indentation: only the key is trimmed.
    const QString value = equals < 0 ? QString() : line.mid(equals + 1);
    // Blank lines and ";" comment lines are skipped.
    if (key.isEmpty() || key.startsWith(QLatin1Char(';'))) continue;
    if (key == QLatin1String("[QUERY]")) {
      items_.push_back(std::make_unique<TSQLHistoryItem>());
      item = items_.back().get();
      continue;
    }
    // Keys before the first "[QUERY]" line are ignored.
    if (!item) continue;
    if (key == QLatin1String("NAME"))
      item->Name = value.trimmed();
    else if (key == QLatin1String("SQLSYNTAX"))
      item->SQLSyntax = strToSQLSyntax(value.trimmed());
    else if (key == QLatin1String("SQL"))
      item->Lines << value;
    else
      throw TError(("Unsupported configuration: " + line).toStdString());
  }
  Current = -1;
}

void TSQLHistory::LoadFromFile(const QString& fileName) {
  if (!QFile::exists(fileName)) return;
  const QStringList lines = ReadUserTextFile(fileName);
  const int before = Count();
  LoadFromLines(lines);
  if (Count() == before && HasListContent(lines))
    throw TError("The file holds no \"[QUERY]\" line: it is not a query list file.");
}

QString TSQLHistory::SaveToText() const {
  QString text;
  // Only the last kept items are written: with 60 items and 50 kept, items 10 to 59.
  const int first = keptItems_ != kKeepAll && Count() > keptItems_ ? Count() - keptItems_ : 0;
  for (int i = first; i < Count(); ++i) {
    const TSQLHistoryItem& item = Item(i);
    text += QStringLiteral("[QUERY]\r\nName=") + item.Name + QStringLiteral("\r\nSQLSyntax=") +
            SQLSyntaxToStr(item.SQLSyntax) + QStringLiteral("\r\n");
    for (const QString& line : item.Lines) text += QStringLiteral("SQL=") + line + QStringLiteral("\r\n");
    text += QStringLiteral("\r\n");
  }
  return text;
}

void TSQLHistory::SaveToFile(const QString& fileName) const { WriteUserTextFile(fileName, SaveToText()); }

TSQLHistory& SQLHistory() {
  static TSQLHistory list;
  return list;
}

TSQLHistory& SavedQueries() {
  // The user's own queries: never dropped from the file.
  static TSQLHistory list(TSQLHistory::kKeepAll);
  return list;
}

QString SQLHistoryFileName() { return QDir(QString::fromStdString(DataFolder())).filePath(QStringLiteral("history.dat")); }

QString SavedQueriesFileName() { return QDir(QString::fromStdString(DataFolder())).filePath(QStringLiteral("saved.dat")); }

QString LoadQueryListAtStartup(TSQLHistory& list, const QString& fileName) {
  try {
    // Clearing first stops a reload from appending to the items already there; clearing again
    // drops items read before the faulty line.
    list.Clear();
    list.LoadFromFile(fileName);
    return {};
  } catch (const std::exception& error) {
    list.Clear();
    return SetDamagedListFileAside(fileName, QString::fromUtf8(error.what()));
  }
}

QStringList LoadQueryLists() {
  QStringList errors;
  // Both lists are loaded before the errors are collected, so a failing history file does not skip
  // the saved queries.
  for (const QString& error : {LoadQueryListAtStartup(SQLHistory(), SQLHistoryFileName()),
                               LoadQueryListAtStartup(SavedQueries(), SavedQueriesFileName())})
    if (!error.isEmpty()) errors << error;
  return errors;
}

}  // namespace kvt
