#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

namespace kvt {

// Every file and folder chooser of the application is made here.
//
// SQLite's locks are POSIX advisory locks, which belong to the process: closing any descriptor
// of a database file in this process drops the locks its connections hold on that file, and
// another program may then write under them (kvtimp deleting the WAL KVT still reads, two
// writers on one page). Qt's own choosers open the files they list to guess their types from
// their first bytes (icons and the "Type" column), and the desktop's native chooser does the
// same in this process. These dialogs are Qt's widgets with icons and types from the file name
// alone, so showing the data folder opens none of its files.

// What the chosen file is for. KVT reads or writes the bytes of a Contents file itself, so a file
// this process holds POSIX locks on (its own database) is refused with a message; a DatabasePath
// is only handed to a database driver, which may well name the database KVT has open.
enum class TFileUse { Contents, DatabasePath };

// The dialogs of QFileDialog's static functions of the same names.
QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter, TFileUse use = TFileUse::Contents);
QStringList ChooseOpenFiles(QWidget* parent, const QString& caption, const QString& directory,
                            const QString& filter);
QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter, QFileDialog::Options options = {},
                       TFileUse use = TFileUse::Contents);
QString ChooseFolder(QWidget* parent, const QString& caption, const QString& directory);

// Makes a dialog built by hand open none of the files it lists; call it right after
// construction, before the dialog shows.
void PrepareFileDialog(QFileDialog& dialog);
// Shows a prepared dialog until it is cancelled (no file) or gives files use allows.
QStringList RunFileDialog(QFileDialog& dialog, TFileUse use = TFileUse::Contents);

// True when this process holds POSIX locks on the file (SQLite's, on a database it has open):
// closing any descriptor of it here would drop them. Read from /proc/locks; the file is not
// opened. Other locks (flock, the activity log's) are not touched by a close and do not count.
bool ProcessLocksFile(const QString& path);

}  // namespace kvt
