// SPDX-License-Identifier: GPL-2.0-or-later
#include "mod_file.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>

#include "notes.h"
#include "song_source.h"

namespace song {

namespace {

// Turns a parsed song into the bytes of a module file, and walks its playing order to check
// effects and measure time. Both jobs start from StoredPatterns, which lays the patterns out by
// number and adds the start speed and tempo, so the walk sees the same cells as the file will
// hold. PlaySong throws SourceError at the first effect it cannot accept. ModuleBytes does not
// repeat those checks, so a caller that wants them runs PlaySong before writing. The order list
// must not be empty.
constexpr std::size_t kHeaderBytes = 1084;
// 64 rows of four channels at four bytes a cell.
constexpr std::size_t kPatternBytes = 1024;

std::string Place(const Pattern& pattern, int row, int channel) {
  return pattern.where + ": pattern " + std::to_string(pattern.number) + " row " +
         std::to_string(row) + " channel " + std::to_string(channel + 1) + ": ";
}

// Words are stored high byte first: 856 (0x358) becomes 03 58.
void PutWord(std::vector<std::uint8_t>& out, std::size_t at, int value) {
  out[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Longer text is cut at size, with no terminator; shorter text leaves the zeros already in the
// buffer as padding.
void PutText(std::vector<std::uint8_t>& out, std::size_t at, const std::string& text,
             std::size_t size) {
  for (std::size_t i = 0; i < size && i < text.size(); ++i) {
    out[at + i] = static_cast<std::uint8_t>(text[i]);
  }
}

int HighestOrdered(const Song& song) {
  // On an empty order list max_element returns the end, which must not be dereferenced.
  return *std::max_element(song.order.begin(), song.order.end());
}

}  // namespace

// Players work out how many patterns a module holds from the highest number in its order list, so
// every number up to that one gets a pattern, blank where the song defines none.
std::vector<Pattern> StoredPatterns(const Song& song) {
  std::vector<Pattern> stored(static_cast<std::size_t>(HighestOrdered(song) + 1));
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i].number = static_cast<int>(i);
  for (const Pattern& pattern : song.patterns) {
    // A pattern numbered above the highest ordered one makes at() throw std::out_of_range.
    stored.at(static_cast<std::size_t>(pattern.number)) = pattern;
  }
  Pattern& first = stored[static_cast<std::size_t>(song.order.front())];
  Row& top = first.rows[0];
  // Speed and tempo share effect F and are told apart by value: PlaySong takes a parameter below
  // 32 as speed, others as tempo.
  const std::pair<int, int> settings[] = {{0xF, song.speed}, {0xF, song.tempo}};
  // Free cells are sought from the last channel backwards. If the third of four channels is taken,
  // speed goes to the fourth and tempo to the second.
  int channel = kChannels - 1;
  for (const auto& [effect, param] : settings) {
    while (channel >= 0 && (top[static_cast<std::size_t>(channel)].effect != 0 ||
                            top[static_cast<std::size_t>(channel)].param != 0)) {
      --channel;
    }
    if (channel < 0) {
      throw SourceError(first.where + ": row 00 of the first pattern needs two free effects " +
                        "for the start speed and tempo");
    }
    top[static_cast<std::size_t>(channel)].effect = effect;
    top[static_cast<std::size_t>(channel)].param = param;
    --channel;
  }
  return stored;
}

PlayReport PlaySong(const Song& song) {
  const std::vector<Pattern> patterns = StoredPatterns(song);
  const int orders = static_cast<int>(song.order.size());
  PlayReport report;
  // The usual player defaults; the F cells in the first row played replace them before that row is
  // timed.
  int speed = 6;
  int tempo = 125;
  std::array<int, kChannels> period{};
  std::array<int, kChannels> note{};
  note.fill(-1);
  std::set<std::pair<int, int>> visited;
  report.order_seconds.assign(static_cast<std::size_t>(orders), -1.0);
  int pos = 0;
  int row = 0;
  while (pos < orders) {
    // Coming back to a row already played means the song loops. This also bounds the walk, since
    // there are only so many pairs of position and row.
    if (!visited.insert({pos, row}).second) {
      report.loop_order = pos;
      break;
    }
    double& begins = report.order_seconds[static_cast<std::size_t>(pos)];
    // Only the first arrival at an order is timed; one that jumps skip keeps -1.
    if (begins < 0) begins = report.seconds;
    const Pattern& pattern =
        patterns[static_cast<std::size_t>(song.order[static_cast<std::size_t>(pos)])];
    const Row& cells = pattern.rows[static_cast<std::size_t>(row)];
    int jump_pos = -1;
    int break_row = -1;
    int delay = 0;
    // This pass covers all channels before any slide is worked out, because a speed or delay in
    // the last channel changes the tick count for the first as well.
    for (int c = 0; c < kChannels; ++c) {
      const Cell& cell = cells[static_cast<std::size_t>(c)];
      const std::string where = Place(pattern, row, c);
      switch (cell.effect) {
        case 0xB:
          if (cell.param >= orders) throw SourceError(where + "Bxx jumps past the order list");
          jump_pos = cell.param;
          break;
        case 0xD:
          // The two hex digits are read as decimal: D32 means row 32, not 50. D1A is refused for
          // its low digit.
          break_row = (cell.param >> 4) * 10 + (cell.param & 0xF);
          if ((cell.param & 0xF) > 9 || break_row >= kRows) {
            throw SourceError(where + "Dxx names no row 00..63");
          }
          break;
        case 0xC:
          if (cell.param > 64) throw SourceError(where + "Cxx sets a volume above 40");
          break;
        case 0xF:
          if (cell.param == 0) throw SourceError(where + "F00 would stop the song");
          if (cell.param < 32) {
            speed = cell.param;
          } else {
            tempo = cell.param;
          }
          break;
        case 0xE:
          if ((cell.param >> 4) == 0x6) {
            throw SourceError(where + "E6x pattern loops are not supported; repeat the rows");
          }
          if ((cell.param >> 4) == 0xE) delay = cell.param & 0xF;
          break;
        default:
          break;
      }
    }
    // A delay repeats the whole row: EE3 at speed 6 gives 6 * 4 = 24 ticks.
    const int ticks = speed * (1 + delay);
    for (int c = 0; c < kChannels; ++c) {
      const Cell& cell = cells[static_cast<std::size_t>(c)];
      const std::string where = Place(pattern, row, c);
      const auto ci = static_cast<std::size_t>(c);
      // With effects 3 and 5 a note is the target of a slide, not a new start, so the period takes
      // it over only further down.
      const bool porta = cell.effect == 0x3 || cell.effect == 0x5;
      if (cell.note >= 0 && !porta) {
        period[ci] = NotePeriod(cell.note);
        note[ci] = cell.note;
      }
      if (cell.effect == 0x0 && cell.param != 0) {
        // The larger digit is the highest note reached: 047 on note 20 needs note 27 to exist.
        const int reach = std::max(cell.param >> 4, cell.param & 0xF);
        if (note[ci] < 0) throw SourceError(where + "arpeggio without a note");
        if (note[ci] + reach >= kNoteCount) {
          throw SourceError(where + "arpeggio reaches above B-3");
        }
      }
      int slide = 0;
      // Slides act on every tick but the first, and a smaller period is a higher pitch: 102 at
      // speed 6 moves the period by -10. The fine slides E1x and E2x act once.
      if (cell.effect == 0x1) slide = -cell.param * (ticks - 1);
      if (cell.effect == 0x2) slide = cell.param * (ticks - 1);
      if (cell.effect == 0xE && (cell.param >> 4) == 0x1) slide = -(cell.param & 0xF);
      if (cell.effect == 0xE && (cell.param >> 4) == 0x2) slide = cell.param & 0xF;
      if (slide != 0) {
        if (period[ci] == 0) throw SourceError(where + "a slide without a note");
        period[ci] += slide;
        if (period[ci] < kLowestPeriod || period[ci] > kHighestPeriod) {
          throw SourceError(where + "the slide takes the period to " + std::to_string(period[ci]) +
                            ", outside 113..856");
        }
      }
      if (porta && cell.note >= 0) {
        // The slide ends on the target at the latest; the period is tracked as if it got there.
        period[ci] = NotePeriod(cell.note);
        note[ci] = cell.note;
      }
    }
    // A tick lasts 2.5 / tempo seconds, so six ticks at tempo 125 take 0.12 s.
    report.seconds += ticks * 2.5 / tempo;
    ++report.rows;
    // A jump and a break in one row combine, whichever channel holds them: B02 with D16 continues
    // at order 2, row 16.
    if (jump_pos >= 0) {
      pos = jump_pos;
      row = std::max(break_row, 0);
    } else if (break_row >= 0) {
      ++pos;
      row = break_row;
    } else if (++row == kRows) {
      ++pos;
      row = 0;
    }
  }
  return report;
}

// samples runs parallel to song.instruments, entry for entry. The buffer gets its full size and
// its zeros first, so the steps below only fill in fields.
std::vector<std::uint8_t> ModuleBytes(const Song& song, const std::vector<SampleData>& samples) {
  const std::vector<Pattern> patterns = StoredPatterns(song);
  std::size_t size = kHeaderBytes + patterns.size() * kPatternBytes;
  for (const SampleData& s : samples) size += s.data.size();
  std::vector<std::uint8_t> out(size, 0);

  PutText(out, 0, song.title, 20);
  std::size_t message_line = 0;
  for (int slot = 1; slot <= kMaxSamples; ++slot) {
    const std::size_t at = 20 + static_cast<std::size_t>(slot - 1) * 30;
    const auto found = std::find_if(song.instruments.begin(), song.instruments.end(),
                                    [slot](const Instrument& i) { return i.number == slot; });
    if (found == song.instruments.end()) {
      // An empty slot carries the next line of the message as its name, and still has a loop
      // length of one word.
      if (message_line < song.message.size()) PutText(out, at, song.message[message_line++], 22);
      PutWord(out, at + 28, 1);
      continue;
    }
    const SampleData& s = samples[static_cast<std::size_t>(found - song.instruments.begin())];
    PutText(out, at, found->name, 22);
    // Lengths and loops are counted in words of two bytes, so sample data needs an even size; an
    // uncounted last byte would shift the samples after it.
    PutWord(out, at + 22, static_cast<int>(s.data.size() / 2));
    out[at + 24] = 0;  // finetune
    out[at + 25] = static_cast<std::uint8_t>(found->volume);
    PutWord(out, at + 26, s.loop_start / 2);
    PutWord(out, at + 28, s.loop_length / 2);
  }
  out[950] = static_cast<std::uint8_t>(song.order.size());
  out[951] = 0x7F;
  // The list has room for 128 entries, bytes 952 to 1079; more would run into the tag at 1080.
  for (std::size_t i = 0; i < song.order.size(); ++i) {
    out[952 + i] = static_cast<std::uint8_t>(song.order[i]);
  }
  PutText(out, 1080, "M.K.", 4);

  std::size_t at = kHeaderBytes;
  for (const Pattern& pattern : patterns) {
    for (const Row& row : pattern.rows) {
      for (const Cell& cell : row) {
        const int period = cell.note >= 0 ? NotePeriod(cell.note) : 0;
        // The sample number is split around the 12-bit period: sample 0x12, period 428 (0x1AC),
        // effect C, parameter 0x20 gives 11 AC 2C 20.
        out[at] = static_cast<std::uint8_t>((cell.sample & 0xF0) | (period >> 8));
        out[at + 1] = static_cast<std::uint8_t>(period & 0xFF);
        out[at + 2] = static_cast<std::uint8_t>(((cell.sample & 0x0F) << 4) | cell.effect);
        out[at + 3] = static_cast<std::uint8_t>(cell.param);
        at += 4;
      }
    }
  }
  // Players find a sample by adding up the lengths in the header, so the data must follow slot
  // order, whatever order the instruments were listed in.
  for (std::size_t slot = 1; slot <= static_cast<std::size_t>(kMaxSamples); ++slot) {
    for (std::size_t i = 0; i < song.instruments.size(); ++i) {
      if (static_cast<std::size_t>(song.instruments[i].number) != slot) continue;
      std::transform(samples[i].data.begin(), samples[i].data.end(),
                     out.begin() + static_cast<std::ptrdiff_t>(at),
                     [](std::int8_t v) { return static_cast<std::uint8_t>(v); });
      at += samples[i].data.size();
    }
  }
  return out;
}

}  // namespace song
