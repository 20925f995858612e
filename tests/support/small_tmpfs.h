// SPDX-License-Identifier: GPL-2.0-or-later
// A full disk for a test: a small tmpfs mounted on a folder of the test's own (only root may
// mount one; a test without it is skipped, saying why).
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace vorn_test {

// A tmpfs of a given size mounted on a folder for one case, unmounted after it.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& folder, const std::string& options) : folder_(folder) {
    std::filesystem::create_directories(folder);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_ = std::strerror(errno);
    }
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace vorn_test
