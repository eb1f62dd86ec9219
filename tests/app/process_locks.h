#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kvt::testing {

// The POSIX locks this process holds on a file as /proc/locks lists them ("READ 128 128"),
// sorted; SQLite's locks on a database and its "-shm" are such locks, and closing any descriptor
// of the file in this process drops them all.
inline std::vector<std::string> LocksHeldOn(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return {};
  const std::string pid = std::to_string(::getpid());
  const std::string inode = ":" + std::to_string(file.st_ino);
  std::ifstream locks("/proc/locks");
  std::vector<std::string> held;
  for (std::string line; std::getline(locks, line);) {
    // "1: POSIX  ADVISORY  READ 4711 08:01:1234 128 128"; a waiting lock has "->" after the id.
    std::istringstream fields(line);
    std::string id, kind, advisory, mode, owner, device, start, end;
    fields >> id >> kind >> advisory >> mode >> owner >> device >> start >> end;
    if (kind != "POSIX" || owner != pid || !device.ends_with(inode)) continue;
    held.push_back(mode + " " + start + " " + end);
  }
  std::sort(held.begin(), held.end());
  return held;
}

// The locks of a SQLite database: its file's and its "-shm"'s.
inline std::vector<std::string> DatabaseLocks(const std::string& database) {
  std::vector<std::string> held;
  for (const std::string& file : {database, database + "-shm"})
    for (const std::string& lock : LocksHeldOn(file)) held.push_back(file.substr(file.rfind('/') + 1) + " " + lock);
  return held;
}

// Lets a shown file dialog list folder (until it lists the file named listed) and paint it; every
// listed file's icon and type are asked for, as the views ask (the icons, the "Type" column): Qt
// finds them by reading the file.
inline void ShowFolderIn(QFileDialog& dialog, const QString& folder, const QString& listed) {
  dialog.setDirectory(folder);
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (!model) return;
  const QModelIndex parent = model->index(folder);
  const auto lists = [&] {
    for (int row = 0; row < model->rowCount(parent); ++row)
      if (model->fileName(model->index(row, 0, parent)) == listed) return true;
    return false;
  };
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 10000 && !lists()) QApplication::processEvents(QEventLoop::AllEvents, 10);
  for (int row = 0; row < model->rowCount(parent); ++row) {
    model->data(model->index(row, 0, parent), Qt::DecorationRole);
    model->data(model->index(row, 2, parent), Qt::DisplayRole);
  }
  waited.restart();
  while (waited.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace kvt::testing
