// SPDX-License-Identifier: GPL-2.0-or-later
// build-song: makes the song module from its text source.
//
//   build-song SOURCE -o OUTPUT [--verbose]
//
// Reads SOURCE (and the files it includes), synthesises the instruments, checks the song and
// writes the module to OUTPUT. With --verbose it tells what it made. Exit code 0 on success,
// 1 on a fault in the source (reported on standard error as "file:line: message"), 2 on a
// wrong command line.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "mod_file.h"
#include "notes.h"
#include "song_source.h"
#include "synth.h"

namespace {

int Usage() {
  std::cerr << "usage: build-song SOURCE -o OUTPUT [--verbose]\n";
  return 2;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Written beside the target and renamed, so that a failed run leaves no half file.
  std::filesystem::path temporary = path;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, path);
}

void Describe(const song::Song& s, const std::vector<song::SampleData>& samples,
              const song::PlayReport& play, std::size_t bytes) {
  std::printf("title      %s\n", s.title.c_str());
  std::printf("speed      %d, tempo %d\n", s.speed, s.tempo);
  std::printf("orders     %zu, patterns %zu\n", s.order.size(), s.patterns.size());
  const int minutes = static_cast<int>(play.seconds) / 60;
  std::printf("duration   %.3f s (%d:%06.3f), %ld rows", play.seconds, minutes,
              play.seconds - 60.0 * minutes, play.rows);
  if (play.loop_order >= 0) {
    std::printf(", then back to order %d\n", play.loop_order);
  } else {
    std::printf(", then the end\n");
  }
  for (std::size_t i = 0; i < play.order_seconds.size(); ++i) {
    std::printf("order %02zu   pattern %02d at %.3f s\n", i, s.order[i], play.order_seconds[i]);
  }
  for (std::size_t i = 0; i < s.instruments.size(); ++i) {
    const song::Instrument& ins = s.instruments[i];
    const song::SampleData& d = samples[i];
    std::printf("sample %02X  %-22s %6zu bytes  vol %2d", ins.number, ins.name.c_str(),
                d.data.size(), ins.volume);
    if (!ins.sound_file.empty()) {
      std::printf("  from %s", ins.sound_file.filename().c_str());
      if (d.loop_length > 2) std::printf("  loop %d+%d", d.loop_start, d.loop_length);
      std::printf("\n");
    } else if (ins.loop) {
      std::printf("  base %s  loop %d+%d  pitch %+.2f cents\n",
                  song::TrackerNoteName(ins.base_note).c_str(), d.loop_start, d.loop_length,
                  d.pitch_error_cents);
    } else {
      std::printf("  base %s  one-shot\n", song::TrackerNoteName(ins.base_note).c_str());
    }
  }
  for (const std::string& line : s.message) std::printf("message    %s\n", line.c_str());
  std::printf("file       %zu bytes\n", bytes);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path source;
  std::filesystem::path output;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (!arg.empty() && arg[0] != '-' && source.empty()) {
      source = arg;
    } else {
      return Usage();
    }
  }
  if (source.empty() || output.empty()) return Usage();

  try {
    const song::Song s = song::ReadSong(source);
    std::vector<song::SampleData> samples;
    for (const song::Instrument& ins : s.instruments) samples.push_back(song::MakeSample(ins));
    const song::PlayReport play = song::PlaySong(s);
    const std::vector<std::uint8_t> bytes = song::ModuleBytes(s, samples);
    if (bytes.size() > song::kMaxFileBytes) {
      throw std::runtime_error("the module is " + std::to_string(bytes.size()) +
                               " bytes, more than " + std::to_string(song::kMaxFileBytes));
    }
    WriteFile(output, bytes);
    if (verbose) Describe(s, samples, play, bytes.size());
  } catch (const std::exception& e) {
    std::cerr << "build-song: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
