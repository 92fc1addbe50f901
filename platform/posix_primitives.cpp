// POSIX primitives of the core (base/platform.h) for the Linux port.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unicode/uidna.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/platform.h"
#include "base/temporary_names.h"

bool usesWindowsPaths() { return false; }

std::string environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool makeFolders(const std::string& path) {
  if (path.empty()) return false;
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string prefix = path.substr(0, i);
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::pair<std::string, bool> readWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {std::string(), false};
  std::string bytes;
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return {std::string(), false};  // a folder of that name ends here (EISDIR)
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return {std::move(bytes), true};
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A read-only settings file stays as it is, as it would on Windows; root
// could otherwise replace it, since rename ignores the file's own mode.
bool isReadOnlyFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void syncFolderOf(const std::string& path) {
  int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // makes the rename itself durable; nothing to do if it fails
  ::close(fd);
}

// The file a chain of symbolic links ends at, which may not exist yet;
// nothing for a loop.
std::optional<std::string> followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) return std::nullopt;
    link.resize(static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : folderOf(path) + link;
  }
  return std::nullopt;
}

bool processRuns(std::uint64_t processId) {
  if (processId > static_cast<std::uint64_t>(INT_MAX)) return false;
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

// Temporary files left by saves that were cut short: their process is gone.
void removeStaleTemporaries(const std::string& target) {
  std::string folder = folderOf(target);
  std::string name = nameOf(target);
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    std::optional<std::uint64_t> owner = temporaryFileOwner(entry->d_name, name);
    if (!owner || (*owner != 0 && processRuns(*owner))) continue;
    std::string leftover = folder + entry->d_name;
    struct stat info {};
    if (::lstat(leftover.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(leftover.c_str());
  }
  ::closedir(listing);
}

// A new file of its own beside the target; -1 with errno set when none can be made.
int createTemporaryBeside(const std::string& target, mode_t mode, std::string& tempPath) {
  static std::atomic<std::uint64_t> counter{0};
  std::string folder = folderOf(target);
  std::string name = nameOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = folder + temporaryFileName(name, static_cast<std::uint64_t>(::getpid()), ++counter);
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The plain write, for a folder that takes no new file: not atomic, but what
// the file's own permissions allow.
bool writeInPlace(const std::string& target, std::string_view bytes) {
  int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && written;
}

}  // namespace

bool replaceFileDurably(const std::string& path, std::string_view bytes) {
  std::optional<std::string> target = followLinks(path);
  if (!target) return false;
  struct stat old {};
  bool exists = ::stat(target->c_str(), &old) == 0;
  if (exists && (!S_ISREG(old.st_mode) || isReadOnlyFile(old))) return false;
  removeStaleTemporaries(*target);
  // Owner-only while it is written; then the old file's bits, or the usual
  // 644 (less the umask) for a first save.
  std::string tempPath;
  int fd = createTemporaryBeside(*target, exists ? 0600 : 0644, tempPath);
  if (fd < 0) {
    bool folderRefuses = errno == EACCES || errno == EPERM;
    return folderRefuses && exists && ::access(target->c_str(), W_OK) == 0 &&
           writeInPlace(*target, bytes);
  }
  bool written = (!exists || ::fchmod(fd, old.st_mode & 07777) == 0) && writeAll(fd, bytes) &&
                 ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(tempPath.c_str(), target->c_str()) != 0) {
    ::unlink(tempPath.c_str());
    return false;
  }
  syncFolderOf(*target);
  return true;
}

namespace {

// One converter for the run: ICU's UTS #46 object is immutable and may be
// used from any thread.
const UIDNA* urlDomainConverter() {
  static const UIDNA* converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return U_SUCCESS(status) ? opened : nullptr;
  }();
  return converter;
}

// ICU always checks lengths and hyphens; browsers do not hold them against a
// host name.
constexpr uint32_t ignoredIdnaErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

}  // namespace

std::pair<std::string, bool> domainToAscii(std::string_view unicodeDomain) {
  const UIDNA* converter = urlDomainConverter();
  if (converter == nullptr || unicodeDomain.size() > INT32_MAX / 4) return {std::string(), false};
  std::string ascii(unicodeDomain.size() * 4 + 64, '\0');
  while (true) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length = uidna_nameToASCII_UTF8(
        converter, unicodeDomain.data(), static_cast<int32_t>(unicodeDomain.size()), ascii.data(),
        static_cast<int32_t>(ascii.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && length > static_cast<int32_t>(ascii.size())) {
      ascii.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~ignoredIdnaErrors) != 0) return {std::string(), false};
    ascii.resize(static_cast<std::size_t>(length));
    return {std::move(ascii), true};
  }
}

bool fillRandomBytes(unsigned char* bytes, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = getrandom(bytes + got, count - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}
