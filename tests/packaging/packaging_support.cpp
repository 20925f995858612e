// SPDX-License-Identifier: GPL-2.0-or-later
#include "packaging/packaging_support.h"

namespace vorn_test {

// Starts the program in a fresh folder and keeps its process result; song_error is read only when
// summary.json exists and holds it, so a run without a summary still returns, with -1.
WholeRun RunWholeShow(const std::string& capture, const std::string& name,
                      const std::vector<std::string>& env) {
  const std::string out = FreshDirectory(name);
  WholeRun run;
  run.process = RunProcess({capture, "--out", out, "--keys", kWholeShowKeys}, env, "/", 120);
  if (FileExists(out + "/summary.json")) {
    const JsonObject summary = ReadSummary(out);
    if (const auto it = summary.find("song_error"); it != summary.end()) {
      run.song_error = it->second.Int();
    }
  }
  return run;
}

}  // namespace vorn_test
