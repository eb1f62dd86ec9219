/*
 * Builds every file and folder chooser as a non-native Qt dialog whose icon provider looks at file
 * names only, so listing a folder opens none of its files. RunFileDialog shows the dialog again
 * while a chosen Contents file is one this process holds POSIX locks on, found in /proc/locks by
 * process id, device and inode.
 */
#include "app/shell/file_dialogs.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

#include "app/shell/error_box.h"

namespace kvt {

namespace {

// Icons and type names from the file's name only: Qt's provider reads a file's first bytes when
// its name does not settle the type (kvt.db-wal, kvt.db-shm) and for the icon theme.
class TNameOnlyIconProvider : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;

  QIcon icon(const QFileInfo& info) const override {
    // Anything that is not a regular file gets the drive icon when it is a root, else the folder
    // icon, without being read.
    if (!info.isFile()) return QFileIconProvider::icon(info.isRoot() ? Drive : Folder);
    const QMimeType type = typeOf(info);
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), icon(File)));
  }

  QString type(const QFileInfo& info) const override {
    // Folders, drives and links are told apart without reading anything.
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QMimeType type = typeOf(info);
    // Prefers the type's readable comment, else its MIME name.
    return type.comment().isEmpty() ? type.name() : type.comment();
  }

 private:
  QMimeType typeOf(const QFileInfo& info) const {
    // MatchExtension decides by the name alone, so the file's content is never read.
    return mimeDatabase_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  }
  QMimeDatabase mimeDatabase_;
};

// One for the whole run, never deleted: a dialog's model may still ask it while the dialog goes.
TNameOnlyIconProvider& NameOnlyIconProvider() {
  static auto* provider = new TNameOnlyIconProvider;
  return *provider;
}

QString HeldFileMessage(const QString& fileName) {
  return QStringLiteral("The file \"%1\" is open in KVT (a database file); choose another file.")
      .arg(QDir::toNativeSeparators(fileName));
}

QString FirstOrEmpty(const QStringList& files) { return files.isEmpty() ? QString() : files.front(); }

}  // namespace

bool ProcessLocksFile(const QString& path) {
  struct stat file {};
  if (::stat(QFile::encodeName(path).constData(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
  // "1: POSIX  ADVISORY  READ 4711 fe:00:10952967 128 128"; a lock waited for has "->" after the id.
  const QByteArray pid = QByteArray::number(::getpid());
  // Builds the "major:minor:inode" key /proc/locks uses, with device numbers in two-digit hex; for
  // example major 254, minor 0, inode 10952967 gives "fe:00:10952967".
  const QByteArray device = QByteArray::number(major(file.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(file.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(qulonglong(file.st_ino));
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : locks.readAll().split('\n')) {
    // simplified collapses the padding so fields split at single spaces: fields[1] is the lock
    // class, fields[4] the pid, fields[5] the device and inode; a waited-for lock has "->" in
    // between, so its fields shift and it never matches.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() >= 6 && fields[1] == "POSIX" && fields[4] == pid && fields[5] == device) return true;
  }
  return false;
}

void PrepareFileDialog(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&NameOnlyIconProvider());
}

QStringList RunFileDialog(QFileDialog& dialog, TFileUse use) {
  for (;;) {
    // Cancel returns an empty list.
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    // Database paths and folders skip the lock check and are returned as chosen.
    if (use != TFileUse::Contents || dialog.fileMode() == QFileDialog::Directory) return files;
    QString held;
    for (const QString& file : files)
      if (ProcessLocksFile(file)) {
        held = file;
        break;
      }
    if (held.isEmpty()) return files;
    // The error box names the first held file, then the loop shows the same dialog again.
    ShowErrorBox(dialog.parentWidget(), HeldFileMessage(held));
  }
}

QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter, TFileUse use) {
  QFileDialog dialog(parent, caption, directory, filter);
  PrepareFileDialog(dialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // ExistingFile yields at most one file, so the first entry is the choice, or empty on cancel.
  return FirstOrEmpty(RunFileDialog(dialog, use));
}

QStringList ChooseOpenFiles(QWidget* parent, const QString& caption, const QString& directory,
                            const QString& filter) {
  QFileDialog dialog(parent, caption, directory, filter);
  PrepareFileDialog(dialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  return RunFileDialog(dialog, TFileUse::Contents);
}

QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter, QFileDialog::Options options, TFileUse use) {
  QFileDialog dialog(parent, caption, directory, filter);
  PrepareFileDialog(dialog);
  dialog.setOptions(dialog.options() | options);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  return FirstOrEmpty(RunFileDialog(dialog, use));
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& directory) {
  QFileDialog dialog(parent, caption, directory);
  PrepareFileDialog(dialog);
  dialog.setFileMode(QFileDialog::Directory);
  // In Directory mode RunFileDialog returns the folder without the lock check, though Contents is
  // passed.
  dialog.setOption(QFileDialog::ShowDirsOnly);
  return FirstOrEmpty(RunFileDialog(dialog, TFileUse::Contents));
}

}  // namespace kvt
