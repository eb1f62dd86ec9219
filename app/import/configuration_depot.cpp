/*
 * Holds the server configurations in memory and stores them as a text file of sections with
 * key=value lines. Names are cut to kServerNameLength on Add and Read and on both sides of the
 * comparison in IndexOf, so a lookup matches what the server column holds. Write emits one section
 * per item. Read parses the same layout back and replaces the current list, and Item and Delete
 * share one range check.
 */
#include "app/import/configuration_depot.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include "app/shell/code_texts.h"
#include "core/kvt_error.h"
#include "core/log_file.h"

namespace kvt {

namespace {

// Write emits these spellings, and Read turns them back into booleans through TextToBool.
const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

TConfigurationDepot::TConfigurationDepot() {
  TConfigurationItem item;
  item.Name = QStringLiteral("main");
  item.ImportLogDetails = true;
  // The default depot has one item, so a depot that was never read still offers a configuration.
  items_.push_back(item);
}

QString TConfigurationDepot::StoredServerName(const QString& name) { return name.left(kServerNameLength); }

QString TConfigurationDepot::DefaultFileName() {
  return QString::fromStdString(DataFolder()) + QString::fromLatin1(kFileName);
}

TConfigurationItem& TConfigurationDepot::Item(int index) {
  // Both overloads and Delete pass through this check, so an index of -1 from IndexOf throws here
  // instead of reaching the vector.
  if (index < 0 || index >= Count()) throw TError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<std::size_t>(index)];
}

const TConfigurationItem& TConfigurationDepot::Item(int index) const {
  // The const overload reuses the checked lookup; the cast only lifts const for the call, and the
  // result is handed back as const.
  return const_cast<TConfigurationDepot*>(this)->Item(index);
}

int TConfigurationDepot::IndexOf(const QString& name) const {
  const QString stored = StoredServerName(name);
  for (int i = 0; i < Count(); ++i)
    if (StoredServerName(items_[static_cast<std::size_t>(i)].Name).compare(stored, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

int TConfigurationDepot::Add(const QString& name) {
  TConfigurationItem item;
  item.Name = StoredServerName(name);
  // Add does not look for an existing name; with duplicates IndexOf returns the first.
  items_.push_back(item);
  return Count() - 1;
}

void TConfigurationDepot::Delete(int index) {
  // Called only for its exception, so an out-of-range index throws before erase.
  Item(index);  // range check
  items_.erase(items_.begin() + index);
}

void TConfigurationDepot::Write(const QString& fileName) const {
  QString text;
  for (const TConfigurationItem& item : items_) {
    text += QStringLiteral("[Configuration]\r\n");
    text += QStringLiteral("Name=") + item.Name + QStringLiteral("\r\n");
    text += QStringLiteral("BaseLogDir=") + item.BaseLogDir + QStringLiteral("\r\n");
    text += QStringLiteral("ImportLogDetails=") + TrueFalse(item.ImportLogDetails) + QStringLiteral("\r\n");
    text +=
        QStringLiteral("UseSpanLogFilenames=") + TrueFalse(item.UseSpanLogFilenames) + QStringLiteral("\r\n");
    text += QStringLiteral("\r\n");
  }
  // Written aside and renamed, so a failed write never leaves half a file behind.
  QSaveFile file(fileName);
  // A failure in open, write or commit throws with the save file's error text, and without a
  // commit the target file is not replaced.
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
    throw TError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()).toStdString());
}

void TConfigurationDepot::Read(const QString& fileName) {
  // A missing file is not an error and leaves the current items, such as the default "main", in
  // place.
  if (!QFileInfo::exists(fileName)) return;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw TError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()).toStdString());
  // The text is split on '\n' only, and the loop chops a trailing '\r' from each line, so both
  // line endings are read.
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));

  // The list is cleared only after the file has opened, so a file that cannot be opened keeps the
  // old list.
  items_.clear();
  TConfigurationItem* current = nullptr;
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // Keys are trimmed and upper-cased, so "name = x" and "NAME=x" are the same key. A line
    // without '=' is taken whole as the key, which is how the section header is recognised.
    const QString key = (equals < 0 ? line : line.left(equals)).trimmed().toUpper();
    const QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
    // Blank lines and lines starting with ';' are skipped as comments.
    if (key.isEmpty() || key.startsWith(QLatin1Char(';'))) continue;
    if (key == QLatin1String("[CONFIGURATION]")) {
      items_.emplace_back();
      current = &items_.back();
      continue;
    }
    if (!current) continue;  // nothing before the first section counts
    if (key == QLatin1String("NAME"))
      current->Name = StoredServerName(value);
    else if (key == QLatin1String("BASELOGDIR"))
      current->BaseLogDir = value;
    else if (key == QLatin1String("IMPORTLOGDETAILS"))
      current->ImportLogDetails = TextToBool(value);
    else if (key == QLatin1String("USESPANLOGFILENAMES"))
      current->UseSpanLogFilenames = TextToBool(value);
    else
      throw TError(("Unsupported configuration: " + line).toStdString());
  }
}

}  // namespace kvt
