// SPDX-License-Identifier: GPL-2.0-or-later
// The --out folder is one run's at a time: a run holds a lock on it, and what it leaves there
// when it ends is its own (summary.json, screens/ and frames/), nothing of an earlier run's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hosts::headless {

// Takes `out_dir` for this run: a lock held until ReleaseOutFolder or the process's end, under
// which what runs killed outright left there (their temporaries) is removed. Why it cannot be
// taken ("'OUT' is in use by another run, process N"), or "".
std::string TakeOutFolder(const std::string& out_dir);

// At the run's end: removes what an earlier run left in the folder and this one did not write
// (frames not among `frames`, screens numbered past `screens`), then gives the lock up.
void ReleaseOutFolder(const std::string& out_dir, const std::vector<std::int64_t>& frames,
                      int screens);

}  // namespace hosts::headless
