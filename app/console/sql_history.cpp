#include "app/console/sql_history.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "app/shell/ansi_text_lines.h"
#include "core/kvt_error.h"
#include "core/log_file.h"
#include "db/sql_dialect.h"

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

void TSQLHistory::Delete(int index) {
  items_.erase(items_.begin() + index);
  if (Current >= Count()) Current = Count() - 1;
}

void TSQLHistory::Clear() {
  items_.clear();
  Current = -1;
}

void TSQLHistory::CopyFrom(const TSQLHistory& other) {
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
  return Item(Current < 0 ? 0 : Current);
}

void TSQLHistory::LoadFromLines(const QStringList& lines) {
  Current = -1;
  TSQLHistoryItem* item = nullptr;
  for (const QString& line : lines) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const QString key = TrimmedKey(equals < 0 ? line : line.left(equals)).toUpper();
    // SQL lines keep their indentation: only the key is trimmed.
    const QString value = equals < 0 ? QString() : line.mid(equals + 1);
    if (key.isEmpty() || key.startsWith(QLatin1Char(';'))) continue;
    if (key == QLatin1String("[QUERY]")) {
      items_.push_back(std::make_unique<TSQLHistoryItem>());
      item = items_.back().get();
      continue;
    }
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
  LoadFromLines(ReadAnsiTextFile(fileName));
}

QString TSQLHistory::SaveToText() const {
  QString text;
  const int first = Count() > kMaxSavedItems ? Count() - kMaxSavedItems : 0;
  for (int i = first; i < Count(); ++i) {
    const TSQLHistoryItem& item = Item(i);
    text += QStringLiteral("[QUERY]\r\nName=") + item.Name + QStringLiteral("\r\nSQLSyntax=") +
            SQLSyntaxToStr(item.SQLSyntax) + QStringLiteral("\r\n");
    for (const QString& line : item.Lines) text += QStringLiteral("SQL=") + line + QStringLiteral("\r\n");
    text += QStringLiteral("\r\n");
  }
  return text;
}

void TSQLHistory::SaveToFile(const QString& fileName) const {
  const QByteArray bytes = SaveToText().toLatin1();
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw TError(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
}

TSQLHistory& SQLHistory() {
  static TSQLHistory list;
  return list;
}

TSQLHistory& SavedQueries() {
  static TSQLHistory list;
  return list;
}

QString SQLHistoryFileName() { return QDir(QString::fromStdString(DataFolder())).filePath(QStringLiteral("history.dat")); }

QString SavedQueriesFileName() { return QDir(QString::fromStdString(DataFolder())).filePath(QStringLiteral("saved.dat")); }

QString LoadQueryListAtStartup(TSQLHistory& list, const QString& fileName) {
  try {
    list.Clear();
    list.LoadFromFile(fileName);
    return {};
  } catch (const std::exception& error) {
    list.Clear();
    const QString badName = fileName + QStringLiteral(".bad");
    QFile::remove(badName);
    const bool kept = QFile::rename(fileName, badName);
    QString message = QStringLiteral("Error reading \"%1\": %2\n").arg(fileName, QString::fromUtf8(error.what()));
    message += kept ? QStringLiteral("The list starts empty; the file was kept as \"%1\".").arg(badName)
                    : QStringLiteral("The list starts empty; the file could not be renamed to \"%1\".").arg(badName);
    return message;
  }
}

QStringList LoadQueryLists() {
  QStringList errors;
  for (const QString& error : {LoadQueryListAtStartup(SQLHistory(), SQLHistoryFileName()),
                               LoadQueryListAtStartup(SavedQueries(), SavedQueriesFileName())})
    if (!error.isEmpty()) errors << error;
  return errors;
}

}  // namespace kvt
