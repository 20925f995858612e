#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

std::vector<std::string> data_directories = {"."};
int open_fd = -1;
std::string opened_path;

std::string JoinPath(const std::string& folder, std::string_view name) {
  if (folder.empty() || folder == ".") return std::string(name);
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// Opens a path for reading; a folder is refused the way DOS refuses it, and so is anything else
// that is not a plain file (a pipe or a terminal would block the open or the reads for ever).
int OpenForReading(const std::string& path, int& error) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    error = !stated ? errno : S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::uint16_t DosErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case EINVAL:
      return kErrorInvalidAccess;
    case EIO:
      return kErrorReadFault;
    default:
      return kErrorGeneralFailure;
  }
}

std::string_view DosErrorText(std::uint16_t code) {
  switch (code) {
    case 0:
      return "no error";
    case kErrorFileNotFound:
      return "file not found";
    case kErrorPathNotFound:
      return "path not found";
    case kErrorTooManyOpenFiles:
      return "too many open files";
    case kErrorAccessDenied:
      return "access denied (a folder or not a plain file, or no permission to read it)";
    case kErrorInvalidHandle:
      return "invalid file handle";
    case kErrorInvalidAccess:
      return "invalid file access";
    case kErrorReadFault:
      return "read fault";
    case kErrorGeneralFailure:
      return "general failure";
    case kErrorShortRead:
      return "the file is too short (disk read error)";
    case kErrorFileNotOpen:
      return "file not open";
    case 203:
      return "not enough memory";
    default:
      return "error";
  }
}

void SetDataDirectories(std::vector<std::string> folders) {
  if (folders.empty()) folders.emplace_back(".");
  data_directories = std::move(folders);
}

const std::vector<std::string>& DataDirectories() {
  return data_directories;
}

std::string ResolveDataFile(std::string_view name) {
  for (const std::string& folder : data_directories) {
    const std::string path = JoinPath(folder, name);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return path;
  }
  return JoinPath(data_directories.front(), name);
}

std::uint16_t OpenDataFile(std::string_view name) {
  if (open_fd >= 0) return kErrorTooManyOpenFiles;
  int first_error = 0;
  std::string first_path;
  for (const std::string& folder : data_directories) {
    const std::string path = JoinPath(folder, name);
    int error = 0;
    const int fd = OpenForReading(path, error);
    if (fd >= 0) {
      open_fd = fd;
      opened_path = path;
      return 0;
    }
    if (first_path.empty()) {
      first_error = error;
      first_path = path;
    }
    // Only a file that is not there sends the search on; any other failure is the answer.
    if (error != ENOENT && error != ENOTDIR) {
      opened_path = path;
      return DosErrorFromErrno(error);
    }
  }
  opened_path = first_path;
  return DosErrorFromErrno(first_error);
}

std::uint16_t ReadDataBlock(std::uint8_t* buffer, std::uint16_t n, std::uint16_t* count) {
  if (count) *count = 0;
  if (open_fd < 0) return kErrorFileNotOpen;
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(open_fd, buffer + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  if (count) {
    *count = static_cast<std::uint16_t>(got);
    return 0;
  }
  return got < n ? kErrorShortRead : 0;
}

std::uint16_t CloseDataFile() {
  if (open_fd < 0) return kErrorInvalidHandle;
  const int r = ::close(open_fd);
  open_fd = -1;
  return r == 0 ? 0 : DosErrorFromErrno(errno);
}

const std::string& OpenedDataFile() {
  return opened_path;
}

}  // namespace platform
