// SPDX-License-Identifier: GPL-2.0-or-later
// The lock a run holds on its --out folder: a file in the folder, held by this process alone and
// holding its process id, so that a second run is told which process holds it. It goes when the
// run ends; one that a run killed outright left is taken over (its hold went with the process).
// Each system holds it its own way: out_folder_lock.cpp (POSIX: flock) and
// out_folder_lock_windows.cpp (Windows: the file open for writing by this process alone).
#pragma once

#include <string>

namespace hosts::headless {

// Takes the lock on the file at `path`: "" once it is held, else what stands in the way, as
// it goes after the folder's name ("is in use by another run, process 1234", "cannot be
// locked: REASON").
std::string LockFolderFile(const std::string& path);
// Gives the lock up and removes its file (also at the process's end).
void UnlockFolderFile();

}  // namespace hosts::headless
