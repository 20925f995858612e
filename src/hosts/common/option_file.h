// SPDX-License-Identifier: GPL-2.0-or-later
// A file a command-line option names, read whole within bounds: only a plain file, opened
// without blocking (a named pipe is refused, never waited on) and looked at before anything is
// read, so that a device, a pipe, a folder or a file of the wrong size is refused at once and
// nothing large is ever read. Every option that reads a file reads it through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hosts {

// Reads the file at path into bytes when it holds from min_size to max_size bytes. Returns ""
// then, else why not, naming the file as messages echo it: "'/dev/zero' is a device, not a
// plain file", "'art.bin' holds 300000000 bytes, not 65024".
std::string ReadOptionFile(const std::string& path, std::size_t min_size, std::size_t max_size,
                           std::vector<std::uint8_t>& bytes);

// Reads standard input to its end (a pipe, a file, a terminal until its end of file) into bytes
// when it holds at most max_size bytes. Returns "" then, else why not.
std::string ReadStandardInput(std::size_t max_size, std::vector<std::uint8_t>& bytes);

}  // namespace hosts
