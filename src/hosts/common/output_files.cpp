// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/data_folders.h"
#include "hosts/common/echo.h"
#include "platform/files.h"

namespace hosts {
namespace {

std::optional<OutputFailure> first_failure;
std::vector<std::string> temporaries;  // made and not yet moved into place or removed

void Forget(const std::string& temporary) {
  temporaries.erase(std::remove(temporaries.begin(), temporaries.end(), temporary),
                    temporaries.end());
}

void RemoveAtExit() {
  RemoveTemporaries();
}

// A name's last part must stay within the file system's limit with the random part added.
constexpr std::size_t kLongestKeptName = 200;

// What a file name stands for when an output is written there: the folder it is in and its
// name in that folder (an output replaces that entry, whatever it was).
struct Entry {
  dev_t device = 0;
  ino_t folder = 0;
  std::string name;
  bool known = false;  // false when the folder cannot be looked at (the write will say why)
  bool operator==(const Entry& other) const {
    return known && other.known && device == other.device && folder == other.folder &&
           name == other.name;
  }
};

Entry EntryOf(const std::string& path) {
  Entry entry;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  entry.name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat st {};
  if (entry.name.empty() || entry.name == "." || entry.name == ".." ||
      ::stat(folder.c_str(), &st) != 0) {
    return entry;
  }
  entry.device = st.st_dev;
  entry.folder = st.st_ino;
  entry.known = true;
  return entry;
}

// The folder's identity, or nothing.
bool SameFolder(const std::string& a, const Entry& entry) {
  struct stat st {};
  return entry.known && ::stat(a.c_str(), &st) == 0 && st.st_dev == entry.device &&
         st.st_ino == entry.folder;
}

// A file's identity: its device and its number there.
struct Identity {
  dev_t device = 0;
  ino_t number = 0;
  bool operator==(const Identity&) const = default;
};

// The data files the program would read from its folders, as the files they are, and the
// folders themselves.
struct DataFiles {
  std::vector<Identity> files;  // every name in a data folder that is a data file's, blind to case
  std::vector<Identity> folders;  // the data folders that can be looked at
};

DataFiles DataFilesIn(const std::vector<std::string>& data_folders) {
  DataFiles data;
  for (const std::string& folder : data_folders) {
    struct stat st {};
    const std::string where = folder.empty() ? "." : folder;
    if (::stat(where.c_str(), &st) != 0) continue;
    data.folders.push_back({st.st_dev, st.st_ino});
    DIR* listing = ::opendir(where.c_str());
    if (listing == nullptr) continue;
    while (const dirent* entry = ::readdir(listing)) {
      for (const char* name : kDataFileNames) {
        struct stat file {};
        if (platform::SameDosName(entry->d_name, name) &&
            ::stat((where + "/" + entry->d_name).c_str(), &file) == 0) {
          data.files.push_back({file.st_dev, file.st_ino});
        }
      }
    }
    ::closedir(listing);
  }
  return data;
}

// Whether writing `path` (its entry `entry`) would replace or shadow a data file: it is one
// (however it is reached), or it is a data file's name, blind to case, in a data folder.
bool IsDataFile(const std::string& path, const Entry& entry, const DataFiles& data) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 &&
      std::find(data.files.begin(), data.files.end(), Identity{st.st_dev, st.st_ino}) !=
          data.files.end()) {
    return true;
  }
  if (!entry.known) return false;
  const bool named =
      std::any_of(std::begin(kDataFileNames), std::end(kDataFileNames),
                  [&entry](const char* n) { return platform::SameDosName(entry.name, n); });
  return named && std::find(data.folders.begin(), data.folders.end(),
                            Identity{entry.device, entry.folder}) != data.folders.end();
}

// Why a path cannot take an output, judged by what is there now; "" when it can.
std::string Unsafe(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || IsDevNull(path)) return "";
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (S_ISFIFO(st.st_mode)) return "is a named pipe";
  if (S_ISSOCK(st.st_mode)) return "is a socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device";
  return "is not a plain file";
}

}  // namespace

