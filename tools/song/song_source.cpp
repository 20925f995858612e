// SPDX-License-Identifier: GPL-2.0-or-later
#include "song_source.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "notes.h"

namespace song {

namespace {

// Turns a song's text source into a checked Song. ReadLines flattens the main file and its
// includes into one list of word lines, each carrying the position that error messages quote.
// ReadSong walks that list with one index: single-line settings are handled on the spot, while
// ParseInstrument and ParsePattern take the index by reference, consume their block and leave it
// on the closing 'end'. Checks that need the whole song wait until the list is used up. Faults in
// the text go through Fail, so the first one ends the reading with a SourceError.
struct Line {
  std::vector<std::string> words;
  std::string where;
  std::filesystem::path file;  // the file the line is in
};

// ParseWave, ParsePattern and ParseInstrument rely on this never returning: they end with a call
// to it instead of a return value.
[[noreturn]] void Fail(const std::string& where, const std::string& message) {
  throw SourceError(where + ": " + message);
}

// Splits a line into words: blanks separate, "double quotes" keep one word, and a word that
// begins with '#' starts a comment (so "G#2" is a note, "# G#2" a comment).
std::vector<std::string> SplitWords(const std::string& text, const std::string& where) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string::npos) Fail(where, "unclosed quote");
      // The quotes stay on the word, so that Unquote can later tell a quoted text from a bare
      // word. For "ab" at i = 0, close is 3 and the word is four characters long.
      words.push_back(text.substr(i, close + 1 - i));
      i = close + 1;
    } else {
      std::size_t j = i;
      while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
      words.push_back(text.substr(i, j - i));
      i = j;
    }
  }
  return words;
}

// Appends the non-empty lines of a file to lines, descending into an include at the place where it
// stands, as if the included text were pasted in. from is the position blamed when the file cannot
// be opened: the include line, or the main file's path at the top level.
void ReadLines(const std::filesystem::path& file, std::vector<Line>& lines,
               std::set<std::filesystem::path>& open_files, const std::string& from) {
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(file);
  if (open_files.contains(canonical)) Fail(from, "include loop through " + file.string());
  std::ifstream in(file);
  if (!in) Fail(from, "cannot read " + file.string());
  // The set holds just the files being read at this moment, from the main file down to this one.
  // The erase at the end takes this file out again, so including it twice in a row is allowed and
  // only a file that includes itself, directly or through others, is refused.
  open_files.insert(canonical);
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::string where = file.string() + ":" + std::to_string(number);
    std::vector<std::string> words = SplitWords(text, where);
    if (words.empty()) continue;
    if (words[0] == "include") {
      if (words.size() != 2) Fail(where, "include takes one file name");
      // A relative name is looked up from the directory of the file that names it, not from the
      // working directory.
      ReadLines(file.parent_path() / words[1], lines, open_files, where);
      continue;
    }
    lines.push_back({std::move(words), where, file});
  }
  open_files.erase(canonical);
}

// Accepts the word only if from_chars uses it up to the last character and the value lies in
// low..high, both ends included. So 12x fails because end stops at the x, and a leading plus sign
// or a 0x prefix fails as well. In base 16, 1F gives 31.
int ParseInt(const std::string& word, int base, int low, int high, const std::string& where,
             const char* what) {
  int value = 0;
  const char* first = word.data();
  const char* last = word.data() + word.size();
  const auto [end, error] = std::from_chars(first, last, value, base);
  if (error != std::errc() || end != last || value < low || value > high) {
    Fail(where, std::string(what) + " '" + word + "' is not " + (base == 16 ? "hex " : "") +
                    std::to_string(low) + ".." + std::to_string(high));
  }
  return value;
}

double ParseNumber(const std::string& word, double low, double high, const std::string& where,
                   const char* what) {
  std::istringstream in(word);
  // The classic locale keeps the decimal point a dot, whatever the global locale is.
  in.imbue(std::locale::classic());
  double value = 0.0;
  in >> value;
  // Reading a number up to the end of the word sets eof, so a missing eof means trailing
  // characters: 1.5ms stops at the m and is refused.
  if (in.fail() || !in.eof() || value < low || value > high) {
    std::ostringstream message;
    message << what << " '" << word << "' is not a number in " << low << ".." << high;
    Fail(where, message.str());
  }
  return value;
}

