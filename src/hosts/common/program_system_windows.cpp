// SPDX-License-Identifier: GPL-2.0-or-later
// The program on Windows. The arguments and the environment the C runtime gives are in the
// system's code page, which cannot hold every name: they are taken from the system's own wide
// characters instead, as UTF-8. Standard output and error are binary (the C runtime would write
// CR LF for every line end, and CR CR LF for the program's own). The console shows UTF-8 while
// the program runs (its code page is given back at the end). A window program has no console
// of its own: started from one, it attaches to it, and writes its lines there (standard output
// and error that were redirected stay where they were sent). There are no SIGPIPE and SIGXFSZ: a
// write to a pipe whose reader has gone, or past a size limit, fails by itself.
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/program_system.h"
#include "platform/system_files.h"

namespace hosts {
namespace {

UINT earlier_output_page = 0;

void GiveBackCodePage() {
  if (earlier_output_page != 0) ::SetConsoleOutputCP(earlier_output_page);
}

// Whether a standard handle leads somewhere (a console, a file, a pipe).
bool Connected(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A window program started from a console writes there; what was redirected stays so.
void ReachConsole() {
  if (::GetConsoleWindow() != nullptr) return;
  const bool output = Connected(STD_OUTPUT_HANDLE);
  const bool errors = Connected(STD_ERROR_HANDLE);
  if (output && errors) return;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!output && std::freopen("CONOUT$", "w", stdout) != nullptr) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  }
  if (!errors && std::freopen("CONOUT$", "w", stderr) != nullptr) {
    std::setvbuf(stderr, nullptr, _IONBF, 0);
  }
}

}  // namespace

void StartOnSystem(int& argc, char**& argv) {
  ReachConsole();
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  if (::GetConsoleWindow() != nullptr) {
    earlier_output_page = ::GetConsoleOutputCP();
    if (earlier_output_page != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
      std::atexit(GiveBackCodePage);
    } else {
      earlier_output_page = 0;
    }
  }
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return;
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  texts.clear();
  try {
    for (int i = 0; i < count; ++i) {
      texts.push_back(platform::Utf8Text(std::filesystem::path(wide[i])));
    }
  } catch (const std::exception&) {
    // Not UTF-16 (a lone surrogate): the C runtime's arguments are all there is.
    ::LocalFree(wide);
    return;
  }
  ::LocalFree(wide);
  pointers.clear();
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

std::optional<std::string> EnvironmentText(const char* name) {
  const std::wstring wide_name = platform::Utf8Path(name).wstring();
  const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size));
  try {
    return platform::Utf8Text(std::filesystem::path(value));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace hosts
