// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "hosts/common/echo.h"
#include "hosts/common/exit_codes.h"

#ifndef VORN_VERSION
#define VORN_VERSION "1.0"
#endif
#ifndef VORN_RELEASE_YEAR
#define VORN_RELEASE_YEAR "2026"
#endif

namespace hosts {
namespace {

// getopt_long's codes for the options: the table's from kFirstOption on, by their place.
constexpr int kHelp = 'h';
constexpr int kVersion = 1;
constexpr int kFirstOption = 256;

// Where a description begins in the usage.
constexpr std::size_t kHelpColumn = 24;

const char* program_name = "vorn";

// The usage or the version went to standard output: 0 when all of it was written, else the
// failure said on standard error.
int Printed() {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program_name,
               std::strerror(errno != 0 ? errno : EIO));
  return kOutputFailedExitCode;
}

void PrintUsage(const CommandLine& line, std::FILE* out) {
  std::fprintf(out, "usage: %s [options]\n%s\n\n", line.program, line.purpose);
  auto print = [out](const std::string& left, const char* help) {
    std::string text = "  " + left;
    if (text.size() + 2 > kHelpColumn) {
      text += '\n';
      text.append(kHelpColumn, ' ');
    } else {
      text.append(kHelpColumn - text.size(), ' ');
    }
    for (const char* c = help; *c != '\0'; ++c) {
      text += *c;
      if (*c == '\n') text.append(kHelpColumn, ' ');
    }
    std::fprintf(out, "%s\n", text.c_str());
  };
  print("-h, --help", "this text");
  print("    --version", "the program's name and version, its copyright and licence");
  for (const Option& option : line.options) {
    std::string left = std::string("    --") + option.name;
    if (option.value_name != nullptr) left += std::string(" ") + option.value_name;
    print(left, option.help);
  }
  if (line.more != nullptr) std::fprintf(out, "\n%s", line.more);
}

// The option as it was written, without a value given with '='.
std::string Written(const char* argument) {
  const std::string_view text(argument);
  return std::string(text.substr(0, text.find('=')));
}

// Whether `written` (--xy) abbreviates more than one of the long names.
bool Ambiguous(const std::vector<option>& options, const std::string& written) {
  if (written.size() < 3 || written.compare(0, 2, "--") != 0) return false;
  const std::string prefix = written.substr(2);
  int matches = 0;
  for (const option& o : options) {
    if (o.name != nullptr && std::strncmp(o.name, prefix.c_str(), prefix.size()) == 0) ++matches;
  }
  return matches > 1;
}

}  // namespace

const char* ProgramName() {
  return program_name;
}

int Refuse(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
  return kRefusedExitCode;
}

int ReadCommandLine(const CommandLine& line, int argc, char** argv) {
  program_name = line.program;
  if (argc <= 1 && line.needs_arguments) {
    PrintUsage(line, stderr);
    return kRefusedExitCode;
  }
  std::vector<option> options;
  options.push_back({"help", no_argument, nullptr, kHelp});
  options.push_back({"version", no_argument, nullptr, kVersion});
  for (std::size_t i = 0; i < line.options.size(); ++i) {
    const Option& o = line.options[i];
    options.push_back({o.name, o.value_name != nullptr ? required_argument : no_argument, nullptr,
                       kFirstOption + static_cast<int>(i)});
  }
  options.push_back({nullptr, 0, nullptr, 0});

  // Messages are the program's own; the reading starts afresh (0 also resets getopt's state).
  opterr = 0;
  optind = 0;
  for (;;) {
    const int code = getopt_long(argc, argv, ":h", options.data(), nullptr);
    if (code == -1) break;
    if (code == kHelp) {
      PrintUsage(line, stdout);
      return Printed();
    }
    if (code == kVersion) {
      // As GNU programs give it: the name and version, the copyright, the licence. The
      // programs as built carry a font under version 2 of the licence alone (packaging/copyright).
      std::printf(
          "%s %s\n"
          "Copyright (C) %s The VORN loader's developers\n"
          "License GPLv2: GNU GPL version 2 <https://gnu.org/licenses/old-licenses/"
          "gpl-2.0.html>.\n"
          "This is free software: you are free to change and redistribute it.\n"
          "There is NO WARRANTY, to the extent permitted by law.\n",
          line.program, VORN_VERSION, VORN_RELEASE_YEAR);
      return Printed();
    }
    if (code == ':') {
      return Refuse("option '" + Echo(Written(argv[optind - 1])) + "' needs a value (see --help)");
    }
    if (code == '?') {
      // A long option known but given a value keeps its code in optopt; an unknown one, 0.
      const std::string element = Written(argv[optind - 1]);
      const bool long_form = element.compare(0, 2, "--") == 0;
      if (long_form && optopt != 0) {
        return Refuse("option '" + Echo(element) + "' takes no value (see --help)");
      }
      const std::string written =
          long_form ? element : std::string("-") + static_cast<char>(optopt);
      if (Ambiguous(options, written)) {
        return Refuse("option '" + Echo(written) + "' is ambiguous (see --help)");
      }
      return Refuse("unknown option '" + Echo(written) + "' (see --help)");
    }
    const Option& o = line.options[static_cast<std::size_t>(code - kFirstOption)];
    const std::string why = o.action(o.value_name != nullptr ? optarg : nullptr);
    if (!why.empty()) return Refuse(std::string("--") + o.name + ": " + why);
  }
  if (optind < argc) {
    return Refuse("unexpected argument '" + Echo(argv[optind]) + "' (see --help)");
  }
  return -1;
}

OptionAction SetSwitch(bool& on) {
  return [&on](const char*) {
    on = true;
    return std::string();
  };
}

OptionAction SetText(std::string& text) {
  return [&text](const char* value) {
    text = value;
    return std::string();
  };
}

OptionAction SetWholeNumber(int& number, int low, int high) {
  return [&number, low, high](const char* value) {
    const std::string_view text(value);
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < low ||
        n > high) {
      return "'" + Echo(text) + "' is not a whole number from " + std::to_string(low) + " to " +
             std::to_string(high);
    }
    number = n;
    return std::string();
  };
}

}  // namespace hosts
