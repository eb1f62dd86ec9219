/*
 * Keeps one group list and converts it to and from its text form. LoadGroups parses "[GROUP]",
 * NAME and ITEM lines into shared groups, and SaveGroups writes the same keys back with CR LF.
 * GroupItemsText joins items as comma text with quotes where needed. Both file functions take the
 * list as a parameter, so the list from GroupList() is only one possible target.
 */
#include "reports/account_groups.h"

#include <QDir>
#include <QFile>

#include "core/kvt_error.h"
#include "reports/list_file_text.h"

namespace kvt {

TGroupList& GroupList() {
  // A function-local static, built on the first call and living until the program exits.
  static TGroupList list;
  return list;
}

QString GroupsFileName(const QString& dataFolder) { return QDir(dataFolder).filePath(QStringLiteral("groups.dat")); }

void LoadGroups(const QString& fileName, TGroupList& list) {
  list.clear();
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return;
  TGroup* group = nullptr;
  const QStringList lines = TextLines(DecodeUserText(bytes));
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line without '=' is a key alone with an empty value, which is how "[GROUP]" matches; "
    // name = Sales " gives the key NAME and the value Sales.
    const QString key = (eq < 0 ? line : line.left(eq)).trimmed().toUpper();
    const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
    if (key.isEmpty() || key.startsWith(QLatin1Char(';'))) continue;
    if (key == QLatin1String("[GROUP]")) {
      list.push_back(std::make_shared<TGroup>());
      group = list.back().get();
    } else if (group && key == QLatin1String("NAME")) {
      group->Name = value;
    } else if (group && key == QLatin1String("ITEM")) {
      group->Items << value;
    }
  }
  if (list.empty() && HasListContent(lines))
    throw TError("The file holds no \"[GROUP]\" line: it is not a group list file.");
}

void SaveGroups(const QString& fileName, const TGroupList& list) {
  QString text;
  for (const auto& group : list) {
    text += QStringLiteral("[GROUP]\r\nNAME=") + group->Name + QStringLiteral("\r\n");
    for (const QString& item : group->Items) text += QStringLiteral("ITEM=") + item + QStringLiteral("\r\n");
  }
  WriteUserTextFile(fileName, text);
}

QString GroupItemsText(const QStringList& items) {
  QStringList parts;
  for (const QString& item : items) {
    // A lone empty item is quoted so that the text is "" rather than nothing; an empty item among
    // others stays bare, as {"a", ""} gives a, with nothing after the comma.
    bool quote = item.isEmpty() && items.size() == 1;
    for (const QChar c : item)
      if (c == QLatin1Char(' ') || c.unicode() < 0x20 || c == QLatin1Char(',') || c == QLatin1Char('"'))
        quote = true;
    if (quote) {
      QString doubled = item;
      // Inner quotes are doubled inside the outer pair: the item a"b becomes "a""b".
      doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
      parts << QLatin1Char('"') + doubled + QLatin1Char('"');
    } else {
      parts << item;
    }
  }
  return parts.join(QLatin1Char(','));
}

// Walks backwards so that removeAt() never shifts a line not yet checked.
void RemoveBlankLines(QStringList& lines) {
  for (qsizetype i = lines.size() - 1; i >= 0; --i)
    if (lines[i].trimmed().isEmpty()) lines.removeAt(i);
}

}  // namespace kvt
