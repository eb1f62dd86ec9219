/*
 * Reads the entry names of a zip archive with libzip in read-only mode and filters them down to
 * the ".log" entries. Failures to open the archive or to read a name become TError with libzip's
 * message.
 */
#include "core/zip_entries.h"

#include <zip.h>

#include <memory>

#include "core/kvt_error.h"

namespace kvt {

namespace {

struct TZipCloser {
  // zip_discard frees the archive without writing anything back, which fits a read-only open.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

std::string ZipOpenMessage(int code) {
  zip_error_t error;
  // zip_open reports only an int code, which needs a zip_error_t to become text.
  zip_error_init_with_code(&error, code);
  std::string message = zip_error_strerror(&error);
  zip_error_fini(&error);
  return message;
}

// Letter case matters: the mail server writes ".log", and the import takes nothing else.
bool HasLogExtension(const std::string& name) { return name.ends_with(".log"); }

}  // namespace

std::vector<std::string> ListZipEntries(const std::string& archive) {
  int openError = 0;
  const std::unique_ptr<zip_t, TZipCloser> zip(zip_open(archive.c_str(), ZIP_RDONLY, &openError));
  if (!zip) throw TError("Cannot open archive \"" + archive + "\". " + ZipOpenMessage(openError));
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  std::vector<std::string> names;
  // A negative count gives an empty reservation and the loop does not run.
  names.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (zip_int64_t index = 0; index < count; ++index) {
    const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(index), 0);
    if (name == nullptr) throw TError("Cannot read archive \"" + archive + "\". " + zip_strerror(zip.get()));
    names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> ListArchiveLogs(const std::string& archive) {
  std::vector<std::string> logs;
  for (std::string& name : ListZipEntries(archive))
    if (HasLogExtension(name)) logs.push_back(std::move(name));
  return logs;
}

}  // namespace kvt
