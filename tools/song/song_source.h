// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the song's text source (see docs/song.md for the format).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "song_model.h"

namespace song {

// A fault in the source, its message led by "file:line: ".
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the main file and every file it includes. Throws SourceError.
Song ReadSong(const std::filesystem::path& main_file);

}  // namespace song
