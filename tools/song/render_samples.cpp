// SPDX-License-Identifier: GPL-2.0-or-later
// render-samples: remakes the song's sampled instruments from a General MIDI soundfont.
//
//   render-samples RECIPES [--soundfont FILE] [--only NAME] [--verbose]
//
// RECIPES (assets/song/samples/samples.txt) lists the sounds: which preset of the soundfont,
// which keys at which velocity, held how long, kept how long, at which module note's rate, with
// which band limit and loop. Each is rendered by libfluidsynth at 44100 Hz without reverb or
// chorus, mixed to mono, resampled to the module note's rate, cut, given its loop and faded, and
// written beside RECIPES as a 16-bit mono WAV file (the loop in its "smpl" chunk). build-song
// then makes the 8-bit module samples from these files; the normal build needs no soundfont.
// Run by hand (docs/song.md). Exit code 0 on success, 1 on a fault, 2 on a wrong command line.
#include <fluidsynth.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "notes.h"
#include "sample_shaping.h"
#include "wav_file.h"

namespace {

namespace fs = std::filesystem;

// Render counts its frames at this rate and Shape resamples from it, so both must agree with the
// rate the synthesiser is set to.
constexpr double kRenderRate = 44100.0;
constexpr const char* kDefaultSoundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// One block of the recipe file, from "sample" to "end". The defaults stand for settings the block
// leaves out, and `where` keeps the position of its "sample" line so that faults found while
// rendering can still point to it.
struct Recipe {
  std::string name;
  std::string where;
  int bank = 0;
  int program = 0;
  std::vector<int> keys;  // MIDI keys, 60 = C4
  int velocity = 100;
  double strum_ms = 0.0;  // delay between the keys of a chord, lowest first
  double hold_ms = 500.0;
  double skip_ms = 0.0;      // cut from the start
  double length_ms = 500.0;  // kept after the cut (for a looped sound: at least to the loop's end)
  double fade_ms = 10.0;     // fade at the end of a one-shot sound
  int rate_note = 12;        // the module note whose playback rate the sample is made for
  double lowpass_hz = 0.0;   // 0: 45% of that rate
  double gain_db = 0.0;      // before the low-pass, for presets that render quietly
  bool loop = false;
  double loop_start_ms = 0.0;
  double loop_length_ms = 0.0;
  double crossfade_ms = 60.0;
};

// Ends up in main's handler, which prints the message and exits with 1. Since it never returns,
// callers can use the checked value straight after it.
[[noreturn]] void Fail(const std::string& where, const std::string& message) {
  throw std::runtime_error(where + ": " + message);
}

// The whole word has to be consumed, so "12ms" is a fault and not 12. The classic locale keeps the
// decimal point a dot whatever the user's settings are.
double Number(const std::string& word, const std::string& where) {
  std::istringstream in(word);
  in.imbue(std::locale::classic());
  double v = 0.0;
  in >> v;
  if (in.fail() || !in.eof()) Fail(where, "'" + word + "' is not a number");
  return v;
}

// "C4" (60), "Eb3", "F#2", or a MIDI key number.
int Key(const std::string& word, const std::string& where) {
  // A word that is a number from end to end is taken as a MIDI key; if anything is left over, it
  // is tried as a note name below.
  int number = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  if (error == std::errc() && end == word.data() + word.size()) {
    if (number < 0 || number > 127) Fail(where, "key " + word + " is not 0..127");
    return number;
  }
  // The table starts at A, but octaves start at C, so A and B hold the highest values: A3 lies
  // above C3.
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
  if (word.size() < 2 || letter < 'A' || letter > 'G') Fail(where, "'" + word + "' is no key");
  int semitone = kSemitone[letter - 'A'];
  std::size_t i = 1;
  if (word[i] == '#') {
    ++semitone;
    ++i;
  } else if (word[i] == 'b') {
    --semitone;
    ++i;
  }
  int octave = 0;
  const auto [oend, oerror] = std::from_chars(word.data() + i, word.data() + word.size(), octave);
  // This also catches a name without an octave, such as "C#", where nothing is left for from_chars
  // to read.
  if (oerror != std::errc() || oend != word.data() + word.size()) {
    Fail(where, "'" + word + "' is no key");
  }
  // "Eb3" gives 12 * 4 + 4 - 1 = 51. Octave -1 is allowed, and "C-1" is key 0.
  const int key = 12 * (octave + 1) + semitone;
  if (key < 0 || key > 127) Fail(where, "key " + word + " is outside the MIDI range");
  return key;
}

// A '#' starts a comment only at the beginning of a word, so the key "F#2" comes through whole.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    if (w[0] == '#') break;
    words.push_back(w);
  }
  return words;
}

