// SPDX-License-Identifier: GPL-2.0-or-later
// The names of the temporaries that outputs are written into until they are complete: beside
// their place and hidden, ".NAME-PID-RANDOM.EXT", with the id of the process that writes them,
// so that what a run killed outright left can be told and removed by the next run in the same
// place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hosts {

// A path's folder ("" when it names none) and its last part, split at the system's separators
// ('/', and '\\' too on Windows).
struct PathParts {
  std::string folder;
  std::string name;
};
PathParts SplitPath(const std::string& path);
// The folder a path's file is in: "." when the path names none.
std::string FolderOf(const std::string& path);

// A name for a new file beside `path` (its folder, a dot, its name, this process's id, a random
// part, its extension), for temporaries and write probes.
std::string NameBeside(const std::string& path);

// The process whose temporary a file of that name (without its folder) is, or 0 when NameBeside
// did not make the name.
std::uint64_t TemporaryOwner(std::string_view name);

// Removes, once for each folder in a process's life, the temporaries in `folder` that processes
// gone left behind: plain files of this user's whose name says a process that no longer runs.
void RemoveStaleTemporaries(const std::string& folder);

}  // namespace hosts
