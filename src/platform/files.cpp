// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/runtime.h"
#include "platform/system_files.h"

namespace platform {
namespace {

// The deleter for open_file; unique_ptr runs it only when it holds a file.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Holds at least one folder at all times (SetDataDirectories restores "." for an empty list),
// because ResolveDataFile calls front() without a check.
std::vector<std::string> data_directories = {"."};
std::unique_ptr<std::FILE, FileCloser> open_file;
// The path OpenDataFile tried last. A failed open sets it too, so that messages can name the file
// that was not found.
std::string opened_path;

// Leaves out "." and an empty folder, so a file in the current folder keeps its bare name. "data"
// and "data/" both give "data/X" for X.
std::string JoinPath(const std::string& folder, std::string_view name) {
  if (folder.empty() || folder == ".") return std::string(name);
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// The path `name` finds in `folder` (FindInFolder), or the name there as it is when it finds
// nothing.
std::string PathIn(const std::string& folder, std::string_view name) {
  const std::string entry = FindInFolder(folder, name);
  return JoinPath(folder, entry.empty() ? name : std::string_view(entry));
}

// Folds only a to z and leaves bytes from 0x80 up as they are, so the locale has no say in which
// names match.
char FoldedCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Opens a path for reading; a folder is refused the way DOS refuses it, and so is anything else
// that is not a plain file (a pipe or a terminal would block the reads for ever).
std::FILE* OpenForReading(const std::string& path, int& error) {
  // No file together with error 0 means the path was refused for its kind. That becomes EISDIR or
  // EACCES, and DosErrorFromErrno turns both into 5.
  FileKind kind = FileKind::kOther;
  std::FILE* f = OpenPlainFile(path, kind, error);
  if (f == nullptr && error == 0) error = kind == FileKind::kFolder ? EISDIR : EACCES;
  return f;
}

}  // namespace

// Many errno values share one DOS code, so the code cannot be turned back into the errno. Anything
// not listed gives 31, never 0, so a failure cannot pass for success.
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
    // DosErrorFromErrno never gives 203, and files.h has no constant for it; the text serves
    // callers that bring the number themselves.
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

// Only finds the path and opens nothing. exists() follows links here, so a link to nowhere, which
// FindInFolder accepts as an entry, is passed over and the next folder is tried.
std::string ResolveDataFile(std::string_view name) {
  for (const std::string& folder : data_directories) {
    const std::string entry = FindInFolder(folder, name);
    std::error_code error;
    if (!entry.empty() && std::filesystem::exists(Utf8Path(JoinPath(folder, entry)), error)) {
      return JoinPath(folder, entry);
    }
  }
  return PathIn(data_directories.front(), name);
}

// The four-iterator form of std::equal also compares the lengths, so a name is not equal to a
// longer one that starts with it.
bool SameDosName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return FoldedCase(x) == FoldedCase(y); });
}

