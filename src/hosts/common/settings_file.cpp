// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/settings_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "hosts/common/echo.h"
#include "hosts/common/option_file.h"

namespace hosts {
namespace {

// A settings file is a few lines; anything larger is not one.
constexpr std::size_t kLargestSettingsFile = 64 * 1024;

constexpr const char* kNoConfig = "no-config";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A switch's value: 1 on, 0 off, -1 neither.
int SwitchValue(std::string_view value) {
  std::string lower(value);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  for (const char* on : {"yes", "true", "on", "1"}) {
    if (lower == on) return 1;
  }
  for (const char* off : {"no", "false", "off", "0"}) {
    if (lower == off) return 0;
  }
  return -1;
}

std::string Joined(const std::vector<std::string>& keys) {
  std::string joined;
  for (const std::string& key : keys) joined += (joined.empty() ? "" : ", ") + key;
  return joined;
}

// Why a line cannot be taken, or "" once it is.
std::string TakeLine(std::string_view line, const std::vector<Option>& rows,
                     const std::vector<std::string>& keys) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    return "'" + Echo(line) + "' is not a 'key = value' line";
  }
  const std::string key(Trimmed(line.substr(0, equals)));
  std::string_view value = Trimmed(line.substr(equals + 1));
  // A value may stand in double quotes (a device's name with blanks at its ends).
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  const auto row =
      std::find_if(rows.begin(), rows.end(), [&key](const Option& o) { return key == o.name; });
  if (std::find(keys.begin(), keys.end(), key) == keys.end() || row == rows.end()) {
    return "'" + Echo(key) + "' is not a setting (the settings: " + Joined(keys) + ")";
  }
  if (row->value_name == nullptr) {
    const int on = SwitchValue(value);
    if (on < 0) return key + ": '" + Echo(value) + "' is neither yes nor no";
    return on == 1 ? row->action(nullptr) : "";
  }
  const std::string text(value);
  if (const std::string why = row->action(text.c_str()); !why.empty()) return key + ": " + why;
  return "";
}

// The file as its messages name it: in the home folder as ~/..., cut as paths are echoed.
std::string Named(const std::string& path) {
  const char* home = std::getenv("HOME");
  const std::size_t length = home != nullptr ? std::strlen(home) : 0;
  if (length > 1 && path.compare(0, length, home) == 0 && path[length] == '/') {
    return EchoPath("~" + path.substr(length));
  }
  return EchoPath(path);
}

// The folder a path names in the environment: an absolute one, else nothing.
const char* AbsoluteFolder(const char* variable) {
  const char* folder = std::getenv(variable);
  return folder != nullptr && folder[0] == '/' ? folder : nullptr;
}

}  // namespace

std::string SettingsFilePath(const char* program) {
  const std::string file = std::string("/vorn/") + program + ".conf";
  // XDG's rule for base folders: a relative XDG_CONFIG_HOME counts as unset.
  if (const char* config = AbsoluteFolder("XDG_CONFIG_HOME")) return config + file;
  if (const char* home = AbsoluteFolder("HOME")) return std::string(home) + "/.config" + file;
  return "";
}

int TakeSettings(const std::string& path, const std::string& text, const std::vector<Option>& rows,
                 const std::vector<std::string>& keys) {
  int wrong = 0;
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = Trimmed(std::string_view(text).substr(at, end - at));
    at = end + 1;
    ++number;
    if (line.empty() || line.front() == '#') continue;
    if (const std::string why = TakeLine(line, rows, keys); !why.empty()) {
      ++wrong;
      std::fprintf(stderr, "%s: %s:%d: %s; the line is skipped\n", ProgramName(),
                   Named(path).c_str(), number, why.c_str());
    }
  }
  return wrong;
}

int ReadCommandLineWithSettings(const CommandLine& line, const std::vector<std::string>& keys,
                                int argc, char** argv) {
  bool no_config = false;
  const Option no_config_row{kNoConfig, nullptr, "take nothing from the settings file (see below)",
                             SetSwitch(no_config)};
  // First: whether to read the file at all, the options' values left untaken.
  CommandLine looking = line;
  for (Option& row : looking.options) {
    row.action = [](const char*) { return std::string(); };
  }
  looking.options.push_back(no_config_row);
  if (const int code = ReadCommandLine(looking, argc, argv); code >= 0) return code;
  const std::string path = no_config ? std::string() : SettingsFilePath(line.program);
  struct stat st {};
  // A file that is not there (nor the folder it would be in) is no file.
  if (!path.empty() && (::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))) {
    std::vector<std::uint8_t> bytes;
    if (const std::string why = ReadOptionFile(path, 0, kLargestSettingsFile, bytes);
        !why.empty()) {
      std::fprintf(stderr, "%s: settings: %s; the file is passed over\n", line.program,
                   why.c_str());
    } else {
      TakeSettings(path, std::string(bytes.begin(), bytes.end()), line.options, keys);
    }
  }
  // Then the command line, over the file's choices.
  CommandLine taking = line;
  taking.options.push_back(no_config_row);
  return ReadCommandLine(taking, argc, argv);
}

}  // namespace hosts
