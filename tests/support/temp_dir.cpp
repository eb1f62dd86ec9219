/*
 * mkdtemp replaces XXXXXX to create a unique folder, and the destructor removes it recursively,
 * ignoring errors.
 */
#include "tests/support/temp_dir.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

namespace kvt::testing {

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvt-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TTempDir::write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path target = path_ / name;
  std::filesystem::create_directories(target.parent_path());
  // Write failures are not reported; the path is returned regardless.
  std::ofstream(target, std::ios::binary) << bytes;
  return target.string();
}

std::string ReadFileBytes(const std::string& fileName) {
  // A file that cannot be opened leaves the stream empty, which gives "".
  std::ifstream in(fileName, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace kvt::testing
