#pragma once

#include <filesystem>
#include <string>

namespace kvt::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path / name as a string.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Writes bytes to path / name (creating folders) and returns the file's path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file ("" when it cannot be read).
std::string ReadFileBytes(const std::string& fileName);

}  // namespace kvt::testing
