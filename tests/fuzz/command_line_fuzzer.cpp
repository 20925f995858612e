// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-capture's whole command line: the option parser with every option's own reading, the
// key script among them. The input is the arguments, separated by NUL bytes. Any command line
// is taken or refused in one short line on standard error (what it repeats of the arguments
// cut to 40 characters), with exit code -1 (to run), 0 (--help, --version) or 64, never
// anything else.
//
// The options that name folders make them (--out): each input runs in a fresh folder of its
// own, and no argument can leave it (its slashes and ".." are taken out).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <sanitizer/common_interface_defs.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/exit_codes.h"
#include "hosts/headless/headless_options.h"

namespace {

int original_stderr = -1;
int said = -1;  // what the command line writes to standard error, kept in memory
std::string folder;

void RemoveFolder() {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

// Standard output to nothing; the folder the inputs run in. The sanitisers' reports go to the
// standard error there was, whatever standard error is while an input runs.
void SetUp() {
  if (said >= 0) return;
  folder = (std::filesystem::temp_directory_path() /
            ("vorn-fuzz-command-line-" + std::to_string(::getpid())))
               .string();
  std::filesystem::create_directories(folder);
  std::atexit(RemoveFolder);
  if (::chdir(folder.c_str()) != 0) std::abort();
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  // --keys-file - reads standard input: it holds nothing.
  const int nothing = ::open("/dev/null", O_RDONLY);
  ::dup2(nothing, 0);
  original_stderr = ::dup(2);
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(original_stderr)));
  said = ::memfd_create("vorn-fuzz-stderr", 0);
}

// Runs f with standard error into memory; returns what was written there.
template <typename F>
std::string Saying(F f) {
  std::fflush(stderr);
  ::ftruncate(said, 0);
  ::lseek(said, 0, SEEK_SET);
  ::dup2(said, 2);
  f();
  std::fflush(stderr);
  ::dup2(original_stderr, 2);
  std::string text;
  const off_t size = ::lseek(said, 0, SEEK_CUR);
  if (size > 0) {
    text.resize(static_cast<std::size_t>(size));
    if (::pread(said, text.data(), text.size(), 0) != size) text.clear();
  }
  return text;
}

}  // namespace

// The fuzzer's own paths (the corpus, -artifact_prefix=, -dict=, ...) given relative to where it
// was started are made absolute before the inputs move it to their folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  const std::string here = std::filesystem::current_path().string() + "/";
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    // A corpus folder, or the value of a -flag=value that names a file.
    std::size_t path = 0;
    if (!a.empty() && a[0] == '-') {
      const std::size_t equals = a.find('=');
      const std::string flag = a.substr(0, equals);
      const bool names_a_file = flag == "-artifact_prefix" || flag == "-dict" ||
                                flag == "-exact_artifact_path" || flag == "-seed_inputs";
      path = names_a_file && equals != std::string::npos ? equals + 1 : a.size();
    }
    if (i > 0 && path < a.size() && a[path] != '/') a.insert(path, here);
    arguments.push_back(a);
  }
  for (std::string& a : arguments) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argv = pointers.data();
  SetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments{"vorn-capture"};
  std::string argument;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      arguments.push_back(argument);
      argument.clear();
    } else {
      argument += data[i] == '/' ? '_' : static_cast<char>(data[i]);
    }
  }
  for (std::string& a : arguments) {
    for (std::size_t at = a.find(".."); at != std::string::npos; at = a.find("..")) a[at] = '_';
  }
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  hosts::headless::CaptureCommand command;
  const std::string said_now = Saying([&] {
    command = hosts::headless::ParseCaptureCommand(static_cast<int>(arguments.size()), argv.data());
  });
  if (command.exit_code != -1 && command.exit_code != 0 &&
      command.exit_code != hosts::kRefusedExitCode) {
    __builtin_trap();
  }
  // A refusal is one line, and short: what it repeats of the input is cut. (The usage that
  // a command line of no arguments gets goes to standard error whole.)
  if (command.exit_code == hosts::kRefusedExitCode && arguments.size() > 1) {
    const std::size_t end = said_now.find('\n');
    if (end == std::string::npos || end + 1 != said_now.size() || end > 512) __builtin_trap();
  }
  if (command.exit_code == -1 && !said_now.empty()) __builtin_trap();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    std::filesystem::remove_all(entry.path(), error);
  }
  return 0;
}
