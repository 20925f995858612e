// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/program_inputs.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/option_file.h"
#include "platform/runtime.h"

namespace hosts {
namespace {

// On any thread: one write of the whole line.
void SayLine(std::string_view line) {
  const std::string text = std::string(ProgramName()) + ": " + std::string(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

std::string UseArtworkFile(const std::string& path, const ArtworkSlot& slot) {
  // The block outlives the program's run: the picture reads it to the end.
  static std::vector<std::uint8_t> block;
  const std::string why = ReadOptionFile(path, slot.size, slot.size, block);
  if (!why.empty()) return why;
  slot.use(block.data());
  return "";
}

void SayVerboseLines() {
  platform::SetVerboseSink(SayLine);
}

}  // namespace hosts