std::string RefuseOutputs(const std::vector<NamedOutput>& outputs, const std::string& out_dir,
                          const std::vector<std::string>& data_folders) {
  const DataFiles data = DataFilesIn(data_folders);
  std::vector<Entry> entries;
  for (const NamedOutput& output : outputs) {
    const std::string quoted = output.option + ": '" + EchoPath(output.path) + "' ";
    if (const std::string why = Unsafe(output.path); !why.empty()) return quoted + why;
    if (IsDevNull(output.path)) {
      entries.emplace_back();
      continue;
    }
    const Entry entry = EntryOf(output.path);
    if (IsDataFile(output.path, entry, data)) {
      return quoted + "is one of the data files the program reads";
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == entry) {
        return quoted + "names the same file as " + outputs[i].option;
      }
    }
    if (!out_dir.empty()) {
      const bool summary = entry.name == "summary.json" && SameFolder(out_dir, entry);
      if (summary || SameFolder(out_dir + "/screens", entry) ||
          SameFolder(out_dir + "/frames", entry)) {
        return quoted + "is where --out writes its own files";
      }
    }
    entries.push_back(entry);
  }
  return "";
}

std::string NameBeside(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string extension;
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    extension = name.substr(dot);
    name.resize(dot);
  }
  if (extension.size() > 16) extension.clear();
  if (name.size() > kLongestKeptName) name.resize(kLongestKeptName);
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // No random source: the time and the process still make a name unlikely to be taken, and
    // the file is made only if no file of that name exists.
    const auto mix = static_cast<unsigned long>(std::time(nullptr)) * 2654435761u ^
                     static_cast<unsigned long>(::getpid());
    for (std::size_t i = 0; i < sizeof random; ++i)
      random[i] = static_cast<unsigned char>(mix >> (i * 5));
  }
  std::string part;
  for (const unsigned char r : random) part += kLetters[r % (sizeof kLetters - 1)];
  return folder + "." + name + "-" + part + extension;
}

bool IsDevNull(const std::string& path) {
  struct stat named {};
  struct stat null {};
  return ::stat(path.c_str(), &named) == 0 && ::stat("/dev/null", &null) == 0 &&
         S_ISCHR(named.st_mode) && named.st_rdev == null.st_rdev;
}

bool OpenOutput(const std::string& path, OutputFile& file) {
  file = OutputFile{};
  file.path = path;
  if (IsDevNull(path)) {
    file.stream = std::fopen("/dev/null", "wb");
    return file.stream != nullptr;
  }
  static const bool registered = std::atexit(RemoveAtExit) == 0;
  (void)registered;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string temporary = NameBeside(path);
    const int fd = ::open(temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    temporaries.push_back(temporary);
    file.temporary = temporary;
    file.stream = ::fdopen(fd, "wb");
    if (file.stream == nullptr) {
      const int error = errno;
      ::close(fd);
      DiscardOutput(file);
      errno = error;
      return false;
    }
    return true;
  }
  errno = EEXIST;
  return false;
}

bool CommitOutput(OutputFile& file) {
  bool written = true;
  int error = 0;
  if (file.stream != nullptr) {
    errno = 0;
    written = std::fflush(file.stream) == 0 && std::ferror(file.stream) == 0;
    error = errno != 0 ? errno : EIO;
    const bool closed = std::fclose(file.stream) == 0;
    file.stream = nullptr;
    if (written && !closed) {
      written = false;
      error = errno != 0 ? errno : EIO;
    }
  } else if (file.temporary.empty()) {
    written = false;
    error = EIO;
  }
  if (written && !file.temporary.empty()) {
    if (::rename(file.temporary.c_str(), file.path.c_str()) != 0) {
      written = false;
      error = errno;
    } else {
      Forget(file.temporary);
      file.temporary.clear();
    }
  }
  if (!written) {
    DiscardOutput(file);
    errno = error;
  }
  return written;
}

void DiscardOutput(OutputFile& file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file.stream = nullptr;
  if (!file.temporary.empty()) {
    ::unlink(file.temporary.c_str());
    Forget(file.temporary);
    file.temporary.clear();
  }
}

void OutputFailed(const std::string& option, const std::string& path, const std::string& reason) {
  if (first_failure) return;
  first_failure = OutputFailure{option, path, reason};
  std::fprintf(stderr, "%s: %s: cannot write '%s': %s\n", ProgramName(), option.c_str(),
               EchoPath(path).c_str(), reason.c_str());
}

void OutputFailedWithError(const std::string& option, const std::string& path, int error) {
  OutputFailed(option, path, std::strerror(error != 0 ? error : EIO));
}

const OutputFailure* FirstOutputFailure() {
  return first_failure ? &*first_failure : nullptr;
}

void RemoveTemporaries() {
  for (const std::string& temporary : temporaries) ::unlink(temporary.c_str());
  temporaries.clear();
}

void ResetOutputs() {
  RemoveTemporaries();
  first_failure.reset();
}

}  // namespace hosts
