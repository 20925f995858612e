// SPDX-License-Identifier: GPL-2.0-or-later
// build-artwork: reads the picture and the scroll message, checks them and writes the C++
// source that builds the artwork block into the program.
//
//   build-artwork PICTURE.png MESSAGE.txt OUTPUT.cpp [--block OUTPUT.bin]

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "artwork_check.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: build-artwork PICTURE.png MESSAGE.txt OUTPUT.cpp [--block OUTPUT.bin]\n");
  return 2;
}

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  const std::filesystem::path target(path);
  if (target.has_parent_path()) {
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
  }
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) return Usage();
  const std::string picture_path = argv[1];
  const std::string message_path = argv[2];
  const std::string source_path = argv[3];
  std::string block_path;
  if (argc == 6) {
    if (std::string(argv[4]) != "--block") return Usage();
    block_path = argv[5];
  }

  artwork::Block block{};
  std::vector<artwork::Finding> findings;
  artwork::LoadAssets(picture_path, message_path, &block, &findings);
  // The picture's rules are checked unless the picture could not be read at all, the scroll
  // text's unless the message could not be read or had the wrong length.
  bool picture_read = true;
  bool message_read = true;
  for (const artwork::Finding& f : findings) {
    if (f.rule == artwork::rule::kPictureFile) picture_read = false;
    if (f.rule == artwork::rule::kMessageFile || f.rule == artwork::rule::kMessageLength) {
      message_read = false;
    }
  }
  if (picture_read) {
    for (artwork::Finding& f : artwork::CheckPicture(block)) findings.push_back(std::move(f));
  }
  if (message_read) {
    for (artwork::Finding& f : artwork::CheckScrollText(block)) findings.push_back(std::move(f));
  }
  if (!findings.empty()) {
    std::fprintf(stderr, "build-artwork: %s and %s break %zu rule%s:\n", picture_path.c_str(),
                 message_path.c_str(), findings.size(), findings.size() == 1 ? "" : "s");
    for (const artwork::Finding& f : findings) {
      std::fprintf(stderr, "  %s\n", artwork::FormatFinding(f).c_str());
    }
    return 1;
  }

  const std::string made_from = std::filesystem::path(picture_path).filename().string() + " and " +
                                std::filesystem::path(message_path).filename().string();
  const std::string source = artwork::BlockSource(block, made_from);
  if (!WriteFile(source_path, source.data(), source.size())) {
    std::fprintf(stderr, "build-artwork: cannot write %s\n", source_path.c_str());
    return 1;
  }
  if (!block_path.empty() && !WriteFile(block_path, block.data(), block.size())) {
    std::fprintf(stderr, "build-artwork: cannot write %s\n", block_path.c_str());
    return 1;
  }
  return 0;
}
