// vorn-loader's start: the window, the data folders and the machine at power-on.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/sdl/sdl_window.h"
#include "platform/vga.h"

#ifndef VORN_INSTALL_DATADIR
#define VORN_INSTALL_DATADIR "/usr/local/share/vorn"
#endif

namespace platform::sdl {
namespace {

// getcwd fails when the folder has been removed or its path doesn't fit the buffer; "." then still
// leads to wherever the process stands.
std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  return buf.data();
}

// readlink adds no terminator, so the text is cut by the returned length. /opt/vorn/loader gives
// /opt/vorn, /loader gives /, and a failed read gives an empty string, which LoaderDataDirectories
// skips.
std::string ExecutableDirectory() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  const std::string path(buf, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> LoaderDataDirectories() {
  std::vector<std::string> folders;
  for (const std::string& folder :
       {CurrentDirectory(), ExecutableDirectory(), std::string(VORN_INSTALL_DATADIR)}) {
    // A folder met twice keeps its earlier place, as when the program is started from its own
    // folder.
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  return folders;
}

int LoaderMain(void (*program)()) {
  if (!OpenWindow()) return 1;
  CatchSignals();
  SetDataDirectories(LoaderDataDirectories());
  ResetVga();
  ResetKeyboard();
  return RunProgram(program);
}

}  // namespace platform::sdl
