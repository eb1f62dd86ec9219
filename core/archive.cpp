/*
 * Reads zip archives with libzip: it lists their entries and extracts one entry into a new private
 * folder under the temporary directory, so a log analyzer can read it as an ordinary file.
 * ExtractArchiveEntry opens the archive and creates the folder with mkdtemp. It then streams the
 * entry through TExtractedCopy and returns the path only once the descriptor has closed without
 * error. Any throw before that point deletes the partial copy and its folder. AnalyzeArchiveEntry
 * pairs extraction with RemoveExtractedEntry, so the copy is gone after the analysis whether it
 * returns or throws.
 */
#include "core/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "core/kvt_error.h"
#include "core/log_analyzer.h"

namespace kvt {

namespace {

constexpr std::size_t kMaxTempPath = 260;

std::string SystemMessage(int error) { return std::generic_category().message(error); }

struct TZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct TZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Closes the descriptor and removes the copy unless the extraction got through.
class TExtractedCopy {
 public:
  explicit TExtractedCopy(std::string path) : path_(std::move(path)) {}
  ~TExtractedCopy() {
    if (fd_ >= 0) close(fd_);
    // The destructor also runs during unwinding when Open, Write or an archive read throws, so a
    // half-written copy never stays behind; after Keep, removing the copy is the caller's job.
    if (!kept_) RemoveExtractedEntry(path_);
  }
  void Open() {
    // O_EXCL with O_CREAT fails when the name already exists, so the copy is always a file this
    // call created; mode 0600 keeps it readable by the owner only.
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) Fail(errno);
  }
  void Write(const char* data, std::size_t size) {
    // write may store fewer bytes than asked, so the loop resumes at the remainder: for 65536
    // bytes and a first write of 40000, the next call gets 25536. EINTR retries the same chunk.
    while (size > 0) {
      const ssize_t n = write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(errno);
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  const std::string& Keep() {
    // fd_ is cleared before close, so the destructor never closes the descriptor twice when close
    // fails and Fail throws; kept_ is still false then, so the copy is removed.
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail(errno);
    kept_ = true;
    return path_;
  }

 private:
  [[noreturn]] void Fail(int error) const {
    throw TError("Cannot write file \"" + path_ + "\". " + SystemMessage(error));
  }
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

std::string ZipOpenMessage(int code) {
  // zip_open reports only an integer code, so a zip_error_t is built from it to obtain the text
  // and then released.
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string message = zip_error_strerror(&error);
  zip_error_fini(&error);
  return message;
}

using TZipArchive = std::unique_ptr<zip_t, TZipCloser>;

TZipArchive OpenZipArchive(const std::string& archive) {
  int openError = 0;
  TZipArchive zip(zip_open(archive.c_str(), ZIP_RDONLY, &openError));
  if (!zip) throw TError("Cannot open archive \"" + archive + "\". " + ZipOpenMessage(openError));
  return zip;
}

std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string TempDirectory() {
  const char* fromEnvironment = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; the trailing slash lets callers append a name
  // directly.
  std::string directory = fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "/tmp";
  if (directory.back() != '/') directory.push_back('/');
  // The limit applies after the slash is appended: a 259-character path becomes 260 and passes,
  // while 260 becomes 261 and throws.
  if (directory.size() > kMaxTempPath) throw TError("Temp path is too long.");
  struct stat info {};
  if (stat(directory.c_str(), &info) != 0) throw TError(directory + ": " + SystemMessage(errno));
  if (!S_ISDIR(info.st_mode)) throw TError(directory + ": " + SystemMessage(ENOTDIR));
  return directory;
}

std::string ExtractArchiveEntry(const std::string& archive, const std::string& entry) {
  const TZipArchive zip = OpenZipArchive(archive);
  const std::unique_ptr<zip_file_t, TZipFileCloser> source(zip_fopen(zip.get(), entry.c_str(), 0));
  if (!source)
    throw TError("Cannot read \"" + entry + "\" from archive \"" + archive + "\". " + zip_strerror(zip.get()));

  std::string folder = TempDirectory() + "kvt-XXXXXX";
  // mkdtemp replaces the six X's in place through the writable buffer and creates the folder with
  // mode 0700.
  if (mkdtemp(folder.data()) == nullptr) throw TError(folder + ": " + SystemMessage(errno));
  // Only the part after the last "/" is kept, so the entry "logs/a.log" becomes <folder>/a.log.
  // Because the copy exists from here on, a failing Open still removes the new folder through the
  // destructor.
  TExtractedCopy copy(folder + "/" + FileNamePart(entry));
  copy.Open();
  std::vector<char> buffer(1 << 16);
  for (;;) {
    // zip_fread gives the number of bytes read, 0 at the end of the entry and a negative value on
    // error.
    const zip_int64_t n = zip_fread(source.get(), buffer.data(), buffer.size());
    if (n < 0)
      throw TError("Cannot read \"" + entry + "\" from archive \"" + archive + "\". " +
                   zip_file_strerror(source.get()));
    if (n == 0) break;
    copy.Write(buffer.data(), static_cast<std::size_t>(n));
  }
  // Reaching Keep is the only way the extracted copy outlives this call.
  return copy.Keep();
}

void RemoveExtractedEntry(const std::string& path) noexcept {
  std::error_code ignored;
  // The error_code overloads of remove report failure in ignored instead of throwing, which the
  // noexcept needs.
  const std::filesystem::path file(path);
  std::filesystem::remove(file, ignored);
  std::filesystem::remove(file.parent_path(), ignored);  // the private folder, now empty
}

bool AnalyzeArchiveEntry(TLogAnalyzer& analyzer, const std::string& archive, const std::string& entry) {
  const std::string extracted = ExtractArchiveEntry(archive, entry);
  bool completed = false;
  try {
    // The copy is removed on both paths: after a normal return or cancellation below, and before
    // rethrowing any exception here.
    completed = analyzer.Analyze(extracted);
  } catch (...) {
    RemoveExtractedEntry(extracted);
    throw;
  }
  RemoveExtractedEntry(extracted);
  return completed;
}

void ImportArchived(TLogAnalyzer& analyzer, const std::string& fileName) {
  // For "a/x.log", this reads the entry "x.log" from the archive "a/x.logz".
  if (!AnalyzeArchiveEntry(analyzer, fileName + "z", FileNamePart(fileName)))
    throw TError("Import process cancelled by user.");
}

std::vector<std::string> ListZipEntries(const std::string& archive) {
  const TZipArchive zip = OpenZipArchive(archive);
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  std::vector<std::string> names;
  // A negative count is clamped to 0 before the unsigned cast, so reserve never gets a huge size
  // and the loop runs zero times.
  names.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (zip_int64_t index = 0; index < count; ++index) {
    const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(index), 0);
    // A null name stops the listing with the reader's error instead of skipping the entry.
    if (name == nullptr) throw TError("Cannot read archive \"" + archive + "\". " + zip_strerror(zip.get()));
    names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> ListArchiveLogs(const std::string& archive) {
  std::vector<std::string> logs;
  // Letter case matters: the mail server writes ".log", and the import takes nothing else.
  for (std::string& name : ListZipEntries(archive))
    if (name.ends_with(".log")) logs.push_back(std::move(name));
  return logs;
}

}  // namespace kvt