std::string FindInFolder(const std::string& folder, std::string_view name) {
  // An empty result makes PathIn join the name unchanged, which is how a name with a folder in it
  // stays as given.
  if (name.empty() || name.find('/') != std::string_view::npos) return "";
  std::error_code error;
  const std::string exact = JoinPath(folder, name);
  // symlink_status looks at the link itself, so even a link whose target is gone counts as an
  // exact match and stops the search by case.
  if (std::filesystem::exists(std::filesystem::symlink_status(Utf8Path(exact), error))) {
    return std::string(name);
  }
  std::vector<std::string> matches;
  const std::filesystem::path where = Utf8Path(folder.empty() ? "." : folder);
  // The error_code forms do not throw: a folder that cannot be read ends the loop, and the matches
  // found so far still count.
  for (auto it = std::filesystem::directory_iterator(where, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::string entry = Utf8Text(it->path().filename());
    if (SameDosName(entry, name)) matches.push_back(std::move(entry));
  }
  if (matches.empty()) return "";
  // Directory order is unspecified, so sorting makes the choice the same on every run. Capitals
  // sort first: of "DEMO.dat" and "demo.dat", "DEMO.dat" is taken.
  std::sort(matches.begin(), matches.end());
  if (matches.size() > 1) {
    std::string line = std::string(name) + ": " + std::to_string(matches.size()) +
                       " names in its folder match it but for case (";
    for (std::size_t i = 0; i < matches.size(); ++i) {
      if (i > 0) line += ", ";
      line += matches[i];
    }
    SayVerbose(line + "); the first in byte order, " + matches.front() + ", is taken");
  }
  return matches.front();
}

std::string ExecutableDirectory() {
  const std::filesystem::path exe = Utf8Path(ExecutablePath());
  return exe.has_parent_path() ? Utf8Text(exe.parent_path()) : "";
}

// With folders A and B, a name missing from both reports A's path and error. A name missing from A
// but refused in B reports B's path and error, and later folders are not tried.
std::FILE* OpenDataFileForReading(std::string_view name, std::uint16_t& code, std::string& path) {
  int first_error = 0;
  std::string first_path;
  for (const std::string& folder : data_directories) {
    path = PathIn(folder, name);
    int error = 0;
    if (std::FILE* f = OpenForReading(path, error)) {
      code = 0;
      return f;
    }
    if (first_path.empty()) {
      first_error = error;
      first_path = path;
    }
    // Only a file that is not there sends the search on; any other failure is the answer.
    if (error != ENOENT && error != ENOTDIR) {
      code = DosErrorFromErrno(error);
      return nullptr;
    }
  }
  // path holds the last folder tried by now, so it is set back to match first_error.
  path = first_path;
  code = DosErrorFromErrno(first_error);
  return nullptr;
}

std::uint16_t OpenDataFile(std::string_view name) {
  // A second open is refused before anything changes, so the open file and opened_path stay as
  // they were.
  if (open_file) return kErrorTooManyOpenFiles;
  std::uint16_t code = 0;
  open_file.reset(OpenDataFileForReading(name, code, opened_path));
  return code;
}

// Loops because one fread may bring less than was asked. With n = 100 and a file of 60 bytes, the
// first pass brings 60, the second brings 0 without an error, and the result is 60 with error 0.
std::size_t ReadStream(std::FILE* f, std::uint8_t* buffer, std::size_t n, int& error) {
  error = 0;
  std::size_t got = 0;
  while (got < n) {
    // Cleared so that an errno left by an earlier call is not taken for the reason this read
    // failed.
    errno = 0;
    const std::size_t r = std::fread(buffer + got, 1, n - got, f);
    got += r;
    if (r > 0) continue;
    if (!std::ferror(f)) break;  // the end of the file
    if (errno != EINTR) {
      error = errno != 0 ? errno : EIO;
      break;
    }
    // The stream's error flag stays set until cleared; left alone, it would make a later end of
    // file look like a failure.
    std::clearerr(f);
  }
  return got;
}

std::uint16_t ReadDataBlock(std::uint8_t* buffer, std::uint16_t n, std::uint16_t* count) {
  // Set first, so the caller sees 0 on every failing return, even when some bytes already reached
  // the buffer.
  if (count) *count = 0;
  if (!open_file) return kErrorFileNotOpen;
  int error = 0;
  const std::size_t got = ReadStream(open_file.get(), buffer, n, error);
  if (error != 0) return DosErrorFromErrno(error);
  // For n = 512 with 100 bytes left, a caller with count gets 100 and code 0, and one without gets
  // code 100. A count of 0 with code 0 marks the end of the file.
  if (count) {
    *count = static_cast<std::uint16_t>(got);
    return 0;
  }
  return got < n ? kErrorShortRead : 0;
}

std::uint16_t CloseDataFile() {
  if (!open_file) return kErrorInvalidHandle;
  // release() empties open_file before the close, so the deleter cannot close the stream again,
  // and a new file can be opened even if fclose fails.
  const int r = std::fclose(open_file.release());
  return r == 0 ? 0 : DosErrorFromErrno(errno);
}

const std::string& OpenedDataFile() {
  return opened_path;
}

}  // namespace platform