// `open` holds the recipe between its "sample" and "end" lines; outside a block only "sample NAME"
// is accepted. Settings may come in any order and a repeated one replaces the earlier value,
// except "keys", whose lines add up. The first fault throws, so a list is returned only when the
// whole file could be read.
std::vector<Recipe> ReadRecipes(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<Recipe> recipes;
  std::optional<Recipe> open;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    const std::string where = file.string() + ":" + std::to_string(number);
    const std::vector<std::string> w = Words(text);
    if (w.empty()) continue;
    // Counts the values after the keyword, so w has one word more than n.
    const auto need = [&](std::size_t n) {
      if (w.size() != n + 1) Fail(where, "'" + w[0] + "' takes " + std::to_string(n) + " values");
    };
    if (!open) {
      if (w[0] != "sample" || w.size() != 2) Fail(where, "expected 'sample NAME'");
      open = Recipe{};
      open->name = w[1];
      open->where = where;
      continue;
    }
    Recipe& r = *open;
    if (w[0] == "end") {
      if (r.keys.empty()) Fail(where, "the sample has no keys");
      // Checked at "end" because "loop" and "length" may come in either order. FindLoop may still
      // move the loop later, which is why Shape tests the result again.
      if (r.loop && r.loop_start_ms + r.loop_length_ms > r.length_ms) {
        Fail(where, "the loop runs past the length kept");
      }
      recipes.push_back(r);
      open.reset();
    } else if (w[0] == "preset") {
      need(2);
      r.bank = static_cast<int>(Number(w[1], where));
      r.program = static_cast<int>(Number(w[2], where));
    } else if (w[0] == "keys") {
      if (w.size() < 2) Fail(where, "'keys' needs at least one key");
      for (std::size_t i = 1; i < w.size(); ++i) r.keys.push_back(Key(w[i], where));
    } else if (w[0] == "velocity") {
      need(1);
      // The lower limit is 1 because a MIDI note-on with velocity 0 means note-off. A fraction is
      // cut off before clamping.
      r.velocity = std::clamp(static_cast<int>(Number(w[1], where)), 1, 127);
    } else if (w[0] == "strum") {
      need(1);
      r.strum_ms = Number(w[1], where);
    } else if (w[0] == "hold") {
      need(1);
      r.hold_ms = Number(w[1], where);
    } else if (w[0] == "skip") {
      need(1);
      r.skip_ms = Number(w[1], where);
    } else if (w[0] == "length") {
      need(1);
      r.length_ms = Number(w[1], where);
    } else if (w[0] == "fade") {
      need(1);
      r.fade_ms = Number(w[1], where);
    } else if (w[0] == "rate") {
      need(1);
      const std::optional<int> note = song::ParseTrackerNote(w[1]);
      if (!note) Fail(where, "rate is a module note C-1..B-3");
      r.rate_note = *note;
    } else if (w[0] == "lowpass") {
      need(1);
      r.lowpass_hz = Number(w[1], where);
    } else if (w[0] == "gain") {
      need(1);
      r.gain_db = Number(w[1], where);
    } else if (w[0] == "loop") {
      need(2);
      r.loop = true;
      r.loop_start_ms = Number(w[1], where);
      r.loop_length_ms = Number(w[2], where);
    } else if (w[0] == "crossfade") {
      need(1);
      r.crossfade_ms = Number(w[1], where);
    } else {
      Fail(where, "unknown setting '" + w[0] + "'");
    }
  }
  // The file ended inside a block, so the message points to the line where that block began.
  if (open) Fail(open->where, "sample without end");
  return recipes;
}

