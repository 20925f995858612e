// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/show_start.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "hosts/common/command_line.h"
#include "hosts/common/data_folders.h"
#include "hosts/common/echo.h"
#include "hosts/common/output_checks.h"
#include "hosts/common/setup_answers.h"
#include "platform/runtime.h"
#include "platform/trace.h"

namespace hosts {
namespace {

// The outputs open while the program runs: their options, paths and streams (the trace's is the
// trace's own, whose first failed write it keeps).
struct Open {
  const char* option;
  std::string path;
  std::FILE* stream;
  bool trace;
};
std::vector<Open> open_outputs;

}  // namespace

int RunShow(const ShowChoices& choices, const ArtworkSlot& artwork,
            const std::vector<ShowOutput>& outputs, const std::function<int()>& run) {
  if (!choices.artwork_path.empty()) {
    if (const std::string why = UseArtworkFile(choices.artwork_path, artwork); !why.empty()) {
      return Refuse("--artwork: " + why);
    }
  }
  if (choices.verbose) SayVerboseLines();
  OutputFile trace;
  std::vector<ShowOutput> all;
  all.reserve(outputs.size() + 1);
  all.push_back({"--trace", choices.trace_path, trace});
  for (const ShowOutput& output : outputs) all.push_back(output);
  std::vector<NamedOutput> named;
  for (const ShowOutput& output : all) {
    if (!output.path.empty()) named.push_back({output.option, output.path});
  }
  // Every output is checked before any is made; none is truncated or replaced before the run
  // completes it.
  std::vector<std::string> data_folders = DataFolders(choices.data_dir, InstalledIn::kGames);
  if (const std::string why = RefuseOutputs(named, "", data_folders); !why.empty()) {
    return Refuse(why);
  }
  for (const ShowOutput& output : all) {
    if (output.path.empty() || OpenOutput(output.path, output.file)) continue;
    const int error = errno;
    RemoveTemporaries();
    return Refuse(std::string(output.option) + ": cannot write '" + EchoPath(output.path) +
                  "': " + std::strerror(error));
  }
  if (trace.stream != nullptr) platform::TraceInto(trace.stream);
  open_outputs.clear();
  for (const ShowOutput& output : all) {
    if (output.file.stream != nullptr) {
      open_outputs.push_back(
          {output.option, output.path, output.file.stream, &output.file == &trace});
    }
  }
  platform::PowerOn(std::move(data_folders));
  TypeAnswers(choices.answers);
  const int code = run();
  open_outputs.clear();
  platform::CloseTrace();
  for (const ShowOutput& output : all) {
    if (output.path.empty()) continue;
    // The trace notes the first write that failed; the others' streams keep it.
    const int error = &output.file == &trace ? platform::TraceWriteError() : 0;
    if (error != 0 || !CommitOutput(output.file)) {
      const int why = error != 0 ? error : errno;
      DiscardOutput(output.file);
      OutputFailedWithError(output.option, output.path, why);
    }
  }
  return FirstOutputFailure() != nullptr ? kOutputFailedExitCode : code;
}

bool ShowOutputFailed() {
  if (FirstOutputFailure() != nullptr) return true;
  for (const Open& output : open_outputs) {
    int error = 0;
    if (output.trace) {
      error = platform::TraceWriteError();
    } else if (std::ferror(output.stream) != 0) {
      // A write is tried again, for the reason it fails (the stream keeps none); the output is
      // given up anyway.
      std::clearerr(output.stream);
      errno = 0;
      std::fputc('\n', output.stream);
      std::fflush(output.stream);
      error = errno != 0 ? errno : EIO;
    }
    if (error != 0) {
      OutputFailedWithError(output.option, output.path, error);
      return true;
    }
  }
  return false;
}

bool EndedByItself(int exit_code) {
  return platform::LastEndReason() == platform::EndReason::kExit && exit_code != 255;
}

}  // namespace hosts
