#pragma once

#include <QString>
#include <vector>

namespace kvt {

// The characters the server column of the log tables holds (lg_Server, pop_Server, ...).
constexpr int kServerNameLength = 4;

// One mail server as the import window knows it.
struct TConfigurationItem {
  QString Name;                      // at most 4 characters; the server column of imported rows
  QString BaseLogDir;                // with a trailing separator once edited
  bool ImportLogDetails = false;     // store each session's log lines
  bool UseSpanLogFilenames = false;  // several log files per day ("-nn" names)
};

// The import window's server configurations, kept in "config.cfg" of the data folder.
// Names are compared without regard to letter case. User-interface thread only.
class TConfigurationDepot {
 public:
  static constexpr const char* kFileName = "config.cfg";

  // A new depot holds the one configuration "main" (the server column's default, as kvtimp
  // names its server) that imports log details.
  TConfigurationDepot();

  // A name as the server column stores it: its first kServerNameLength characters. A longer
  // name of an older file ("default") is shown and matched in this form ("defa"), the form its
  // imported rows carry.
  static QString StoredServerName(const QString& name);

  // "<data folder>config.cfg".
  static QString DefaultFileName();

  int Count() const { return static_cast<int>(items_.size()); }
  // Throws TError "List index out of bounds (<index>)" outside 0..Count()-1.
  TConfigurationItem& Item(int index);
  const TConfigurationItem& Item(int index) const;
  // The index of the configuration named name (any letter case, compared in the stored form),
  // -1 when there is none.
  int IndexOf(const QString& name) const;
  // A new configuration with both options off; returns its index.
  int Add(const QString& name);
  void Delete(int index);
  void Clear() { items_.clear(); }

  // Replaces the file with six lines per configuration. Throws TError when it cannot be written.
  void Write(const QString& fileName) const;
  // Only when the file exists: clears the depot and reads it, each name in its stored form.
  // Throws TError
  // "Unsupported configuration: <line>" for an unknown key inside a section.
  void Read(const QString& fileName);

 private:
  std::vector<TConfigurationItem> items_;
};

}  // namespace kvt