// Undoes the quoting that SplitWords leaves in place. The size test comes first because a lone
// quote character is both front and back of its word. A bare pair of quotes gives an empty text.
std::string Unquote(const std::string& word, const std::string& where) {
  if (word.size() < 2 || word.front() != '"' || word.back() != '"') {
    Fail(where, "expected a \"quoted\" text, got " + word);
  }
  return word.substr(1, word.size() - 2);
}

// Turns three words of a row into a cell. A field written as dots, or a note written as dashes,
// leaves the cell's default in place. Sample 0A gives 10, and effect C20 gives effect 12 with
// parameter 32.
Cell ParseCell(const std::string& note, const std::string& sample, const std::string& effect,
               const std::string& where) {
  Cell cell;
  if (note != "---" && note != "...") {
    const std::optional<int> parsed = ParseTrackerNote(note);
    if (!parsed) Fail(where, "'" + note + "' is not a note C-1..B-3");
    cell.note = *parsed;
  }
  if (sample != "..") {
    if (sample.size() != 2) Fail(where, "sample '" + sample + "' is not two hex digits");
    cell.sample = ParseInt(sample, 16, 1, kMaxSamples, where, "sample");
  }
  if (effect != "...") {
    if (effect.size() != 3) Fail(where, "effect '" + effect + "' is not three hex digits");
    cell.effect = ParseInt(effect.substr(0, 1), 16, 0, 15, where, "effect");
    cell.param = ParseInt(effect.substr(1), 16, 0, 255, where, "effect parameter");
  }
  return cell;
}

// Reads one block; i comes in on the head line and is left on 'end', so that the loop in ReadSong
// steps to the line after it. lines must not change meanwhile, as head and line refer into it.
Pattern ParsePattern(const std::vector<Line>& lines, std::size_t& i) {
  const Line& head = lines[i];
  if (head.words.size() < 2) Fail(head.where, "pattern needs a number");
  Pattern pattern;
  pattern.number = ParseInt(head.words[1], 10, 0, kMaxPatterns - 1, head.where, "pattern");
  for (std::size_t w = 2; w < head.words.size(); ++w) {
    pattern.label += (w > 2 ? " " : "") + head.words[w];
  }
  pattern.where = head.where;
  // Rows must come in order without gaps, starting at 0. next_row is thus both the number the next
  // row has to carry and the count of rows read so far, which the end line compares with kRows.
  int next_row = 0;
  for (++i; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.words[0] == "end") {
      if (next_row != kRows) {
        Fail(line.where, "pattern " + std::to_string(pattern.number) + " ends after " +
                             std::to_string(next_row) + " of 64 rows");
      }
      return pattern;
    }
    // Bars only set the channels apart for the eye; as words of their own they may stand anywhere
    // in the row or be left out.
    std::vector<std::string> words;
    std::copy_if(line.words.begin(), line.words.end(), std::back_inserter(words),
                 [](const std::string& w) { return w != "|"; });
    if (words.size() != 1 + 3 * kChannels) {
      Fail(line.where, "a row is its number and note, sample, effect for each of 4 channels");
    }
    const int row = ParseInt(words[0], 10, 0, kRows - 1, line.where, "row");
    if (row != next_row) {
      Fail(line.where,
           "row " + words[0] + " where row " + std::to_string(next_row) + " was expected");
    }
    for (int c = 0; c < kChannels; ++c) {
      // Word 0 is the row number, so channel c starts at word 1 + 3c: channel 2 takes words 7, 8
      // and 9.
      const auto w = static_cast<std::size_t>(1 + 3 * c);
      pattern.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] =
          ParseCell(words[w], words[w + 1], words[w + 2], line.where);
    }
    ++next_row;
  }
  Fail(head.where, "pattern without end");
}

Wave ParseWave(const std::string& word, const std::string& where) {
  if (word == "sine") return Wave::kSine;
  if (word == "triangle") return Wave::kTriangle;
  if (word == "saw") return Wave::kSaw;
  if (word == "square") return Wave::kSquare;
  if (word == "pulse") return Wave::kPulse;
  Fail(where, "unknown waveform '" + word + "' (sine, triangle, saw, square, pulse)");
}

// Reads "key value" pairs after the first `skip` words; `read` takes the key and the position
// of its first value and returns how many values it used.
template <typename Read>
void ReadPairs(const Line& line, std::size_t skip, Read read) {
  // With the line osc saw level 0.5 sweep 400 30 and skip 2, w is 2 at level, which uses one
  // value, then 4 at sweep, which uses two, and 7 ends the loop.
  std::size_t w = skip;
  while (w < line.words.size()) {
    const std::string& key = line.words[w];
    const std::size_t used = read(key, w + 1);
    if (w + 1 + used > line.words.size()) Fail(line.where, "'" + key + "' needs a value");
    w += 1 + used;
  }
}

