// SPDX-License-Identifier: GPL-2.0-or-later
// What the operating system gives the program's files, the same on every system: paths are
// UTF-8 text, files are opened in binary and never handed to a program started from this one;
// and the process ids that tell whose a temporary is.
// Each system's side is written once, in a file of its own chosen by the build
// (src/system/posix_files.cpp, src/system/windows_files.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A path from its UTF-8 text, and back; on every system alike (a path's own narrow form is the
// system's code page on some).
inline std::filesystem::path Utf8Path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string Utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// What a name stands for, when it is not a plain file.
enum class FileKind { kPlain, kFolder, kNamedPipe, kSocket, kDevice, kOther };

// Opens a file for reading without waiting on it: only a plain file is opened (a named pipe
// without a writer would hold the program up, a device would never end). Anything else gives
// nullptr, with `kind` saying what it is and `error` 0; a file that cannot be opened gives
// nullptr with `error` an errno value (ENOENT, EACCES, ...).
std::FILE* OpenPlainFile(const std::string& path, FileKind& kind, int& error);

// Makes a new file for writing: never one that exists, never through a link. nullptr with
// `error` an errno value (EEXIST when the name is taken) when it cannot be made.
std::FILE* CreateNewFile(const std::string& path, int& error);

// Puts the file `from` in the place of `to`, replacing what `to` was, in one step. False with
// `error` an errno value.
bool MoveReplacing(const std::string& from, const std::string& to, int& error);

// Which file a path leads to (through links): the same two numbers are the same file, however
// it is named. False when there is nothing there.
struct FileIdentity {
  std::uint64_t volume = 0;  // the device, or the volume's serial number
  std::uint64_t index = 0;   // the file's number on it
  bool operator==(const FileIdentity&) const = default;
};
bool IdentifyFile(const std::string& path, FileIdentity& identity);

// Whether a path names, itself and not through a link, a plain file of this user's (one the
// program may take for a temporary of its own).
bool IsOwnPlainFile(const std::string& path);

// Whether a path names the pipe that the program's standard output or error is (/dev/stdout,
// /dev/fd/2, ...; there are no such names on Windows), and that pipe opened for writing, in place
// (its reader is there already: the open does not wait for one); nullptr with `error` an errno
// value when it cannot be.
bool IsStandardStream(const std::string& path);
std::FILE* OpenStandardStream(const std::string& path, int& error);

// The null device's name ("/dev/null", "NUL"), and whether a path names it.
const char* NullDevice();
bool IsNullDevice(const std::string& path);

// Fills `bytes` from the system's random source; false when there is none.
bool RandomBytes(std::uint8_t* bytes, std::size_t count);

// The running program's executable file; empty when it cannot be told.
std::string ExecutablePath();

// The running program's process id (which names the temporaries it writes), and whether the
// process of an id has ended (its temporaries then are left over).
std::uint64_t ProcessId();
bool ProcessGone(std::uint64_t id);

}  // namespace platform
