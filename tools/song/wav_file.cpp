// SPDX-License-Identifier: GPL-2.0-or-later
#include "wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace song {

namespace {

// Low byte first, as RIFF stores numbers; bits above the low 16 are dropped, so PutU32 can pass
// its halves through here.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// Copies exactly four characters and no terminator, so `tag` must have at least four; "fmt " needs
// its trailing space.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

// Reads low byte first: 0x34 0x12 gives 0x1234. There is no bounds check, so the caller must know
// that at + 1 is inside `b`.
std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return U16(b, at) | U16(b, at + 2) << 16;
}

}  // namespace

void WriteWav(const std::filesystem::path& path, const WavSound& sound) {
  const auto frames = static_cast<std::uint32_t>(sound.samples.size());
  std::vector<std::uint8_t> body;
  PutTag(body, "WAVE");
  PutTag(body, "fmt ");
  PutU32(body, 16);
  PutU16(body, 1);  // PCM
  PutU16(body, 1);  // mono
  PutU32(body, sound.rate);
  PutU32(body, sound.rate * 2);
  PutU16(body, 2);
  PutU16(body, 16);
  // The loop chunk goes before the sound data and is left out altogether for a one-shot sound,
  // which ReadWav then returns with loop_length 0.
  if (sound.loop_length > 0) {
    PutTag(body, "smpl");
    // 36 bytes of fixed fields, then one 24-byte loop record. The size must match the fields
    // written below, or a reader looks for the next chunk in the wrong place.
    PutU32(body, 36 + 24);
    PutU32(body, 0);                                                          // manufacturer
    PutU32(body, 0);                                                          // product
    PutU32(body, static_cast<std::uint32_t>(std::lround(1e9 / sound.rate)));  // ns a sample
    PutU32(body, 60);  // MIDI unity note (unused here)
    PutU32(body, 0);   // pitch fraction
    PutU32(body, 0);   // SMPTE format
    PutU32(body, 0);   // SMPTE offset
    PutU32(body, 1);   // one loop
    PutU32(body, 0);   // no sampler data
    PutU32(body, 0);   // cue point id
    PutU32(body, 0);   // forward loop
    PutU32(body, sound.loop_start);
    // The file stores the last sample played, not one past it: start 100 and length 50 give 149.
    PutU32(body, sound.loop_start + sound.loop_length - 1);
    PutU32(body, 0);  // fraction
    PutU32(body, 0);  // play count: for ever
  }
  PutTag(body, "data");
  PutU32(body, frames * 2);
  for (const double v : sound.samples) {
    // Rounding comes before clipping: 1.0 gives 32767, and 1.5 gives 49151, cut to 32767.
    const long q = std::clamp(std::lround(v * 32767.0), -32768L, 32767L);
    // The conversion to unsigned keeps the two's complement bits, so -1 is stored as 0xFFFF.
    PutU16(body, static_cast<std::uint32_t>(q) & 0xFFFF);
  }
  std::vector<std::uint8_t> file;
  PutTag(file, "RIFF");
  // The RIFF size leaves out the tag and the size field themselves, which is why the body is built
  // first.
  PutU32(file, static_cast<std::uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) throw WavError("cannot write " + path.string());
}

WavSound ReadWav(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw WavError("cannot read " + name);
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    throw WavError(name + ": not a WAV file");
  }
  WavSound sound;
  int bits = 0;
  bool has_format = false;
  bool has_data = false;
  std::size_t at = 12;
  // Walks the chunks in file order; fewer than 8 bytes left cannot hold a chunk header and are
  // ignored.
  while (at + 8 <= b.size()) {
    const std::string tag(b.begin() + static_cast<std::ptrdiff_t>(at),
                          b.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const std::size_t size = U32(b, at + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps `body` within the file, so the subtraction cannot wrap. Passing
    // this check is what lets the branches below index up to `size` bytes.
    if (size > b.size() - body) throw WavError(name + ": chunk '" + tag + "' runs past the end");
    if (tag == "fmt ") {
      if (size < 16) throw WavError(name + ": short format chunk");
      const std::uint32_t format = U16(b, body);
      const std::uint32_t channels = U16(b, body + 2);
      sound.rate = U32(b, body + 4);
      bits = static_cast<int>(U16(b, body + 14));
      if (format != 1 || channels != 1 || (bits != 8 && bits != 16) || sound.rate == 0) {
        throw WavError(name + ": not 8- or 16-bit mono PCM");
      }
      has_format = true;
    } else if (tag == "data") {
      // The sample width comes from the format chunk, so the data cannot be decoded without it.
      if (!has_format) throw WavError(name + ": data before the format");
      const std::size_t step = static_cast<std::size_t>(bits / 8);
      // An incomplete last sample is dropped: 5 bytes of 16-bit data give two samples.
      for (std::size_t i = 0; i + step <= size; i += step) {
        if (bits == 8) {
          // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -1.0 and 255 becomes
          // 127/128.
          sound.samples.push_back((static_cast<int>(b[body + i]) - 128) / 128.0);
        } else {
          const auto v = static_cast<std::int16_t>(U16(b, body + i));
          sound.samples.push_back(v / 32768.0);
        }
      }
      has_data = true;
    } else if (tag == "smpl" && size >= 36) {
      const std::uint32_t loops = U32(b, body + 28);
      if (loops > 0) {
        if (size < 36 + 24) throw WavError(name + ": short loop record");
        const std::uint32_t start = U32(b, body + 36 + 8);
        const std::uint32_t end = U32(b, body + 36 + 12);
        if (end < start) throw WavError(name + ": the loop ends before it starts");
        sound.loop_start = start;
        // The stored end is inclusive: 100 to 149 is 50 samples, and equal start and end make a
        // loop of one.
        sound.loop_length = end - start + 1;
      }
    }
    // Chunks start on even offsets, so an odd size is followed by a pad byte that the size does
    // not count.
    at = body + size + (size & 1);
  }
  if (!has_data) throw WavError(name + ": no sound data");
  // Checked only after the walk because the loop chunk may come before the data, as it does in
  // WriteWav's files.
  if (sound.loop_length > 0 && sound.loop_start + sound.loop_length > sound.samples.size()) {
    throw WavError(name + ": the loop runs past the end of the sound");
  }
  return sound;
}

}  // namespace song
