#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QMenu;

namespace kvt {

// "Contenuto file ZIP": the daily logs inside a ".zip" archive, each with a tick box, for the
// user to choose which to import. A popup menu selects all, none or the reverse; "OK" needs at
// least one ticked entry.
class Tfrm_ZIPfiles : public QDialog {
  Q_OBJECT

 public:
  // Shows the entries in the given order, all ticked.
  explicit Tfrm_ZIPfiles(const QStringList& entries, QWidget* parent = nullptr);

  // The ticked entries, in list order.
  QStringList checkedEntries() const;

  void mnuSelectAllClick();
  void mnuUnselectAllClick();
  void mnuRevertSelectionClick();
  void btOKClick();

 private:
  void setAllChecked(bool checked);

  QListWidget* lstFiles = nullptr;
  QMenu* popFiles = nullptr;
};

// The ".log" entries (lower case) of a zip archive, in archive order. Throws TError with the zip
// reader's message when the archive cannot be read.
QStringList ListArchiveLogs(const QString& archive);

// Shows the archive dialog modally with entries, all ticked. On "OK" returns true and the ticked
// entries (in the given order) in chosen; false when cancelled.
bool ChooseArchiveEntries(QWidget* parent, const QStringList& entries, QStringList& chosen);

}  // namespace kvt
