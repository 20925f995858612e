// SPDX-License-Identifier: GPL-2.0-or-later
// The program's files on Windows: every path goes to the system's wide-character calls (UTF-16
// from the program's UTF-8), every file is opened in binary, and no handle is inheritable. A
// file's identity is its volume's serial number and its index on the volume.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/system_files.h"

namespace platform {
namespace {

std::wstring Wide(const std::string& path) {
  return Utf8Path(path).wstring();
}

// The errno value nearest to a Windows error, for the program's messages and DOS error codes.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// The C stream over a handle of the system's, or nothing (the handle closed) with the error.
std::FILE* Stream(HANDLE handle, int flags, const char* mode, int& error) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    error = EMFILE;
    ::CloseHandle(handle);
    return nullptr;
  }
  std::FILE* stream = ::_fdopen(fd, mode);
  if (stream == nullptr) {
    error = errno != 0 ? errno : EMFILE;
    ::_close(fd);
  }
  return stream;
}

// Opens what a path names to look at it (a folder too), sharing it with everyone.
HANDLE OpenToLookAt(const std::string& path, DWORD access) {
  return ::CreateFileW(Wide(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::FILE* OpenPlainFile(const std::string& path, FileKind& kind, int& error) {
  kind = FileKind::kOther;
  error = 0;
  const HANDLE handle = OpenToLookAt(path, GENERIC_READ);
  if (handle == INVALID_HANDLE_VALUE) {
    error = ErrnoOf(::GetLastError());
    // A folder opens only to be looked at (without read access to its data).
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      kind = FileKind::kFolder;
      error = 0;
    }
    return nullptr;
  }
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info{};
      if (::GetFileInformationByHandle(handle, &info) &&
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        kind = FileKind::kPlain;
      } else {
        kind = FileKind::kFolder;
      }
      break;
    }
    case FILE_TYPE_PIPE:
      kind = FileKind::kNamedPipe;
      break;
    case FILE_TYPE_CHAR:
      kind = FileKind::kDevice;
      break;
    default:
      kind = FileKind::kOther;
      break;
  }
  if (kind != FileKind::kPlain) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return Stream(handle, _O_RDONLY, "rb", error);
}

std::FILE* CreateNewFile(const std::string& path, int& error) {
  error = 0;
  // CREATE_NEW takes no name that exists, a link's included.
  const HANDLE handle =
      ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = ErrnoOf(::GetLastError());
    return nullptr;
  }
  return Stream(handle, _O_WRONLY, "wb", error);
}

bool MoveReplacing(const std::string& from, const std::string& to, int& error) {
  if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  error = ErrnoOf(::GetLastError());
  return false;
}

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
  const HANDLE handle = OpenToLookAt(path, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  if (!known) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool IsStandardStream(const std::string&) {
  return false;
}

std::FILE* OpenStandardStream(const std::string&, int& error) {
  error = EINVAL;
  return nullptr;
}

bool IsOwnPlainFile(const std::string& path) {
  // Windows' own permissions say whose a file is and who may remove it: what is left is that it
  // is a plain file itself, not a link or a mount point.
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

const char* NullDevice() {
  return "NUL";
}

bool IsNullDevice(const std::string& path) {
  // Windows names the device in any folder and with any extension (NUL, nul.txt, C:\x\NUL:),
  // and says so when it makes the name whole.
  const std::wstring wide = Wide(path);
  std::vector<wchar_t> full(MAX_PATH);
  DWORD length =
      ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length + 1);
    length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return false;
  std::wstring name(full.data(), length);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return name == L"\\\\.\\NUL";
}

bool RandomBytes(std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const auto chunk = static_cast<ULONG>(std::min<std::size_t>(count, 1u << 20));
    if (!BCRYPT_SUCCESS(
            ::BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return false;
    }
    bytes += chunk;
    count -= chunk;
  }
  return true;
}

std::string ExecutablePath() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return "";
    if (length < name.size())
      return Utf8Text(std::filesystem::path(std::wstring(name.data(), length)));
    if (name.size() >= 32768) return "";
    name.resize(name.size() * 2);
  }
}

std::uint64_t ProcessId() {
  return ::GetCurrentProcessId();
}

bool ProcessGone(std::uint64_t id) {
  if (id > 0xFFFFFFFFu) return true;
  const HANDLE process =
      ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

}  // namespace platform
