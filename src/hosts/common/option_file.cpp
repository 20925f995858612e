// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/option_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "hosts/common/echo.h"
#include "platform/files.h"
#include "platform/system_files.h"

namespace hosts {
namespace {

// What a file that is not a plain one is.
const char* NotPlain(platform::FileKind kind) {
  switch (kind) {
    case platform::FileKind::kFolder:
      return " is a folder, not a plain file";
    case platform::FileKind::kNamedPipe:
      return " is a named pipe, not a plain file";
    case platform::FileKind::kSocket:
      return " is a socket, not a plain file";
    case platform::FileKind::kDevice:
      return " is a device, not a plain file";
    default:
      return " is not a plain file";
  }
}

std::string Size(std::size_t min_size, std::size_t max_size) {
  if (min_size == max_size) return std::to_string(min_size);
  return "from " + std::to_string(min_size) + " to " + std::to_string(max_size);
}

// Closes the file however the read ends.
struct Closer {
  std::FILE* f;
  ~Closer() { std::fclose(f); }
};

// Reads from f to its end, or to one byte more than `most` (which shows there is more): the
// bytes read, or false with errno set when a read fails.
bool ReadToEnd(std::FILE* f, std::size_t most, std::vector<std::uint8_t>& bytes) {
  bytes.resize(most + 1);
  int error = 0;
  bytes.resize(platform::ReadStream(f, bytes.data(), bytes.size(), error));
  if (error == 0) return true;
  bytes.clear();
  errno = error;
  return false;
}

}  // namespace

std::string ReadOptionFile(const std::string& path, std::size_t min_size, std::size_t max_size,
                           std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  const std::string named = "'" + EchoPath(path) + "'";
  platform::FileKind kind = platform::FileKind::kOther;
  int error = 0;
  std::FILE* f = platform::OpenPlainFile(path, kind, error);
  if (f == nullptr && error != 0) return "cannot read " + named + ": " + std::strerror(error);
  if (f == nullptr) return named + NotPlain(kind);
  const Closer closer{f};
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(platform::Utf8Path(path), size_error);
  if (size_error) return "cannot read " + named + ": " + std::strerror(size_error.value());
  if (size < min_size || size > max_size) {
    return named + " holds " + std::to_string(size) + " bytes, not " + Size(min_size, max_size);
  }
  // One byte more than the size allows shows a file that grew since it was looked at.
  if (!ReadToEnd(f, max_size, bytes)) return "cannot read " + named + ": " + std::strerror(errno);
  const std::size_t got = bytes.size();
  if (got < min_size || got > max_size) {
    const std::string held = std::to_string(got);
    bytes.clear();
    return named + " changed while it was read (" + held + " bytes, not " +
           Size(min_size, max_size) + ")";
  }
  return "";
}

std::string ReadStandardInput(std::size_t max_size, std::vector<std::uint8_t>& bytes) {
  if (!ReadToEnd(stdin, max_size, bytes)) {
    return std::string("cannot read standard input: ") + std::strerror(errno);
  }
  if (bytes.size() > max_size) {
    bytes.clear();
    return "standard input holds more than " + std::to_string(max_size) + " bytes";
  }
  return "";
}

}  // namespace hosts
