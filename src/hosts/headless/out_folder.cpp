// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/out_folder.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "hosts/common/echo.h"
#include "hosts/common/temporary_names.h"
#include "hosts/headless/out_folder_lock.h"
#include "platform/system_files.h"

namespace hosts::headless {
namespace {

// The lock's file in the folder (out_folder_lock.h).
constexpr const char* kLockName = "/.vorn-capture.lock";

// A name that is all digits, then `suffix`: the number, or -1.
long long NumberedName(std::string_view name, std::string_view suffix, std::size_t least_digits) {
  // The length is checked first, so the subtractions cannot wrap below zero. With ".png" and 6,
  // "000012.png" gives 12 and "12.png" gives -1.
  if (name.size() < suffix.size() + least_digits ||
      name.substr(name.size() - suffix.size()) != suffix) {
    return -1;
  }
  const std::string_view digits = name.substr(0, name.size() - suffix.size());
  long long n = -1;
  const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return error == std::errc() && at == digits.data() + digits.size() ? n : -1;
}

// Removes the entries of `folder` that `stale` says are an earlier run's.
template <typename Stale>
void RemoveFrom(const std::string& folder, Stale stale) {
  std::error_code error;
  // A folder that is not there sets error and ends the loop at once, so a run without frames/
  // needs no special case.
  for (auto it = std::filesystem::directory_iterator(platform::Utf8Path(folder), error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (!stale(std::string_view(platform::Utf8Text(it->path().filename())))) continue;
    std::error_code kind;
    // symlink_status looks at the link itself: a link to a folder is removed as a link, and its
    // target is left alone.
    if (!std::filesystem::is_directory(it->symlink_status(kind))) {
      std::error_code removed;
      std::filesystem::remove(it->path(), removed);
    }
  }
}

// Whether this process holds the folder's lock. It lets GiveUpLock run twice, from
// ReleaseOutFolder and again at exit, and unlock once.
bool locked = false;

void GiveUpLock() {
  if (!locked) return;
  locked = false;
  UnlockFolderFile();
}

}  // namespace

// The lock comes before the sweep, because temporaries in a folder another run holds may still be
// in use.
std::string TakeOutFolder(const std::string& out_dir) {
  if (const std::string why = LockFolderFile(out_dir + kLockName); !why.empty()) {
    return "--out: '" + EchoPath(out_dir) + "' " + why;
  }
  locked = true;
  // Being static, this registers the handler once, however often the function is called.
  static const bool registered = std::atexit(GiveUpLock) == 0;
  (void)registered;
  for (const char* own : {"", "/screens", "/frames"}) RemoveStaleTemporaries(out_dir + own);
  return "";
}

// Without the lock nothing is removed. frames lists the retrace numbers to keep.
void ReleaseOutFolder(const std::string& out_dir, const std::vector<std::int64_t>& frames,
                      int screens) {
  if (!locked) return;
  RemoveFrom(out_dir + "/frames", [&frames](std::string_view name) {
    const long long n = NumberedName(name, ".png", 6);
    return n >= 0 && std::find(frames.begin(), frames.end(), n) == frames.end();
  });
  RemoveFrom(out_dir + "/screens", [screens](std::string_view name) {
    // A name ends in one suffix at most, so the larger result is its number, or -1. With screens
    // at 3, 003.attr stays and 004.txt goes.
    const long long n = std::max(NumberedName(name, ".txt", 3), NumberedName(name, ".attr", 3));
    return n > screens;
  });
  // Unlocking comes last, so no other run can take the folder while files are still being removed.
  GiveUpLock();
}

}  // namespace hosts::headless
