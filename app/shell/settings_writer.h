#pragma once

#include <QSettings>
#include <QThread>
#include <memory>

namespace kvt {

// Writes settings to their file on a thread of its own. A write ends with an fsync, which takes
// long on a busy disk (a report reading gigabytes): a window's Run must not wait for it. Changes
// are visible at once to every QSettings of the process (Qt shares them in memory); the file
// follows in the order the writes were handed over. The destructor waits for writes in flight.
class TSettingsWriter {
 public:
  TSettingsWriter();
  ~TSettingsWriter();
  TSettingsWriter(const TSettingsWriter&) = delete;
  TSettingsWriter& operator=(const TSettingsWriter&) = delete;

  // Takes settings holding changes, syncs them on the writer's thread, makes the file private
  // (see ProtectUserSettingsFile) and deletes them there.
  void Write(std::unique_ptr<QSettings> settings);

 private:
  QThread thread_;
  QObject* context_;  // lives on thread_
};

}  // namespace kvt