// Owns the settings and the synthesiser made from them. Copying is deleted because two copies
// would both free the same handles in their destructors.
struct Synth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int font = -1;
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;
  explicit Synth(const fs::path& soundfont) {
    settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRenderRate);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    // Sets only the working level of the render; Shape scales the finished sound to a fixed peak.
    fluid_settings_setnum(settings, "synth.gain", 0.4);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    synth = new_fluid_synth(settings);
    if (synth == nullptr) throw std::runtime_error("cannot start the synthesiser");
    fluid_synth_set_interp_method(synth, -1, FLUID_INTERP_HIGHEST);
    font = fluid_synth_sfload(synth, soundfont.c_str(), 0);
    if (font == FLUID_FAILED) throw std::runtime_error("cannot load " + soundfont.string());
  }
  ~Synth() {
    // The synthesiser goes first because it uses the settings for as long as it lives.
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

// The recipe's keys rendered in mono at the render rate, from the first key on.
std::vector<double> Render(const Recipe& r, const fs::path& soundfont) {
  // Each recipe gets a fresh synthesiser, so no ringing voice or channel state carries over from
  // the sound before.
  const Synth s(soundfont);
  if (fluid_synth_program_select(s.synth, 0, s.font, r.bank, r.program) != FLUID_OK) {
    Fail(r.where,
         "the soundfont has no preset " + std::to_string(r.bank) + ":" + std::to_string(r.program));
  }
  const auto frames_of = [](double ms) {
    return static_cast<std::size_t>(std::lround(ms * kRenderRate / 1000.0));
  };
  // The extra 50 ms give the resampling filter real sound to read beyond the point where Shape
  // cuts. With the default skip and length this is 550 ms, or 24255 frames.
  const std::size_t total = frames_of(r.skip_ms + r.length_ms + 50.0);
  std::vector<float> left(total), right(total);
  std::size_t done = 0;
  // Renders from `done` up to an absolute frame, so key events issued between calls take effect at
  // that point. A target already passed renders nothing, and one beyond the end is cut to `total`,
  // which keeps the writes inside the buffers.
  const auto run_to = [&](std::size_t frame) {
    frame = std::min(frame, total);
    if (frame > done) {
      fluid_synth_write_float(s.synth, static_cast<int>(frame - done), left.data(),
                              static_cast<int>(done), 1, right.data(), static_cast<int>(done), 1);
      done = frame;
    }
  };
  for (std::size_t i = 0; i < r.keys.size(); ++i) {
    // With a strum of 20 ms, three keys start at 0, 20 and 40 ms, in the order the recipe lists
    // them.
    run_to(frames_of(r.strum_ms * static_cast<double>(i)));
    fluid_synth_noteon(s.synth, 0, r.keys[i], r.velocity);
  }
  // The hold counts from the first key and not from each key. If it is shorter than the strum, all
  // keys are released right after the last one starts.
  run_to(frames_of(r.hold_ms));
  for (const int key : r.keys) fluid_synth_noteoff(s.synth, 0, key);
  // The rest holds the release of the notes, up to the end of the buffer.
  run_to(total);
  std::vector<double> mono(total);
  // Decibels to an amplitude factor: 6 dB is about 2. The 0.5 below averages the two channels.
  const double gain = std::pow(10.0, r.gain_db / 20.0);
  for (std::size_t i = 0; i < total; ++i) mono[i] = gain * 0.5 * (left[i] + right[i]);
  return mono;
}

// Resampling comes before the cuts so that the filter sees the sound on both sides of them. The
// loop or fade then works on the piece kept, and the level is set last.
song::WavSound Shape(const Recipe& r, std::vector<double> rendered, bool verbose) {
  const double rate = song::NoteRate(r.rate_note);
  // At the default note C-2 the rate is about 8287 Hz, which puts the default cutoff near 3729 Hz,
  // a little below half the rate.
  const double cutoff = r.lowpass_hz > 0.0 ? r.lowpass_hz : 0.45 * rate;
  std::vector<double> sound = song::Resample(rendered, kRenderRate, rate, cutoff);
  // Converts milliseconds to samples at the new rate, so it must not be used on `rendered`.
  const auto at = [&](double ms) { return static_cast<std::size_t>(std::lround(ms * rate / 1e3)); };
  const std::size_t skip = std::min(at(r.skip_ms), sound.size());
  sound.erase(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(skip));
  // Only ever shortens: a sound with less than the wanted length left is not padded with silence.
  sound.resize(std::min(sound.size(), at(r.length_ms)));

  song::WavSound out;
  out.rate = static_cast<std::uint32_t>(std::lround(rate));
  if (r.loop) {
    // The stretch compared at the loop's two ends: 8 ms is 66 samples at C-2's rate, and low rates
    // still get 16.
    const std::size_t window = std::max<std::size_t>(at(8.0), 16);
    const song::LoopPoints loop =
        song::FindLoop(sound, at(r.loop_start_ms), at(r.loop_length_ms), at(40.0), window);
    // FindLoop hands back the requested points when no candidate fits, and those may reach past
    // the sound. This has to run before CrossfadeLoop, which indexes up to the loop's end without
    // checking.
    if (loop.start + loop.length > sound.size()) Fail(r.where, "no room for the loop");
    // The sound now ends at the loop's end, so a looped recipe does not use its fade setting.
    song::CrossfadeLoop(sound, loop, at(r.crossfade_ms));
    out.loop_start = static_cast<std::uint32_t>(loop.start);
    out.loop_length = static_cast<std::uint32_t>(loop.length);
    if (verbose) {
      std::printf("%-16s loop %zu+%zu, match %.3f\n", r.name.c_str(), loop.start, loop.length,
                  loop.match);
    }
  } else {
    song::FadeOut(sound, at(r.fade_ms));
    // Module sample lengths are counted in two-byte words, so the length is kept even. The added
    // zero follows a sound already faded to silence; the looped branch gets its even end from
    // FindLoop.
    if (sound.size() % 2) sound.push_back(0.0);
  }
  // Done last because filtering and crossfading can change the peak.
  song::Normalize(sound, 0.99);
  out.samples = std::move(sound);
  if (verbose) {
    std::printf("%-16s %zu samples at %u Hz (%.0f ms), low-pass %.0f Hz\n", r.name.c_str(),
                out.samples.size(), out.rate, 1e3 * static_cast<double>(out.samples.size()) / rate,
                cutoff);
  }
  return out;
}

int Usage() {
  std::cerr << "usage: render-samples RECIPES [--soundfont FILE] [--only NAME] [--verbose]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path recipes_file;
  fs::path soundfont = kDefaultSoundfont;
  std::string only;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option without its value fails this test and, as it starts with '-', ends in the usage
    // message. A second bare path does too.
    if (arg == "--soundfont" && i + 1 < argc) {
      soundfont = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (!arg.empty() && arg[0] != '-' && recipes_file.empty()) {
      recipes_file = arg;
    } else {
      return Usage();
    }
  }
  if (recipes_file.empty()) return Usage();
  // Warnings, information and debug output are silenced; the library's error messages are left as
  // they are.
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  try {
    if (!fs::exists(soundfont)) {
      throw std::runtime_error(soundfont.string() +
                               " is missing (Debian's fluid-soundfont-gm installs it)");
    }
    int made = 0;
    // The whole recipe file is read before the first render, so a mistake in its last line stops
    // the run before any WAV file is written.
    for (const Recipe& r : ReadRecipes(recipes_file)) {
      if (!only.empty() && r.name != only) continue;
      const song::WavSound sound = Shape(r, Render(r, soundfont), verbose);
      song::WriteWav(recipes_file.parent_path() / (r.name + ".wav"), sound);
      ++made;
    }
    // Makes a misspelt --only name, or a file without recipes, a fault instead of a silent
    // success.
    if (made == 0) throw std::runtime_error("no sample was made");
  } catch (const std::exception& e) {
    std::cerr << "render-samples: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
