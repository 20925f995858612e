// SPDX-License-Identifier: GPL-2.0-or-later
// The --out folder's lock on Windows: the lock file open for writing by this process alone
// (others may only read it, for the holder's id), which Windows lets go of when the process
// ends however it ends.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "hosts/headless/out_folder_lock.h"
#include "platform/system_files.h"

namespace hosts::headless {
namespace {

HANDLE lock = INVALID_HANDLE_VALUE;
std::wstring lock_path;

// The process id the holder wrote, or "" when it has not yet (or the file cannot be read).
std::string HolderOf(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  char text[32] = {};
  DWORD n = 0;
  const bool read = ::ReadFile(file, text, sizeof text - 1, &n, nullptr) != 0;
  ::CloseHandle(file);
  std::string_view id(text, read ? n : 0);
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.remove_suffix(1);
  const bool digits = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  return digits ? std::string(id) : "";
}

std::string Failed(DWORD error) {
  return "cannot be locked: Windows error " + std::to_string(error);
}

}  // namespace

std::string LockFolderFile(const std::string& path) {
  const std::wstring wide = platform::Utf8Path(path).wstring();
  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_SHARING_VIOLATION) return Failed(error);
    std::string holder;
    // The holder writes its id just after it has the lock.
    for (int look = 0; look < 20 && holder.empty(); ++look) {
      holder = HolderOf(wide);
      if (holder.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "is in use by another run" + (holder.empty() ? "" : ", process " + holder);
  }
  const std::string id = std::to_string(::GetCurrentProcessId()) + "\n";
  DWORD written = 0;
  if (!::SetEndOfFile(file) ||
      !::WriteFile(file, id.data(), static_cast<DWORD>(id.size()), &written, nullptr) ||
      written != id.size()) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    ::DeleteFileW(wide.c_str());
    return Failed(error);
  }
  lock = file;
  lock_path = wide;
  return "";
}

void UnlockFolderFile() {
  if (lock == INVALID_HANDLE_VALUE) return;
  ::CloseHandle(lock);
  lock = INVALID_HANDLE_VALUE;
  ::DeleteFileW(lock_path.c_str());
}

}  // namespace hosts::headless
