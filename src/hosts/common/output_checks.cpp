// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/output_checks.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "hosts/common/data_folders.h"
#include "hosts/common/echo.h"
#include "hosts/common/output_files.h"
#include "hosts/common/temporary_names.h"
#include "platform/files.h"
#include "platform/system_files.h"

namespace hosts {
namespace {

// What a file name stands for when an output is written there: the folder it is in and its
// name in that folder (an output replaces that entry, whatever it was).
struct Entry {
  platform::FileIdentity folder;
  std::string name;
  bool known = false;  // false when the folder cannot be looked at (the write will say why)
  bool operator==(const Entry& other) const {
    return known && other.known && folder == other.folder && name == other.name;
  }
};

Entry EntryOf(const std::string& path) {
  Entry entry;
  entry.name = SplitPath(path).name;
  if (entry.name.empty() || entry.name == "." || entry.name == ".." ||
      !platform::IdentifyFile(FolderOf(path), entry.folder)) {
    return entry;
  }
  entry.known = true;
  return entry;
}

// The folder's identity, or nothing.
bool SameFolder(const std::string& a, const Entry& entry) {
  platform::FileIdentity folder;
  return entry.known && platform::IdentifyFile(a, folder) && folder == entry.folder;
}

// A file's identity: its volume and its number there.
using Identity = platform::FileIdentity;

// The data files the program would read from its folders, as the files they are, and the
// folders themselves.
struct DataFiles {
  std::vector<Identity> files;  // every name in a data folder that is a data file's, blind to case
  std::vector<Identity> folders;  // the data folders that can be looked at
};

DataFiles DataFilesIn(const std::vector<std::string>& data_folders) {
  DataFiles data;
  for (const std::string& folder : data_folders) {
    const std::string where = folder.empty() ? "." : folder;
    Identity identity;
    if (!platform::IdentifyFile(where, identity)) continue;
    data.folders.push_back(identity);
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(platform::Utf8Path(where), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
      const std::string entry = platform::Utf8Text(it->path().filename());
      for (const char* name : kDataFileNames) {
        Identity file;
        if (platform::SameDosName(entry, name) &&
            platform::IdentifyFile(platform::Utf8Text(it->path()), file)) {
          data.files.push_back(file);
        }
      }
    }
  }
  return data;
}

// Whether writing `path` (its entry `entry`) would replace or shadow a data file: it is one
// (however it is reached), or it is a data file's name, blind to case, in a data folder.
bool IsDataFile(const std::string& path, const Entry& entry, const DataFiles& data) {
  Identity file;
  if (platform::IdentifyFile(path, file) &&
      std::find(data.files.begin(), data.files.end(), file) != data.files.end()) {
    return true;
  }
  if (!entry.known) return false;
  const bool named =
      std::any_of(std::begin(kDataFileNames), std::end(kDataFileNames),
                  [&entry](const char* n) { return platform::SameDosName(entry.name, n); });
  return named &&
         std::find(data.folders.begin(), data.folders.end(), entry.folder) != data.folders.end();
}

// Why a path cannot take an output, judged by what is there now; "" when it can.
std::string Unsafe(const std::string& path) {
  if (IsDevNull(path) || IsStandardStream(path)) return "";
  std::error_code error;
  switch (std::filesystem::status(platform::Utf8Path(path), error).type()) {
    case std::filesystem::file_type::none:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::regular:
      return "";
    case std::filesystem::file_type::directory:
      return "is a folder";
    case std::filesystem::file_type::fifo:
      return "is a named pipe";
    case std::filesystem::file_type::socket:
      return "is a socket";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
      return "is a device";
    default:
      return "is not a plain file";
  }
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
