// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/output_checks.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "hosts/common/data_folders.h"
#include "hosts/common/echo.h"
#include "hosts/common/output_files.h"
#include "platform/files.h"

namespace hosts {
namespace {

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
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || IsDevNull(path) ||
      IsStandardStream(path)) {
    return "";
  }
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
    if (IsDevNull(output.path) || IsStandardStream(output.path)) {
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

}  // namespace hosts
