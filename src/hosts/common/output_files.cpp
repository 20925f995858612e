// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/output_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/echo.h"
#include "hosts/common/temporary_names.h"
#include "platform/system_files.h"

namespace hosts {
namespace {

// Carries an output from opening to its final name and remembers the first failure. OpenOutput
// creates a temporary and lists it in temporaries; CommitOutput moves it into place, or
// DiscardOutput removes it, and both take it off the list. The exit handler therefore deletes just
// what was left unfinished. The null device and standard streams have no temporary, so committing
// them ends with the close.
std::optional<OutputFailure> first_failure;
std::vector<std::string> temporaries;  // made and not yet moved into place or removed

void Forget(const std::string& temporary) {
  temporaries.erase(std::remove(temporaries.begin(), temporaries.end(), temporary),
                    temporaries.end());
}

void RemoveAtExit() {
  RemoveTemporaries();
}

void RemoveFile(const std::string& path) {
  // With an error code the removal does not throw, and a failure is ignored.
  std::error_code error;
  std::filesystem::remove(platform::Utf8Path(path), error);
}

}  // namespace

bool IsDevNull(const std::string& path) {
  return platform::IsNullDevice(path);
}

bool IsStandardStream(const std::string& path) {
  return platform::IsStandardStream(path);
}

bool OpenOutput(const std::string& path, OutputFile& file) {
  file = OutputFile{};
  file.path = path;
  if (IsDevNull(path)) {
    file.stream = std::fopen(platform::NullDevice(), "wb");
    return file.stream != nullptr;
  }
  if (IsStandardStream(path)) {
    int error = 0;
    file.stream = platform::OpenStandardStream(path, error);
    errno = error;
    return file.stream != nullptr;
  }
  // A static local registers the handler once per process, however many outputs are opened.
  static const bool registered = std::atexit(RemoveAtExit) == 0;
  (void)registered;
  // What a run killed outright left here goes first.
  RemoveStaleTemporaries(FolderOf(path));
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string temporary = NameBeside(path);
    int error = 0;
    file.stream = platform::CreateNewFile(temporary, error);
    if (file.stream == nullptr) {
      // Only a name already taken is worth another try with a new name; other errors end the
      // attempt at once.
      if (error == EEXIST) continue;
      errno = error;
      return false;
    }
    temporaries.push_back(temporary);
    file.temporary = temporary;
    return true;
  }
  errno = EEXIST;
  return false;
}

bool CommitOutput(OutputFile& file) {
  bool written = true;
  int error = 0;
  if (file.stream != nullptr) {
    // Cleared so that an older error is not reported as this one's; if nothing sets it, EIO stands
    // in.
    errno = 0;
    written = std::fflush(file.stream) == 0 && std::ferror(file.stream) == 0;
    error = errno != 0 ? errno : EIO;
    // The stream is closed even after a failed flush, whose error is already saved. Closing can
    // fail too, and then nothing is moved.
    const bool closed = std::fclose(file.stream) == 0;
    file.stream = nullptr;
    if (written && !closed) {
      written = false;
      error = errno != 0 ? errno : EIO;
    }
  } else if (file.temporary.empty()) {
    // With neither a stream nor a temporary there is nothing to complete, as after a failed open.
    written = false;
    error = EIO;
  }
  if (written && !file.temporary.empty()) {
    if (!platform::MoveReplacing(file.temporary, file.path, error)) {
      written = false;
    } else {
      Forget(file.temporary);
      file.temporary.clear();
    }
  }
  if (!written) {
    DiscardOutput(file);
    // Set last, since the clean-up may change errno.
    errno = error;
  }
  return written;
}

void DiscardOutput(OutputFile& file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file.stream = nullptr;
  if (!file.temporary.empty()) {
    RemoveFile(file.temporary);
    Forget(file.temporary);
    file.temporary.clear();
  }
}

void OutputFailed(const std::string& option, const std::string& path, const std::string& reason) {
  if (first_failure) return;
  first_failure = OutputFailure{option, path, reason};
  std::fprintf(stderr, "%s: %s: cannot write '%s': %s\n", ProgramName(), option.c_str(),
               EchoPath(path).c_str(), reason.c_str());
}

void OutputFailedWithError(const std::string& option, const std::string& path, int error) {
  // A zero error becomes EIO, so the message still gives a failure as its reason.
  OutputFailed(option, path, std::strerror(error != 0 ? error : EIO));
}

const OutputFailure* FirstOutputFailure() {
  return first_failure ? &*first_failure : nullptr;
}

void RemoveTemporaries() {
  // RemoveFile leaves the list alone, so the loop can walk it; it is emptied afterwards.
  for (const std::string& temporary : temporaries) RemoveFile(temporary);
  temporaries.clear();
}

void ResetOutputs() {
  RemoveTemporaries();
  first_failure.reset();
}

}  // namespace hosts
