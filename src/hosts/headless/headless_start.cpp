// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host's start (headless_host.h): vorn-capture's command line, the artwork block it
// names, the outputs, and the run.
#include "hosts/headless/headless_host.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/data_folders.h"
#include "hosts/common/echo.h"
#include "hosts/common/output_checks.h"
#include "hosts/common/output_files.h"
#include "hosts/common/program_inputs.h"
#include "hosts/common/program_system.h"
#include "hosts/common/signals.h"
#include "hosts/headless/encoder_process.h"
#include "hosts/headless/headless_audio.h"
#include "hosts/headless/headless_backend.h"
#include "hosts/headless/headless_options.h"
#include "hosts/headless/out_folder.h"
#include "hosts/headless/video_writer.h"
#include "platform/runtime.h"
#include "platform/trace.h"

namespace hosts::headless {
namespace {

// Opens the outputs and runs the program; returns its exit code (64 when an output cannot be
// opened, before the program starts).
int RunCapture(CaptureCommand command, void (*program)()) {
  CaptureOptions& options = command.options;
  const std::string& wav_path = command.wav_path;
  const std::string& trace_path = command.trace_path;
  const std::string& video_path = command.video_path;
  // One run at a time in a folder: a second is refused before it writes anything.
  if (!options.out_dir.empty()) {
    if (const std::string why = TakeOutFolder(options.out_dir); !why.empty()) return Refuse(why);
  }
  // Every output is checked before any is made; none is truncated or replaced before the run
  // completes it.
  std::vector<NamedOutput> outputs;
  for (const auto& [option, path] :
       {std::pair<const char*, const std::string&>{"--trace", trace_path},
        {"--wav", wav_path},
        {"--video", video_path}}) {
    if (!path.empty()) outputs.push_back({option, path});
  }
  // The run's current folder is --dir, and only there are the data files looked for then;
  // without it, the run is the same wherever it is started from: the folders that come with
  // the executable, or the one VORN_DATA_DIR names.
  std::vector<std::string> data_folders =
      !command.dir.empty() ? std::vector<std::string>{command.dir}
                           : DataFolders("", InstalledIn::kBin, /*current_folder=*/false);
  if (const std::string why = RefuseOutputs(outputs, options.out_dir, data_folders); !why.empty()) {
    return Refuse(why);
  }
  // From here a signal ends the run at its first wait, with the outputs completed or removed.
  CatchSignals();
  const auto refuse = [](const std::string& option, const std::string& path) {
    const int error = errno;
    platform::CloseTrace();
    RemoveTemporaries();
    return Refuse(option + ": cannot write '" + EchoPath(path) + "': " + std::strerror(error));
  };
  if (!video_path.empty() && !HaveEncoder()) {
    return Refuse(std::string("--video: ffmpeg is needed (") + HowToGetEncoder() + ")");
  }
  if (!trace_path.empty() && !StartTrace(trace_path)) return refuse("--trace", trace_path);
  options.trace_path = trace_path;
  if (!wav_path.empty() && !SetWavOutput(wav_path)) return refuse("--wav", wav_path);
  if (!video_path.empty()) {
    std::string error;
    if (!StartVideo(video_path, command.video, command.container, error)) {
      platform::CloseTrace();
      SetWavOutput("");
      RemoveTemporaries();
      return Refuse("--video: " + error);
    }
  }

  platform::PowerOn(std::move(data_folders));
  platform::SetMemoryBudget(command.memory);
  Configure(options);
  return RunExitCode(platform::RunProgram(program));
}

}  // namespace

int HostMain(int argc, char** argv, void (*program)(), ArtworkSlot artwork) {
  // A closed standard output or error (--help | true), or a write past the files' size limit,
  // is a failed write, said as such.
  StartOnSystem(argc, argv);
  CaptureCommand command = ParseCaptureCommand(argc, argv);
  if (command.exit_code >= 0) return command.exit_code;
  // Another artwork block, for tests: it takes the built-in one's place before the program
  // runs. It is read only when it is a plain file of exactly the block's size.
  if (const std::string& path = command.artwork_path; !path.empty()) {
    if (const std::string why = UseArtworkFile(path, artwork); !why.empty()) {
      return Refuse("--artwork: " + why);
    }
  }
  if (command.verbose) SayVerboseLines();
  return RunCapture(std::move(command), program);
}

}  // namespace hosts::headless
