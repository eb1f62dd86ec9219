#pragma once

#include <QString>
#include <sys/types.h>
#include <ctime>

namespace kvt {

// What the system tells of a file's content: when any of it differs, the file was written (or
// replaced) in between.
struct TFileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};
  timespec changed{};

  bool operator==(const TFileStamp& other) const;
};
TFileStamp FileStampOf(const QString& file);

// How a connection that only reads opens a SQLite file, so that it reads every committed row
// and leaves no file behind.
//  - A WAL database whose "-wal" file is missing has no writer now (a WAL connection keeps that
//    file while it is open, and the last one to close checkpoints it into the database and
//    deletes it): every committed row is in the database file. It is opened "immutable": SQLite
//    then makes no -wal or -shm file (which it could neither make in a folder the reader may not
//    write, nor delete, as a reader cannot checkpoint) and takes no lock. A writer that starts
//    meanwhile would go unseen, so the reader compares the file's stamp after each statement
//    and opens it again (unchanging is true; stamp is the file's at the open).
//  - Any other file (a rollback journal, a WAL database a writer holds) is opened read-only as
//    it is, in SQLite's locking and shared-memory protocol beside the writer.
struct TSqliteReaderOpen {
  QString databaseName;  // the file, or a "file:" URI with options (QSQLITE_OPEN_URI)
  bool uri = false;
  bool unchanging = false;
  TFileStamp stamp;
};
TSqliteReaderOpen SqliteReaderOpen(const QString& file);

}  // namespace kvt