// The pairs after the waveform may come in any order. Settings not named keep the Oscillator's
// defaults, and a key given twice takes the later value. A freq makes OscillatorHz ignore ratio
// and detune.
Oscillator ParseOscillator(const Line& line) {
  if (line.words.size() < 2) Fail(line.where, "osc needs a waveform");
  Oscillator osc;
  osc.wave = ParseWave(line.words[1], line.where);
  const auto& words = line.words;
  // Checks that the word exists before reading it, because ReadPairs hands over the position after
  // the key even when the key ends the line.
  const auto value = [&](std::size_t w, double low, double high, const char* what) {
    if (w >= words.size()) Fail(line.where, std::string("'") + what + "' needs a value");
    return ParseNumber(words[w], low, high, line.where, what);
  };
  ReadPairs(line, 2, [&](const std::string& key, std::size_t w) -> std::size_t {
    if (key == "level") {
      osc.level = value(w, -4.0, 4.0, "level");
    } else if (key == "width") {
      osc.width = value(w, 0.01, 0.99, "width");
    } else if (key == "ratio") {
      osc.ratio = value(w, 0.125, 16.0, "ratio");
    } else if (key == "detune") {
      osc.detune_cents = value(w, -1200.0, 1200.0, "detune");
    } else if (key == "freq") {
      osc.freq_hz = value(w, 1.0, 20000.0, "freq");
    } else if (key == "sweep") {
      osc.sweep_from_hz = value(w, 1.0, 20000.0, "sweep");
      osc.sweep_ms = value(w + 1, 0.1, 10000.0, "sweep time");
      return 2;
    } else if (key == "decay") {
      osc.decay_ms = value(w, 0.1, 60000.0, "decay");
    } else {
      Fail(line.where, "unknown osc setting '" + key + "'");
    }
    return 1;
  });
  return osc;
}

// Pairs start at word 1, because a noise has no waveform word. MakeOneShot applies lowpass and
// highpass only when they are above 0, which the lower bound of 10 ensures for a filter named
// here.
Noise ParseNoise(const Line& line) {
  Noise noise;
  const auto& words = line.words;
  const auto value = [&](std::size_t w, double low, double high, const char* what) {
    if (w >= words.size()) Fail(line.where, std::string("'") + what + "' needs a value");
    return ParseNumber(words[w], low, high, line.where, what);
  };
  ReadPairs(line, 1, [&](const std::string& key, std::size_t w) -> std::size_t {
    if (key == "level") {
      noise.level = value(w, -4.0, 4.0, "level");
    } else if (key == "decay") {
      noise.decay_ms = value(w, 0.1, 60000.0, "decay");
    } else if (key == "lowpass") {
      noise.lowpass_hz = value(w, 10.0, 40000.0, "lowpass");
    } else if (key == "highpass") {
      noise.highpass_hz = value(w, 10.0, 40000.0, "highpass");
    } else {
      Fail(line.where, "unknown noise setting '" + key + "'");
    }
    return 1;
  });
  return noise;
}

// The type and the cutoff are positional, so the pairs start at word 3. The lower bounds keep
// cutoff and resonance above 0, which FilterGain needs because it divides by both.
Filter ParseFilter(const Line& line) {
  if (line.words.size() < 3 || line.words[1] != "lowpass") {
    Fail(line.where, "filter is 'filter lowpass HZ [res Q] [env HZ] [decay MS]'");
  }
  Filter filter;
  filter.on = true;
  filter.cutoff_hz = ParseNumber(line.words[2], 10.0, 40000.0, line.where, "cutoff");
  const auto& words = line.words;
  const auto value = [&](std::size_t w, double low, double high, const char* what) {
    if (w >= words.size()) Fail(line.where, std::string("'") + what + "' needs a value");
    return ParseNumber(words[w], low, high, line.where, what);
  };
  ReadPairs(line, 3, [&](const std::string& key, std::size_t w) -> std::size_t {
    if (key == "res") {
      filter.resonance = value(w, 0.1, 20.0, "res");
    } else if (key == "env") {
      filter.env_hz = value(w, 0.0, 40000.0, "env");
    } else if (key == "decay") {
      filter.decay_ms = value(w, 0.1, 60000.0, "decay");
    } else {
      Fail(line.where, "unknown filter setting '" + key + "'");
    }
    return 1;
  });
  return filter;
}

