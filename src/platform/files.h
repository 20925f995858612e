// SPDX-License-Identifier: GPL-2.0-or-later
// The data files: one open file at a time, block reads, close, each leaving a DOS error code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::uint16_t kErrorFileNotFound = 2;
inline constexpr std::uint16_t kErrorPathNotFound = 3;
inline constexpr std::uint16_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint16_t kErrorAccessDenied = 5;
inline constexpr std::uint16_t kErrorInvalidHandle = 6;
inline constexpr std::uint16_t kErrorInvalidAccess = 12;
inline constexpr std::uint16_t kErrorReadFault = 30;
inline constexpr std::uint16_t kErrorGeneralFailure = 31;
inline constexpr std::uint16_t kErrorFileNotOpen = 103;
inline constexpr std::uint16_t kErrorShortRead = 100;

// The DOS error number for a host errno value.
std::uint16_t DosErrorFromErrno(int error);
// A plain description of a DOS error number ("file not found", ...).
std::string_view DosErrorText(std::uint16_t code);

// Where data files are looked for, in order. A name is opened in the first folder that holds
// it; when none does, the first folder's error counts.
void SetDataDirectories(std::vector<std::string> folders);
const std::vector<std::string>& DataDirectories();
// The path a data file name resolves to (the first folder holding it, else the first folder).
std::string ResolveDataFile(std::string_view name);

// Whether two file names are the same to DOS: equal but for the case of their ASCII letters.
bool SameDosName(std::string_view a, std::string_view b);
// The entry of `folder` that `name` finds, as a DOS machine looks names up, blind to case: the
// name itself when the folder holds an entry of that name (whatever it is), else the first in
// byte order of the entries that differ from it only in case (said for --verbose when there are
// several); empty when there is none. A name with a folder in it is taken as it is.
std::string FindInFolder(const std::string& folder, std::string_view name);

// The folder of the running program's executable; empty when it cannot be told.
std::string ExecutableDirectory();

// Opens a data file for reading, in the first folder that holds it (FindInFolder: its name blind
// to case, as for every file the program or a driver opens): a folder, or anything
// else that is not a plain file, is refused with 5 (a pipe would block). Sets the DOS error
// code (0 on success) and the path tried; the caller closes the file.
std::FILE* OpenDataFileForReading(std::string_view name, std::uint16_t& code, std::string& path);

// Reads up to n bytes of a stream, reading again after a read a signal interrupted. Returns how
// many came; `error` is 0 when the file ended (or nothing failed), else the errno value of the
// read that failed.
std::size_t ReadStream(std::FILE* f, std::uint8_t* buffer, std::size_t n, int& error);

// The program's one data file at a time.
std::uint16_t OpenDataFile(std::string_view name);
// Reads n bytes. With count, the number read is stored and a short read is no error; without,
// fewer than n bytes give 100.
std::uint16_t ReadDataBlock(std::uint8_t* buffer, std::uint16_t n, std::uint16_t* count = nullptr);
std::uint16_t CloseDataFile();
// The path of the file opened last (for messages).
const std::string& OpenedDataFile();

}  // namespace platform
