#include "core/default_files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/kvt_error.h"

// The build names the source tree's data folder; without it only $KVT_DEFAULTS_DIR counts.
#ifndef KVT_DEFAULT_DATA_DIR
#define KVT_DEFAULT_DATA_DIR ""
#endif

namespace kvt {

namespace fs = std::filesystem;

namespace {

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string DefaultsFolder() {
  const char* configured = std::getenv("KVT_DEFAULTS_DIR");
  if (configured != nullptr && *configured != '\0') return WithSeparator(configured);
  // An installed program never reaches for the source tree it was built from.
  if (std::string installed = InstalledDefaultsFolder(ProgramFolder()); !installed.empty()) return installed;
  return WithSeparator(KVT_DEFAULT_DATA_DIR);
}

std::string InstalledDefaultsFolder(const std::string& programFolder) {
  if (programFolder.empty()) return {};
  // Found relative to the program, so a package unpacked anywhere (or another prefix) works.
  const fs::path shared = fs::path(programFolder) / ".." / "share" / "kvt";
  std::error_code ec;
  if (!fs::is_directory(shared, ec)) return {};
  return WithSeparator(shared.lexically_normal().string());
}

bool EnsureDataFile(const std::string& name, const std::string& defaultsFolder, const std::string& folder) {
  const fs::path target = fs::path(WithSeparator(folder) + name);
  std::error_code ec;
  if (fs::exists(target, ec)) return true;
  if (defaultsFolder.empty()) return false;
  const fs::path source = fs::path(WithSeparator(defaultsFolder) + name);
  if (!fs::is_regular_file(source, ec)) return false;

  // Copied under a temporary name in the same folder, then renamed into place.
  const fs::path temporary = fs::path(target.string() + ".tmp~");
  fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, ec);
  if (!ec) fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw TError("Cannot copy the default file \"" + source.string() + "\" to \"" + target.string() +
                 "\": " + ec.message() + ".");
  }
  return true;
}

}  // namespace kvt