// Leaves i on the 'end' line, as ParsePattern does. Settings may come in any order, so the rules
// that link them are checked at 'end': a sound file excludes the synthesis settings, and a
// synthesised instrument needs an osc or noise and a length. The clash of loop and oneshot is
// caught on the line that causes it.
Instrument ParseInstrument(const std::vector<Line>& lines, std::size_t& i) {
  const Line& head = lines[i];
  if (head.words.size() != 2) Fail(head.where, "instrument takes one hex number");
  Instrument ins;
  ins.number = ParseInt(head.words[1], 16, 1, kMaxSamples, head.where, "instrument");
  ins.where = head.where;
  bool has_length = false;
  std::string synth_setting;  // the first setting that only a synthesised instrument has
  for (++i; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const std::string& key = line.words[0];
    const auto one = [&]() -> const std::string& {
      if (line.words.size() != 2) Fail(line.where, "'" + key + "' takes one value");
      return line.words[1];
    };
    if (key == "end") {
      if (!ins.sound_file.empty()) {
        if (!synth_setting.empty()) {
          Fail(line.where, "an instrument made from a sound file has no '" + synth_setting + "'");
        }
        return ins;
      }
      if (ins.oscillators.empty() && ins.noises.empty()) {
        Fail(line.where, "instrument has no osc and no noise");
      }
      if (!ins.loop && !has_length) Fail(line.where, "instrument needs 'loop MS' or 'oneshot MS'");
      return ins;
    }
    const bool shared = key == "name" || key == "volume" || key == "peak" || key == "file";
    // Remembers the first synthesis setting even if file comes later in the block, so the order of
    // the lines makes no difference. An unknown key is noted too, but its line fails further down.
    if (!shared && synth_setting.empty()) synth_setting = key;
    if (key == "file") {
      // Relative to the file this line stands in, which for an included file may be in another
      // directory than the main file.
      ins.sound_file = line.file.parent_path() / Unquote(one(), line.where);
    } else if (key == "name") {
      ins.name = Unquote(one(), line.where);
      if (ins.name.size() > 22) Fail(line.where, "a name has at most 22 characters");
    } else if (key == "volume") {
      ins.volume = ParseInt(one(), 10, 0, 64, line.where, "volume");
    } else if (key == "base") {
      const std::optional<int> note = ParseTrackerNote(one());
      if (!note) Fail(line.where, "base is a note C-1..B-3");
      ins.base_note = *note;
    } else if (key == "pitch") {
      const std::optional<double> hz = ParsePitch(one());
      if (!hz) Fail(line.where, "pitch is a note like A4 or a frequency in Hz");
      ins.pitch_hz = *hz;
    } else if (key == "osc") {
      ins.oscillators.push_back(ParseOscillator(line));
    } else if (key == "noise") {
      ins.noises.push_back(ParseNoise(line));
    } else if (key == "attack") {
      ins.attack_ms = ParseNumber(one(), 0.0, 60000.0, line.where, "attack");
    } else if (key == "decay") {
      ins.decay_ms = ParseNumber(one(), 0.0, 60000.0, line.where, "decay");
    } else if (key == "sustain") {
      ins.sustain = ParseNumber(one(), 0.0, 1.0, line.where, "sustain");
    } else if (key == "filter") {
      ins.filter = ParseFilter(line);
    } else if (key == "loop") {
      ins.loop = true;
      ins.loop_ms = ParseNumber(one(), 1.0, 60000.0, line.where, "loop");
    } else if (key == "oneshot") {
      has_length = true;
      ins.length_ms = ParseNumber(one(), 1.0, 60000.0, line.where, "oneshot");
    } else if (key == "peak") {
      ins.peak = ParseNumber(one(), 0.01, 1.0, line.where, "peak");
    } else {
      Fail(line.where, "unknown instrument setting '" + key + "'");
    }
    if (ins.loop && has_length) Fail(line.where, "an instrument is either loop or oneshot");
  }
  Fail(head.where, "instrument without end");
}

}  // namespace

// Collects patterns and instruments in maps by number, which exposes duplicates and gives the Song
// both lists in ascending order. The links between order list, patterns and instruments are
// checked after the last line, so a pattern may use an instrument defined further down.
Song ReadSong(const std::filesystem::path& main_file) {
  std::vector<Line> lines;
  std::set<std::filesystem::path> open_files;
  ReadLines(main_file, lines, open_files, main_file.string());

  Song song;
  // A flag of its own, because an empty quoted title still counts as given.
  bool has_title = false;
  std::map<int, Pattern> patterns;
  std::map<int, Instrument> instruments;
  std::string order_where;
  std::string message_where;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const std::string& key = line.words[0];
    if (key == "title") {
      if (line.words.size() != 2) Fail(line.where, "title takes one quoted text");
      song.title = Unquote(line.words[1], line.where);
      if (song.title.size() > 20) Fail(line.where, "a title has at most 20 characters");
      has_title = true;
    } else if (key == "speed") {
      if (line.words.size() != 2) Fail(line.where, "speed takes one value");
      song.speed = ParseInt(line.words[1], 10, 1, 31, line.where, "speed");
    } else if (key == "tempo") {
      if (line.words.size() != 2) Fail(line.where, "tempo takes one value");
      song.tempo = ParseInt(line.words[1], 10, 32, 255, line.where, "tempo");
    } else if (key == "order") {
      // Several order lines add up to one list. Only the first line's position is kept, and later
      // complaints about the list point there.
      for (std::size_t w = 1; w < line.words.size(); ++w) {
        song.order.push_back(
            ParseInt(line.words[w], 10, 0, kMaxPatterns - 1, line.where, "order entry"));
      }
      if (order_where.empty()) order_where = line.where;
    } else if (key == "message") {
      if (line.words.size() != 2) Fail(line.where, "message takes one quoted text");
      const std::string text = Unquote(line.words[1], line.where);
      if (text.size() > 22) Fail(line.where, "a message line has at most 22 characters");
      if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; })) {
        Fail(line.where, "a message line is printable ASCII");
      }
      song.message.push_back(text);
      if (message_where.empty()) message_where = line.where;
    } else if (key == "instrument") {
      Instrument ins = ParseInstrument(lines, i);
      if (instruments.contains(ins.number)) Fail(ins.where, "instrument defined twice");
      instruments.emplace(ins.number, std::move(ins));
    } else if (key == "pattern") {
      Pattern pattern = ParsePattern(lines, i);
      if (patterns.contains(pattern.number)) Fail(pattern.where, "pattern defined twice");
      patterns.emplace(pattern.number, std::move(pattern));
    } else {
      Fail(line.where, "unknown line '" + key + "'");
    }
  }

  const std::string where = main_file.string();
  if (!has_title) Fail(where, "the song has no title");
  if (song.order.empty()) Fail(where, "the song has no order list");
  if (song.order.size() > static_cast<std::size_t>(kMaxOrders)) {
    Fail(order_where, "the order list has more than 128 entries");
  }
  const std::set<int> ordered(song.order.begin(), song.order.end());
  for (const int number : ordered) {
    if (!patterns.contains(number)) {
      Fail(order_where,
           "the order list plays pattern " + std::to_string(number) + ", which is not defined");
    }
  }
  for (const auto& [number, pattern] : patterns) {
    if (!ordered.contains(number)) Fail(pattern.where, "pattern is not in the order list");
    for (int r = 0; r < kRows; ++r) {
      for (const Cell& cell : pattern.rows[static_cast<std::size_t>(r)]) {
        // Sample 0 marks a cell that names none, as ParseCell accepts numbers from 1 up.
        if (cell.sample != 0 && !instruments.contains(cell.sample)) {
          Fail(pattern.where, "row " + std::to_string(r) + " plays sample " +
                                  std::to_string(cell.sample) + ", which is not defined");
        }
      }
    }
    song.patterns.push_back(pattern);
  }
  // Moving out the instruments leaves their entries in the map, so its size still counts the used
  // slots in the next step.
  for (auto& [number, ins] : instruments) song.instruments.push_back(std::move(ins));
  // Message lines take the sample slots that no instrument uses. Instrument numbers are distinct
  // and lie in 1..kMaxSamples, so the subtraction cannot go below 0.
  const std::size_t free_slots = static_cast<std::size_t>(kMaxSamples) - instruments.size();
  if (song.message.size() > free_slots) {
    Fail(message_where, "the message has " + std::to_string(song.message.size()) +
                            " lines, and only " + std::to_string(free_slots) +
                            " sample slots are free for them");
  }
  return song;
}

}  // namespace song
